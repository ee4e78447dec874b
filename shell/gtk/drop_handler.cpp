// Drags from outside the web view are the window's: it reads their file paths
// and position and raises the drag window events, and the view never sees
// them, so the page gets no drag events and a dropped file is never opened.
// A drag that starts inside the view is the page's own drag and drop and is
// left to the view.
#include "common/callback_boundary.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/window_behaviours.h"

namespace kavru::gtk {

namespace {

nlohmann::json position(int x, int y) { return {{"x", x}, {"y", y}}; }

nlohmann::json file_paths(GtkSelectionData* data) {
  nlohmann::json paths = nlohmann::json::array();
  if (!data || gtk_selection_data_get_length(data) < 0) return paths;
  gchar** uris = gtk_selection_data_get_uris(data);
  for (gchar** uri = uris; uri && *uri; ++uri) {
    if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
      paths.push_back(path);
      g_free(path);
    }
  }
  g_strfreev(uris);
  return paths;
}

GdkAtom uri_list_target(GdkDragContext* context) {
  GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
  for (GList* it = gdk_drag_context_list_targets(context); it; it = it->next) {
    if (GDK_POINTER_TO_ATOM(it->data) == uri_list) return uri_list;
  }
  return GDK_NONE;
}

}  // namespace

DropHandler::DropHandler(MainWindow& window) : window_(window) {
  GtkWidget* view = GTK_WIDGET(window.web_view());
  g_signal_connect(
      view, "drag-motion",
      G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, int x, int y, guint time, gpointer self) {
        return at_boundary("drag-motion", [&] {
          return static_cast<DropHandler*>(self)->on_motion(context, x, y, time);
        });
      }),
      this);
  g_signal_connect(view, "drag-leave",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, guint, gpointer self) {
                     at_boundary("drag-leave",
                                 [&] { static_cast<DropHandler*>(self)->on_leave(context); });
                   }),
                   this);
  g_signal_connect(
      view, "drag-drop",
      G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, int x, int y, guint time, gpointer self) {
        return at_boundary("drag-drop", [&] {
          return static_cast<DropHandler*>(self)->on_drop(context, x, y, time);
        });
      }),
      this);
  g_signal_connect(view, "drag-data-received",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, int x, int y,
                                  GtkSelectionData* data, guint, guint time, gpointer self) {
                     at_boundary("drag-data-received", [&] {
                       static_cast<DropHandler*>(self)->on_data(context, x, y, data, time);
                     });
                   }),
                   this);
}

DropHandler::~DropHandler() {
  if (pending_leave_) g_source_remove(pending_leave_);
  if (GtkWidget* view = GTK_WIDGET(window_.web_view())) {
    g_signal_handlers_disconnect_by_data(view, this);
  }
}

bool DropHandler::from_own_view(GdkDragContext* context) const {
  return gtk_drag_get_source_widget(context) == GTK_WIDGET(window_.web_view());
}

gboolean DropHandler::on_motion(GdkDragContext* context, int x, int y, guint time) {
  if (from_own_view(context)) return FALSE;
  x_ = x;
  y_ = y;
  if (pending_leave_) {
    g_source_remove(pending_leave_);
    pending_leave_ = 0;
  }
  if (!inside_) {
    inside_ = true;
    dropping_ = false;
    data_requested_ = false;
    GdkAtom target = uri_list_target(context);
    if (target != GDK_NONE) {
      // drag-enter carries the paths, which only the data request brings.
      data_requested_ = true;
      gtk_drag_get_data(GTK_WIDGET(window_.web_view()), context, target, time);
    } else {
      window_.raise_event("drag-enter",
                          {{"paths", nlohmann::json::array()}, {"position", position(x, y)}});
    }
  } else {
    window_.raise_event("drag-over", {{"position", position(x, y)}});
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

// GTK reports a leave just before every drop, so a leave counts only when no
// drop follows it in the same turn of the loop.
gboolean DropHandler::on_leave(GdkDragContext* context) {
  if (from_own_view(context)) return FALSE;
  g_signal_stop_emission_by_name(window_.web_view(), "drag-leave");
  if (!pending_leave_) {
    pending_leave_ = g_idle_add(
        +[](gpointer self) -> gboolean {
          at_boundary("drag-leave", [&] { static_cast<DropHandler*>(self)->finish_leave(); });
          return G_SOURCE_REMOVE;
        },
        this);
  }
  return TRUE;
}

void DropHandler::finish_leave() {
  pending_leave_ = 0;
  if (dropping_ || !inside_) return;
  inside_ = false;
  window_.raise_event("drag-leave", nullptr);
}

gboolean DropHandler::on_drop(GdkDragContext* context, int x, int y, guint time) {
  if (from_own_view(context)) return FALSE;
  dropping_ = true;
  x_ = x;
  y_ = y;
  GdkAtom target = uri_list_target(context);
  if (target != GDK_NONE) {
    gtk_drag_get_data(GTK_WIDGET(window_.web_view()), context, target, time);
  } else {
    inside_ = false;
    window_.raise_event("drag-drop",
                        {{"paths", nlohmann::json::array()}, {"position", position(x, y)}});
    gtk_drag_finish(context, TRUE, FALSE, time);
  }
  return TRUE;
}

gboolean DropHandler::on_data(GdkDragContext* context, int, int, GtkSelectionData* data,
                              guint time) {
  if (from_own_view(context)) return FALSE;
  g_signal_stop_emission_by_name(window_.web_view(), "drag-data-received");
  nlohmann::json paths = file_paths(data);
  if (dropping_ && data_requested_) {
    // The drop came before the entering data: this answer is the entering one,
    // the drop's own follows.
    data_requested_ = false;
    window_.raise_event("drag-enter", {{"paths", paths}, {"position", position(x_, y_)}});
  } else if (dropping_) {
    dropping_ = false;
    inside_ = false;
    window_.raise_event("drag-drop", {{"paths", paths}, {"position", position(x_, y_)}});
    gtk_drag_finish(context, TRUE, FALSE, time);
  } else if (data_requested_) {
    data_requested_ = false;
    window_.raise_event("drag-enter", {{"paths", paths}, {"position", position(x_, y_)}});
  }
  return TRUE;
}

}  // namespace kavru::gtk
