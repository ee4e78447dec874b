/*
 * Decides what the web view loads once its web process has ended. Ends and navigations go to
 * watch_, which answers with Actions, and apply turns those into a timer, a reload, the crash page
 * or another load. Ends are acted on from an idle callback, refused navigations and the timer at
 * once. view_ is a weak pointer that turns null when the view is destroyed, so it is checked
 * before anything is loaded.
 */
#include "shell/gtk/features/crash_guard.h"

#include <utility>

#include "common/callback_boundary.h"
#include "common/journal.h"

namespace kavru::gtk {

std::unique_ptr<CrashGuard> CrashGuard::attach(const WindowParts& parts,
                                               std::string start_address) {
  return std::unique_ptr<CrashGuard>(new CrashGuard(parts.web_view, std::move(start_address)));
}

CrashGuard::CrashGuard(WebKitWebView* view, std::string start_address)
    : view_(view),
      watch_(crash_page_address(), std::move(start_address)),
      view_signals_(view, this) {
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  connect_signal<"decide-policy", &CrashGuard::on_decide_policy>(view_, this);
}

CrashGuard::~CrashGuard() {
  // The idle callback holds a bare pointer to this object and must not run after it is gone.
  if (idle_) g_source_remove(idle_);
  if (view_) g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

void CrashGuard::on_process_ended() {
  const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  apply_later(watch_.on_process_ended(crash::Clock::now(), uri ? uri : ""));
}

void CrashGuard::end_web_process() {
  if (!view_) return;
  // Set before the call, so that the end it causes finds the flag. on_process_ended_on_request
  // clears it as it reads it: one request gives one reload.
  reload_after_termination_ = true;
  webkit_web_view_terminate_web_process(view_);
}

void CrashGuard::on_process_ended_on_request() {
  if (std::exchange(reload_after_termination_, false)) reload();
}

void CrashGuard::reload() {
  crash::Actions actions;
  actions.reload = true;
  apply_later(actions);
}

gboolean CrashGuard::on_decide_policy(WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  auto [verdict, actions] = watch_.on_navigation(crash::Clock::now(), uri ? uri : "");
  if (verdict == crash::NavigationVerdict::allow) return FALSE;
  webkit_policy_decision_ignore(decision);
  apply(actions);
  return TRUE;
}

void CrashGuard::on_timer() { apply(watch_.on_timer(crash::Clock::now())); }

// Loading from inside the termination signal races WebKit's own clean-up;
// the next turn of the loop is safe.
void CrashGuard::apply_later(const crash::Actions& actions) {
  // The newest actions replace waiting ones: two calls before the loop turns give one callback,
  // which applies the second call's.
  deferred_ = actions;
  if (idle_) return;
  idle_ = g_idle_add(
      +[](gpointer self) -> gboolean {
        at_boundary("the reload after a crash", [&] {
          auto* guard = static_cast<CrashGuard*>(self);
          // Cleared before apply, so that a later call can schedule again and the destructor does
          // not remove a source that has already run.
          guard->idle_ = 0;
          guard->apply(std::exchange(guard->deferred_, {}));
        });
        return G_SOURCE_REMOVE;
      },
      this);
}

void CrashGuard::apply(const crash::Actions& actions) {
  // Cancelling comes first, so actions that ask for both end with the new timer armed.
  if (actions.cancel_timer) timer_.disarm();
  if (actions.arm_timer) {
    timer_.arm<"the crash page timer", &CrashGuard::on_timer>(*actions.arm_timer, this);
  }
  if (!view_) return;  // the window is gone; nothing left to show
  if (actions.reload) webkit_web_view_reload(view_);
  if (actions.show_crash_page) {
    journal::write(journal::crash_page_shown());
    webkit_web_view_load_uri(view_, crash_page_address().c_str());
  }
  if (actions.load) webkit_web_view_load_uri(view_, actions.load->c_str());
}

}  // namespace kavru::gtk
