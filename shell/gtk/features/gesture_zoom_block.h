#pragma once
// The window keeps page zoom off, but the web view zooms by itself on a
// pinch: its own zoom gesture reads touchpad pinches and two-finger touch.
// Events are filtered where GDK hands them to GTK, before any widget,
// handler or gesture sees them: a touchpad pinch over the view has no other
// use in the window and is dropped, and on a touch screen only fingers added
// while one is down are held back (see policy/first_finger_only.h).
#include <gtk/gtk.h>

#include <memory>

#include "policy/first_finger_only.h"
#include "shell/gtk/features/window_parts.h"

namespace kavru::gtk {

class GestureZoomBlock {
 public:
  // Filters the events of the web view of `parts` until the result goes; one
  // at a time.
  static std::unique_ptr<GestureZoomBlock> attach(const WindowParts& parts);
  ~GestureZoomBlock();
  GestureZoomBlock(const GestureZoomBlock&) = delete;
  GestureZoomBlock& operator=(const GestureZoomBlock&) = delete;

 private:
  explicit GestureZoomBlock(GtkWidget* view);
  static void on_event(GdkEvent* event, gpointer self);
  bool holds_back(GdkEvent* event);

  GtkWidget* view_;  // weak: cleared when the view goes
  touch::FirstFingerOnly touches_;
};

}  // namespace kavru::gtk
