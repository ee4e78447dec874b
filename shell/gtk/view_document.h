#pragma once
// What the shell follows of the document a labelled web view shows: its
// address as committed; the scripts waiting for the first commit; and where
// its navigations wait while something holds them. The bridge's transports and the window host find a
// view by its label, or the label by its view, for as long as this lives.
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "shell/gtk/features/navigation_gate.h"

namespace kavru::gtk {

struct ShellState;

class ViewDocument {
 public:
  // Follows `view`, labelled `label`, which must outlive the result; the
  // host of `shell` finds it until it goes.
  ViewDocument(ShellState& shell, std::string label, WebKitWebView* view);
  ~ViewDocument();
  ViewDocument(const ViewDocument&) = delete;
  ViewDocument& operator=(const ViewDocument&) = delete;

  const std::string& label() const { return label_; }
  WebKitWebView* web_view() const { return view_; }

  // Never the address of a navigation still loading, which may not even be
  // of the same origin: the committed one, and the page's own changes of it
  // within that origin.
  const std::string& document_uri() const { return document_uri_; }
  NavigationGate& navigation_gate() { return navigation_gate_; }

  // Runs `script` in the main frame; queued until the first page commits.
  void evaluate_script(std::string script);

  // The owner's view reports, called from the owner's own handlers, so that
  // they run in the order the owner connects its features in.
  void committed();
  void address_changed();

 private:
  ShellState& shell_;
  std::string label_;
  WebKitWebView* view_;
  bool committed_ = false;
  std::string document_uri_;
  std::vector<std::string> pending_scripts_;
  NavigationGate navigation_gate_;
};

}  // namespace kavru::gtk
