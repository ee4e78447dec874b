#include "shell/gtk/features/gesture_zoom_block.h"

#include <cstdint>

#include "common/callback_boundary.h"

namespace kavru::gtk {

namespace {

touch::Phase phase_of(GdkEventType type) {
  switch (type) {
    case GDK_TOUCH_BEGIN:
      return touch::Phase::begin;
    case GDK_TOUCH_END:
      return touch::Phase::end;
    case GDK_TOUCH_CANCEL:
      return touch::Phase::cancel;
    default:
      return touch::Phase::update;
  }
}

bool is_touch(GdkEventType type) {
  return type == GDK_TOUCH_BEGIN || type == GDK_TOUCH_UPDATE || type == GDK_TOUCH_END ||
         type == GDK_TOUCH_CANCEL;
}

}  // namespace

std::unique_ptr<GestureZoomBlock> GestureZoomBlock::attach(const WindowParts& parts) {
  return std::unique_ptr<GestureZoomBlock>(new GestureZoomBlock(GTK_WIDGET(parts.web_view)));
}

GestureZoomBlock::GestureZoomBlock(GtkWidget* view) : view_(view) {
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  // GTK's own handler is the one this replaces; every event that passes goes
  // on to it.
  gdk_event_handler_set(on_event, this, nullptr);
}

GestureZoomBlock::~GestureZoomBlock() {
  gdk_event_handler_set(
      +[](GdkEvent* event, gpointer) {
        at_boundary("the event handler", [&] { gtk_main_do_event(event); });
      },
      nullptr, nullptr);
  if (view_) g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

// Every event of the program passes here: one that could not be sorted goes
// on, since a lost key or click would be worse than a pinch let through.
void GestureZoomBlock::on_event(GdkEvent* event, gpointer self) {
  bool held_back = at_boundary(
      "the event handler", [&] { return static_cast<GestureZoomBlock*>(self)->holds_back(event); },
      [] { return false; });
  if (!held_back) at_boundary("the event handler", [&] { gtk_main_do_event(event); });
}

bool GestureZoomBlock::holds_back(GdkEvent* event) {
  const GdkEventType type = event->type;
  if (!view_ || (type != GDK_TOUCHPAD_PINCH && !is_touch(type))) return false;
  GtkWidget* target = gtk_get_event_widget(event);
  if (!target || (target != view_ && !gtk_widget_is_ancestor(target, view_))) return false;
  if (type == GDK_TOUCHPAD_PINCH) return true;
  auto sequence = reinterpret_cast<std::uintptr_t>(event->touch.sequence);
  return touches_.on_touch(sequence, phase_of(type)) == touch::Route::held_back;
}

}  // namespace kavru::gtk
