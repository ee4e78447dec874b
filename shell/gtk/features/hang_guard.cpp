#include "shell/gtk/features/hang_guard.h"

#include <utility>

#include "common/callback_boundary.h"
#include "common/journal.h"
#include "shell/gtk/features/crash_guard.h"

namespace kavru::gtk {

namespace {

// The cashier reads Uzbek, as on the offline page.
constexpr const char* kQuestion = "Sahifa javob bermayapti";
constexpr const char* kWait = "Kutish";
constexpr const char* kReload = "Qayta yuklash";

enum Response { response_wait = 1, response_reload = 2 };

// The probe's question: whether Copy could run now. The web process answers
// it from its main thread without running any of the page's script or
// telling the page. (Evaluating even a literal would run with a user
// gesture, handing the page fresh activation every second.)
constexpr const char* kProbeCommand = WEBKIT_EDITING_COMMAND_COPY;

}  // namespace

std::unique_ptr<HangGuard> HangGuard::attach(const WindowParts& parts, CrashGuard& crash) {
  return std::unique_ptr<HangGuard>(new HangGuard(parts, crash));
}

HangGuard::HangGuard(const WindowParts& parts, CrashGuard& crash)
    : parts_(parts),
      crash_(crash),
      probe_cancellable_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())),
      view_signals_(parts.web_view, this),
      window_signals_(parts.window, this) {
  connect_signal<"notify::is-web-process-responsive", &HangGuard::on_responsiveness_changed>(
      parts.web_view, this);
  connect_signal<"window-state-event", &HangGuard::on_window_state>(parts.window, this);
}

HangGuard::~HangGuard() {
  // The answer's callback sees the cancellation and leaves this guard alone.
  g_cancellable_cancel(probe_cancellable_.get());
  close_question();
}

void HangGuard::on_responsiveness_changed(GParamSpec*) {
  if (!parts_.web_view) return;
  feed(webkit_web_view_get_is_web_process_responsive(parts_.web_view));
}

void HangGuard::feed(bool responsive, std::chrono::seconds unanswered_for) {
  // WebKit and the probe both tell; only a change is news.
  if (responsive == !watch_.keys_to_menu_first()) return;
  report(responsive ? "responsive" : "unresponsive");
  apply(watch_.on_responsiveness(responsive, unanswered_for));
}

// Withdrawn (unmapped) or iconified windows show no page to ask about.
gboolean HangGuard::on_window_state(GdkEventWindowState* event) {
  constexpr auto kHidden = GDK_WINDOW_STATE_WITHDRAWN | GDK_WINDOW_STATE_ICONIFIED;
  apply_probe(probe_.on_visibility((event->new_window_state & kHidden) ? hang::Visibility::hidden
                                                                       : hang::Visibility::shown));
  return FALSE;
}

void HangGuard::on_probe_timer() { apply_probe(probe_.on_timer()); }

void HangGuard::probe_answered(GObject* view, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  webkit_web_view_can_execute_editing_command_finish(WEBKIT_WEB_VIEW(view), result, &error);
  // A cancelled question belongs to a guard that no longer exists. Any other
  // error (no page yet, the process gone) is an answer all the same.
  const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  g_clear_error(&error);
  if (cancelled) return;
  at_boundary("the hang probe's answer", [&] {
    auto* guard = static_cast<HangGuard*>(self);
    guard->apply_probe(guard->probe_.on_answer());
  });
}

void HangGuard::apply_probe(const hang::ProbeActions& actions) {
  if (actions.cancel_timer) probe_timer_.disarm();
  if (actions.arm_timer) {
    probe_timer_.arm<"the hang probe timer", &HangGuard::on_probe_timer>(*actions.arm_timer, this);
  }
  if (actions.send) send_probe();
  if (actions.responsive) {
    feed(*actions.responsive,
         *actions.responsive ? std::chrono::seconds{0} : hang::kProbeAnswerWithin);
  }
}

void HangGuard::send_probe() {
  WebKitWebView* view = parts_.web_view;
  if (!view) return;
  webkit_web_view_can_execute_editing_command(view, kProbeCommand, probe_cancellable_.get(),
                                              probe_answered, this);
}

void HangGuard::on_timer() { apply(watch_.on_timer()); }

void HangGuard::on_response(int response) {
  // Closing the question any other way (Escape, the title bar) means wait.
  apply(watch_.on_choice(response == response_reload ? hang::Choice::reload : hang::Choice::wait));
}

void HangGuard::apply(const hang::Actions& actions) {
  if (actions.cancel_timer) timer_.disarm();
  if (actions.close_question) close_question();
  if (actions.arm_timer) {
    timer_.arm<"the hung page timer", &HangGuard::on_timer>(*actions.arm_timer, this);
  }
  if (actions.show_question) show_question();
  if (actions.end_web_process) crash_.end_web_process();
}

void HangGuard::show_question() {
  const QuestionText question{GTK_MESSAGE_WARNING,
                              kQuestion,
                              {{kWait, response_wait}, {kReload, response_reload}},
                              response_wait};
  if (question_.show<&HangGuard::on_response>(parts_.window, question, this)) {
    report("question-shown");
    journal::write(journal::hang_question_shown());
  }
}

void HangGuard::close_question() {
  if (question_.close()) report("question-closed");
}

void HangGuard::report(const char* what) {
  if (const auto& observe = parts_.test_observer) observe("hang", {{"state", what}});
}

}  // namespace kavru::gtk
