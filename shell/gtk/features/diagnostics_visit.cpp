#include "shell/gtk/features/diagnostics_visit.h"

#include <utility>

#include "bridge/groups/diagnostics_group.h"
#include "config/diagnostics_setting.h"
#include "url/origin.h"

namespace kavru::gtk {

std::unique_ptr<DiagnosticsVisit> DiagnosticsVisit::attach(const WindowParts& parts,
                                                           std::string return_to,
                                                           std::chrono::milliseconds stay) {
  return std::unique_ptr<DiagnosticsVisit>(new DiagnosticsVisit(parts, std::move(return_to), stay));
}

DiagnosticsVisit::DiagnosticsVisit(const WindowParts& parts, std::string return_to,
                                   std::chrono::milliseconds stay)
    : parts_(parts),
      return_to_(std::move(return_to)),
      stay_(stay),
      view_signals_(parts.web_view, this) {
  connect_signal<"load-changed", &DiagnosticsVisit::on_load_changed>(parts_.web_view, this);
}

void DiagnosticsVisit::open() {
  const std::string address = std::string(url::kLocalOrigin) + std::string(kDiagnosticsPagePath);
  report("open");
  webkit_web_view_load_uri(parts_.web_view, address.c_str());
}

// The time counts from the page's commit, however it was reached, and stops
// once any other document replaces it (its button, or the POS page itself).
void DiagnosticsVisit::on_load_changed(WebKitLoadEvent event) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(parts_.web_view);
  if (is_diagnostics_page(uri ? uri : "")) {
    timer_.arm<"the diagnostics page's time", &DiagnosticsVisit::on_time_up>(stay_, this);
  } else {
    timer_.disarm();
  }
}

void DiagnosticsVisit::on_time_up() {
  report("time-up");
  webkit_web_view_load_uri(parts_.web_view, return_to_.c_str());
}

void DiagnosticsVisit::report(const char* what) {
  if (const auto& observe = parts_.test_observer) observe("diagnostics", {{"event", what}});
}

}  // namespace kavru::gtk
