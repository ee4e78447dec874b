#pragma once
// Keeps a page that stops answering from locking the window (see
// policy/hang_watch.h): shortcuts keep working, and the cashier is asked
// whether to wait or to reload. While the window is shown, the page is asked
// a trivial question now and then, so that a hang is known before any key.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "policy/hang_watch.h"
#include "shell/gtk/features/shown_question.h"
#include "shell/gtk/features/window_parts.h"
#include "shell/gtk/glib/gobject_ptr.h"
#include "shell/gtk/glib/one_shot_timer.h"
#include "shell/gtk/glib/signal_connection.h"

namespace kavru::gtk {

class CrashGuard;

class HangGuard {
 public:
  // Watches the web view of `parts`, whose window must outlive the result;
  // `crash` ends the web process of a page that does not answer, and must outlive it too.
  static std::unique_ptr<HangGuard> attach(const WindowParts& parts, CrashGuard& crash);
  ~HangGuard();
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;

  bool keys_to_menu_first() const { return watch_.keys_to_menu_first(); }

 private:
  HangGuard(const WindowParts& parts, CrashGuard& crash);

  void on_responsiveness_changed(GParamSpec* property);
  gboolean on_window_state(GdkEventWindowState* event);
  void on_probe_timer();
  static void probe_answered(GObject* view, GAsyncResult* result, gpointer self);
  void apply_probe(const hang::ProbeActions& actions);
  void send_probe();
  // Tells the watch whether the page answers; `unanswered_for` as there.
  void feed(bool responsive, std::chrono::seconds unanswered_for = {});
  void on_timer();
  void on_response(int response);
  void apply(const hang::Actions& actions);
  void show_question();
  void close_question();
  void report(const char* what);

  WindowParts parts_;
  CrashGuard& crash_;  // ends a hung page's web process
  hang::HangWatch watch_;
  OneShotTimer timer_;
  ShownQuestion question_;
  hang::HangProbe probe_;
  OneShotTimer probe_timer_;
  GObjectPtr<GCancellable> probe_cancellable_;
  SignalScope view_signals_;
  SignalScope window_signals_;
};

}  // namespace kavru::gtk
