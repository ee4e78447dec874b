// Where the page may go: navigation stays in the window, nothing opens a
// second window or downloads.
#include "shell/gtk/features/navigation_rules.h"

#include <cstring>
#include <utility>

#include "policy/customer_page.h"
#include "shell/gtk/features/navigation_gate.h"

namespace kavru::gtk {

namespace {

bool is_attachment(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  if (!headers) return false;
  char* disposition = nullptr;
  GHashTable* params = nullptr;
  bool attachment = soup_message_headers_get_content_disposition(headers, &disposition, &params) &&
                    disposition && g_ascii_strcasecmp(disposition, "attachment") == 0;
  g_free(disposition);
  if (params) g_hash_table_destroy(params);
  return attachment;
}

}  // namespace

std::unique_ptr<NavigationRules> NavigationRules::attach(const WindowParts& parts,
                                                         NavigationGate& gate,
                                                         NavigationScope scope,
                                                         std::string pos_url) {
  return std::unique_ptr<NavigationRules>(
      new NavigationRules(parts.web_view, gate, scope, std::move(pos_url)));
}

NavigationRules::NavigationRules(WebKitWebView* view, NavigationGate& gate, NavigationScope scope,
                                 std::string pos_url)
    : view_(view),
      gate_(gate),
      scope_(scope),
      pos_url_(std::move(pos_url)),
      view_signals_(view, this) {
  connect_signal<"decide-policy", &NavigationRules::on_decide_policy>(view, this);
  connect_signal<"create", &NavigationRules::on_create>(view, this);
}

// A file dropped onto a view opens it through a navigation to file://. Drops
// never reach the view, but a file address is refused all the same unless it
// is where the window started.
bool NavigationRules::is_refused_file_navigation(WebKitNavigationPolicyDecision* decision) const {
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(decision);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!uri || g_ascii_strncasecmp(uri, "file:", 5) != 0) return false;
  const char* current = webkit_web_view_get_uri(view_);
  return !(current && g_ascii_strncasecmp(current, "file:", 5) == 0);
}

// Ignoring the decision leaves the page where it was.
bool NavigationRules::is_out_of_scope(WebKitNavigationPolicyDecision* decision) const {
  if (scope_ == NavigationScope::anywhere) return false;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(decision);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  return customer::navigation_verdict(uri ? uri : "", pos_url_) ==
         customer::NavigationVerdict::refuse;
}

gboolean NavigationRules::on_decide_policy(WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      if (is_refused_file_navigation(WEBKIT_NAVIGATION_POLICY_DECISION(decision)) ||
          is_out_of_scope(WEBKIT_NAVIGATION_POLICY_DECISION(decision))) {
        webkit_policy_decision_ignore(decision);
      } else if (!gate_.keep(decision)) {
        webkit_policy_decision_use(decision);
      }
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      bool displayable =
          webkit_response_policy_decision_is_mime_type_supported(response_decision) &&
          !is_attachment(webkit_response_policy_decision_get_response(response_decision));
      if (displayable) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);  // the current page stays
      }
      return TRUE;
    }
  }
  return FALSE;
}

// Answering "create" with no view means no window opens and window.open()
// yields null.
// NOLINTNEXTLINE(readability-convert-member-functions-to-static): a signal handler is a member
GtkWidget* NavigationRules::on_create(WebKitNavigationAction* /*action*/) { return nullptr; }

}  // namespace kavru::gtk
