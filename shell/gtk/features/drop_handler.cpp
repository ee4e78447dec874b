/*
 * Turns a GTK drag over the web view into drag-enter, drag-over, drag-drop and drag-leave events
 * for the window. GTK hands over the paths only on request: on_motion and on_drop each ask for
 * them, and on_data receives both answers and tells them apart by dropping_ and data_requested_.
 * inside_ marks a drag that has entered, and x_ and y_ keep the last position for an answer that
 * comes later.
 */
#include "shell/gtk/features/drop_handler.h"

#include "common/callback_boundary.h"

namespace kavru::gtk {

namespace {

nlohmann::json position(int x, int y) { return {{"x", x}, {"y", y}}; }

nlohmann::json file_paths(GtkSelectionData* data) {
  nlohmann::json paths = nlohmann::json::array();
  // A negative length is GTK's sign that the data could not be fetched; the event then goes out
  // with no paths.
  if (!data || gtk_selection_data_get_length(data) < 0) return paths;
  gchar** uris = gtk_selection_data_get_uris(data);
  for (gchar** uri = uris; uri && *uri; ++uri) {
    // The conversion undoes percent escapes (a%20b.txt becomes a b.txt) and gives null for a URI
    // that names no local file. Those are skipped, so the array can be shorter than the list.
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

std::unique_ptr<DropHandler> DropHandler::attach(const WindowParts& parts) {
  return std::unique_ptr<DropHandler>(new DropHandler(parts));
}

DropHandler::DropHandler(const WindowParts& parts)
    : parts_(parts), view_signals_(parts.web_view, this) {
  GtkWidget* view = GTK_WIDGET(parts.web_view);
  connect_signal<"drag-motion", &DropHandler::on_motion>(view, this);
  connect_signal<"drag-leave", &DropHandler::on_leave>(view, this);
  connect_signal<"drag-drop", &DropHandler::on_drop>(view, this);
  connect_signal<"drag-data-received", &DropHandler::on_data>(view, this);
}

DropHandler::~DropHandler() {
  if (pending_leave_) g_source_remove(pending_leave_);
}

bool DropHandler::from_own_view(GdkDragContext* context) const {
  return gtk_drag_get_source_widget(context) == GTK_WIDGET(parts_.web_view);
}

gboolean DropHandler::on_motion(GdkDragContext* context, int x, int y, guint time) {
  if (from_own_view(context)) return FALSE;
  x_ = x;
  y_ = y;
  // The drag moved again before the idle callback ran: the waiting leave is withdrawn, and the
  // page of events shows no leave followed by a second enter.
  if (pending_leave_) {
    g_source_remove(pending_leave_);
    pending_leave_ = 0;
  }
  if (!inside_) {
    inside_ = true;
    // A drop without a URI list leaves dropping_ set, so a new entry has to clear it.
    dropping_ = false;
    data_requested_ = false;
    GdkAtom target = uri_list_target(context);
    if (target != GDK_NONE) {
      // drag-enter carries the paths, which only the data request brings.
      data_requested_ = true;
      gtk_drag_get_data(GTK_WIDGET(parts_.web_view), context, target, time);
    } else {
      parts_.raise_event("drag-enter",
                         {{"paths", nlohmann::json::array()}, {"position", position(x, y)}});
    }
  } else {
    parts_.raise_event("drag-over", {{"position", position(x, y)}});
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

// GTK reports a leave just before every drop, so a leave counts only when no
// drop follows it in the same turn of the loop.
void DropHandler::on_leave(GdkDragContext* context, guint) {
  if (from_own_view(context)) return;
  // This signal has no return value to claim it with, so its emission is stopped by name.
  g_signal_stop_emission_by_name(parts_.web_view, "drag-leave");
  if (!pending_leave_) {
    pending_leave_ = g_idle_add(
        +[](gpointer self) -> gboolean {
          at_boundary("drag-leave", [&] { static_cast<DropHandler*>(self)->finish_leave(); });
          return G_SOURCE_REMOVE;
        },
        this);
  }
}

void DropHandler::finish_leave() {
  pending_leave_ = 0;
  if (dropping_ || !inside_) return;
  inside_ = false;
  parts_.raise_event("drag-leave", nullptr);
}

gboolean DropHandler::on_drop(GdkDragContext* context, int x, int y, guint time) {
  if (from_own_view(context)) return FALSE;
  dropping_ = true;
  x_ = x;
  y_ = y;
  GdkAtom target = uri_list_target(context);
  // The drag is finished in on_data in this case, since finishing it here would end it before the
  // paths arrive.
  if (target != GDK_NONE) {
    gtk_drag_get_data(GTK_WIDGET(parts_.web_view), context, target, time);
  } else {
    inside_ = false;
    parts_.raise_event("drag-drop",
                       {{"paths", nlohmann::json::array()}, {"position", position(x, y)}});
    // TRUE reports success and FALSE tells the source not to delete what was dragged.
    gtk_drag_finish(context, TRUE, FALSE, time);
  }
  return TRUE;
}

void DropHandler::on_data(GdkDragContext* context, int, int, GtkSelectionData* data, guint,
                          guint time) {
  if (from_own_view(context)) return;
  g_signal_stop_emission_by_name(parts_.web_view, "drag-data-received");
  nlohmann::json paths = file_paths(data);
  // Example: entry and drop have both asked, and no answer has come yet. The first answer finds
  // both flags set and raises drag-enter; the second finds only dropping_ and raises drag-drop. An
  // entering answer that comes before the drop takes the last branch.
  if (dropping_ && data_requested_) {
    // The drop came before the entering data: this answer is the entering one,
    // the drop's own follows.
    data_requested_ = false;
    parts_.raise_event("drag-enter", {{"paths", paths}, {"position", position(x_, y_)}});
  } else if (dropping_) {
    dropping_ = false;
    inside_ = false;
    parts_.raise_event("drag-drop", {{"paths", paths}, {"position", position(x_, y_)}});
    gtk_drag_finish(context, TRUE, FALSE, time);
  } else if (data_requested_) {
    data_requested_ = false;
    parts_.raise_event("drag-enter", {{"paths", paths}, {"position", position(x_, y_)}});
  }
}

}  // namespace kavru::gtk
