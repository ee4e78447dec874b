#pragma once
// Drags from outside the web view are the window's: it reads their file paths
// and position and raises the drag window events, and the view never sees
// them, so the page gets no drag events and a dropped file is never opened.
// A drag that starts inside the view is the page's own drag and drop and is
// left to the view.
#include <gtk/gtk.h>

#include <memory>

#include "shell/gtk/features/window_parts.h"
#include "shell/gtk/glib/signal_connection.h"

namespace kavru::gtk {

class DropHandler {
 public:
  // Takes the drags over the web view of `parts`; the window must outlive the
  // result.
  static std::unique_ptr<DropHandler> attach(const WindowParts& parts);
  ~DropHandler();

  void finish_leave();

 private:
  explicit DropHandler(const WindowParts& parts);
  gboolean on_motion(GdkDragContext* context, int x, int y, guint time);
  void on_leave(GdkDragContext* context, guint time);
  gboolean on_drop(GdkDragContext* context, int x, int y, guint time);
  void on_data(GdkDragContext* context, int x, int y, GtkSelectionData* data, guint info,
               guint time);
  bool from_own_view(GdkDragContext* context) const;

  WindowParts parts_;
  bool inside_ = false;
  bool dropping_ = false;
  bool data_requested_ = false;
  guint pending_leave_ = 0;
  int x_ = 0, y_ = 0;
  SignalScope view_signals_;
};

}  // namespace kavru::gtk
