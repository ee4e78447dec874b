#pragma once
// Reloads a page whose web process ended, and shows the crash page in its
// place when it keeps ending (see policy/crash_watch.h).
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "policy/crash_watch.h"
#include "shell/gtk/features/window_parts.h"
#include "shell/gtk/glib/one_shot_timer.h"
#include "shell/gtk/glib/signal_connection.h"
#include "url/origin.h"

namespace kavru::gtk {

// The crash page of the local origin.
inline std::string crash_page_address() { return std::string(url::kLocalRoot) + "crashed.html"; }

class CrashGuard {
 public:
  // Watches the web view of `parts`, which must outlive the result;
  // `start_address` is tried again from the crash page when no other address
  // is known.
  static std::unique_ptr<CrashGuard> attach(const WindowParts& parts, std::string start_address);
  ~CrashGuard();
  CrashGuard(const CrashGuard&) = delete;
  CrashGuard& operator=(const CrashGuard&) = delete;

  // The web process ended by itself (a crash, or its memory taken back).
  void on_process_ended();
  // Ends the web process of a page that does not answer; the page then
  // reloads as after a crash, without counting an end.
  void end_web_process();
  // The web process ended as the program asked: a process ended on purpose
  // stays ended, unless it was a hung page's.
  void on_process_ended_on_request();
  // Reloads the page without counting an end: for a view whose web process
  // another view shares and ended (its page hung).
  void reload();

 private:
  CrashGuard(WebKitWebView* view, std::string start_address);

  gboolean on_decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void on_timer();
  void apply_later(const crash::Actions& actions);
  void apply(const crash::Actions& actions);

  WebKitWebView* view_;
  crash::CrashWatch watch_;
  OneShotTimer timer_;
  guint idle_ = 0;
  crash::Actions deferred_;
  bool reload_after_termination_ = false;
  SignalScope view_signals_;
};

}  // namespace kavru::gtk
