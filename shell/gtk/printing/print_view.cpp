#include "shell/gtk/printing/print_view.h"

#include <string>
#include <utility>

namespace kavru::gtk {

namespace {

// Tall enough that a viewport-relative rule leaves the receipt its room;
// the receipt's paper is measured from the document, not from this.
constexpr int kViewHeightPx = 1000;

}  // namespace

PrintView::PrintView(WebKitWebView* related) {
  // Markup scripts are left out when the copy is parsed (script elements,
  // event handler attributes, javascript: addresses), while the program's
  // own measure still runs in its script world.
  auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new_with_settings(
      "enable-javascript-markup", FALSE, "enable-page-cache", FALSE, "hardware-acceleration-policy",
      WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, "media-playback-requires-user-gesture", TRUE,
      "enable-webaudio", FALSE, nullptr));
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings",
                                       settings.get(), nullptr));
  window_ = gtk_offscreen_window_new();
  g_object_ref_sink(window_);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_window_set_default_size(GTK_WINDOW(window_), 1, kViewHeightPx);
  signals_ = std::make_unique<SignalScope>(view_, this);
  connect_signal<"load-changed", &PrintView::on_load_changed>(view_, this);
  connect_signal<"load-failed", &PrintView::on_load_failed, OnFailure::handled>(view_, this);
  connect_signal<"decide-policy", &PrintView::on_decide_policy, OnFailure::handled>(view_, this);
  connect_signal<"web-process-terminated", &PrintView::on_web_process_terminated>(view_, this);
  gtk_widget_show_all(window_);
}

PrintView::~PrintView() {
  signals_.reset();
  gtk_widget_destroy(window_);
  g_object_unref(window_);
}

void PrintView::load(printing::PageCopy copy, int width_px, std::function<void(Result<void>)> done) {
  finish(Error{"the receipt before it was not laid out"});
  done_ = std::move(done);
  ++document_;
  gtk_widget_set_size_request(GTK_WIDGET(view_), width_px, kViewHeightPx);
  gtk_window_resize(GTK_WINDOW(window_), width_px, kViewHeightPx);
  navigation_expected_ = true;
  webkit_web_view_load_html(view_, copy.html.c_str(), copy.base.c_str());
}

void PrintView::finish(Result<void> outcome) {
  if (auto done = std::exchange(done_, nullptr)) done(std::move(outcome));
}

void PrintView::on_load_changed(WebKitLoadEvent event) {
  if (event == WEBKIT_LOAD_FINISHED) finish({});
}

gboolean PrintView::on_load_failed(WebKitLoadEvent /*event*/, char* /*uri*/, GError* error) {
  // A load this view stopped itself (a navigation it refused) is no failure
  // of the receipt's document.
  if (g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
    return TRUE;
  }
  finish(Error{std::string("the receipt could not be laid out (") +
               (error && error->message ? error->message : "unknown error") + ")"});
  return TRUE;
}

gboolean PrintView::on_decide_policy(WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      std::exchange(navigation_expected_, false)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // A link, a refresh or a form in the copy goes nowhere: the view only
  // draws what it was given.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void PrintView::on_web_process_terminated(WebKitWebProcessTerminationReason /*reason*/) {
  finish(Error{"the receipt's web process ended"});
}

}  // namespace kavru::gtk
