#include "shell/gtk/view_document.h"

#include <utility>

#include "shell/gtk/shell_state.h"
#include "url/origin.h"

namespace kavru::gtk {

ViewDocument::ViewDocument(ShellState& shell, std::string label, WebKitWebView* view)
    : shell_(shell), label_(std::move(label)), view_(view) {
  shell_.host.add_view(*this);
}

ViewDocument::~ViewDocument() { shell_.host.remove_view(*this); }

void ViewDocument::evaluate_script(std::string script) {
  if (!committed_) {
    pending_scripts_.push_back(std::move(script));
    return;
  }
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void ViewDocument::committed() {
  const char* uri = webkit_web_view_get_uri(view_);
  document_uri_ = uri ? uri : "";
  shell_.bridge->document_started(label_);
  if (committed_) return;
  committed_ = true;
  for (auto& script : std::exchange(pending_scripts_, {})) evaluate_script(std::move(script));
}

// The view's address also moves at the start of a navigation, before its
// document commits; only a change within the committed document's origin
// (history.pushState, a fragment) is taken before the commit. A document of
// an opaque origin (a data URL, about:blank) shares its origin with nothing,
// so its address moves only at a commit.
void ViewDocument::address_changed() {
  const char* uri = webkit_web_view_get_uri(view_);
  if (!uri || document_uri_.empty()) return;
  if (url::same_origin(document_uri_, uri)) document_uri_ = uri;
}

}  // namespace kavru::gtk
