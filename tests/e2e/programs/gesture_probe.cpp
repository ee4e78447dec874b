// Test-only: plays a pinch over the middle of the last finished web view, as
// the windowing system would deliver it (Xvfb has neither touchpad nor touch
// screen): SIGRTMIN+1 a two-finger touchpad pinch, SIGRTMIN+2 two fingers on
// the screen moving apart. Once the events are handled, one probe line on
// stderr says how many pinch events reached the view itself.
//
// SIGRTMIN+3 and SIGRTMIN+4 play one-finger taps for the activation filter,
// 100 px left and right of the middle: the first stamped with the first
// millisecond of the display's clock, as a tap that a window manager lets
// through once it has activated the window with it would be (it went down
// before the window became active); the second stamped with the display's
// clock now. Each ends with its probe line once handled.
//
// Not SIGUSR1 or SIGUSR2: the script engine in this process suspends its
// threads with SIGUSR1 while its garbage collector scans their stacks. With
// a handler of ours in its place, the first collection that needs a thread
// stopped waits for ever, and the main loop waits on the collector: the
// window then takes no key, not even Ctrl+Q.
#include "tests/e2e/programs/gesture_probe.h"

#include <fcntl.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <initializer_list>

namespace {

WebKitWebView* last_view = nullptr;
int pinch_events_reaching_view = 0;

struct Target {
  GdkWindow* window;
  GdkDevice* device;
  double x, y;  // the middle of the view
};

bool target_of_last_view(Target& target) {
  if (!last_view) return false;
  GtkWidget* widget = GTK_WIDGET(last_view);
  target.window = gtk_widget_get_window(widget);
  target.device = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  target.x = gtk_widget_get_allocated_width(widget) / 2.0;
  target.y = gtk_widget_get_allocated_height(widget) / 2.0;
  return target.window != nullptr;
}

// Through GDK's queue, so the events take the path real ones take.
void put(GdkEvent* event, const Target& target) {
  gdk_event_set_device(event, target.device);
  gdk_event_set_source_device(event, target.device);
  gdk_event_put(event);
  gdk_event_free(event);
}

void put_pinch(const Target& target, GdkTouchpadGesturePhase phase, double scale) {
  GdkEvent* event = gdk_event_new(GDK_TOUCHPAD_PINCH);
  event->touchpad_pinch.window = GDK_WINDOW(g_object_ref(target.window));
  event->touchpad_pinch.phase = phase;
  event->touchpad_pinch.time = GDK_CURRENT_TIME;
  event->touchpad_pinch.x = target.x;
  event->touchpad_pinch.y = target.y;
  event->touchpad_pinch.n_fingers = 2;
  event->touchpad_pinch.scale = scale;
  put(event, target);
}

void put_touch(const Target& target, GdkEventType type, int finger, double dx,
               guint32 time = GDK_CURRENT_TIME) {
  GdkEvent* event = gdk_event_new(type);
  event->touch.window = GDK_WINDOW(g_object_ref(target.window));
  event->touch.time = time;
  event->touch.x = target.x + dx;
  event->touch.y = target.y;
  int origin_x = 0, origin_y = 0;
  gdk_window_get_origin(target.window, &origin_x, &origin_y);
  event->touch.x_root = origin_x + event->touch.x;
  event->touch.y_root = origin_y + event->touch.y;
  event->touch.sequence = reinterpret_cast<GdkEventSequence*>(GINT_TO_POINTER(finger));
  event->touch.emulating_pointer = finger == 1;
  put(event, target);
}

void report_when_handled(const char* what) {
  g_idle_add_full(
      G_PRIORITY_LOW,
      +[](gpointer name) -> gboolean {
        std::fprintf(stderr,
                     "KAVRU-PROBE {\"event\":\"%s\",\"pinch_events_reaching_view\":%d,"
                     "\"zoom_level\":%g}\n",
                     static_cast<const char*>(name), pinch_events_reaching_view,
                     last_view ? webkit_web_view_get_zoom_level(last_view) : 0.0);
        std::fflush(stderr);
        return G_SOURCE_REMOVE;
      },
      const_cast<char*>(what), nullptr);
}

void play_touchpad_pinch() {
  Target target;
  if (!target_of_last_view(target)) return;
  put_pinch(target, GDK_TOUCHPAD_GESTURE_PHASE_BEGIN, 1.0);
  for (double scale : {1.5, 2.0, 2.5, 3.0}) {
    put_pinch(target, GDK_TOUCHPAD_GESTURE_PHASE_UPDATE, scale);
  }
  put_pinch(target, GDK_TOUCHPAD_GESTURE_PHASE_END, 3.0);
  report_when_handled("touchpad-pinched");
}

void play_touch_pinch() {
  Target target;
  if (!target_of_last_view(target)) return;
  put_touch(target, GDK_TOUCH_BEGIN, 1, -20);
  put_touch(target, GDK_TOUCH_BEGIN, 2, 20);
  for (int step = 1; step <= 10; ++step) {
    put_touch(target, GDK_TOUCH_UPDATE, 1, -20 - step * 15);
    put_touch(target, GDK_TOUCH_UPDATE, 2, 20 + step * 15);
  }
  put_touch(target, GDK_TOUCH_END, 1, -170);
  put_touch(target, GDK_TOUCH_END, 2, 170);
  report_when_handled("touch-pinched");
}

void play_tap(double dx, bool stamped_now, const char* what) {
  Target target;
  if (!target_of_last_view(target)) return;
  const guint32 time =
      stamped_now ? gdk_x11_get_server_time(gdk_window_get_toplevel(target.window)) : 1;
  put_touch(target, GDK_TOUCH_BEGIN, 1, dx, time);
  put_touch(target, GDK_TOUCH_END, 1, dx, time);
  report_when_handled(what);
}

// GLib watches only a few fixed signals, so the handler hands the signal
// number to the main loop through a pipe, the one thing it may safely do.
int signal_pipe[2] = {-1, -1};

void on_gesture_signal(int signal_number) {
  const int saved_errno = errno;
  const auto byte = static_cast<unsigned char>(signal_number);
  ssize_t written = write(signal_pipe[1], &byte, 1);
  (void)written;  // a full pipe already holds requests enough
  errno = saved_errno;
}

gboolean on_signal_pipe(gint fd, GIOCondition, gpointer) {
  unsigned char byte = 0;
  while (read(fd, &byte, 1) == 1) {
    if (byte == SIGRTMIN + 1) play_touchpad_pinch();
    if (byte == SIGRTMIN + 2) play_touch_pinch();
    if (byte == SIGRTMIN + 3) play_tap(-100, false, "tapped-before-activation");
    if (byte == SIGRTMIN + 4) play_tap(100, true, "tapped-now");
  }
  return G_SOURCE_CONTINUE;
}

void listen_for_gesture_signals() {
  if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  g_unix_fd_add(signal_pipe[0], G_IO_IN, on_signal_pipe, nullptr);
  struct sigaction action = {};
  action.sa_handler = on_gesture_signal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGRTMIN + 1, SIGRTMIN + 2, SIGRTMIN + 3, SIGRTMIN + 4})
    sigaction(signal_number, &action, nullptr);
}

gboolean on_view_event(GtkWidget*, GdkEvent* event, gpointer) {
  if (event->type == GDK_TOUCHPAD_PINCH) ++pinch_events_reaching_view;
  return FALSE;
}

}  // namespace

namespace kavru::e2e {

void gesture_probe_load_finished(WebKitWebView* view) {
  static const bool signals_added = [] {
    listen_for_gesture_signals();
    return true;
  }();
  (void)signals_added;
  if (last_view == view) return;
  if (last_view) {
    g_object_remove_weak_pointer(G_OBJECT(last_view), reinterpret_cast<gpointer*>(&last_view));
  }
  last_view = view;
  g_object_add_weak_pointer(G_OBJECT(last_view), reinterpret_cast<gpointer*>(&last_view));
  g_signal_connect(view, "event", G_CALLBACK(on_view_event), nullptr);
}

}  // namespace kavru::e2e
