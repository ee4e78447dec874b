#pragma once
// The web view receipts are laid out in: off screen, related to the page's
// view (one web process, the same website data, so the page's images come
// from its cache and its cookies go with them), and never running a script
// of the document it shows: it only draws copies of the page's documents.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "printing/printer_port.h"
#include "common/result.h"
#include "shell/gtk/glib/gobject_ptr.h"
#include "shell/gtk/glib/signal_connection.h"

namespace kavru::gtk {

class PrintView {
 public:
  explicit PrintView(WebKitWebView* related);
  ~PrintView();
  PrintView(const PrintView&) = delete;
  PrintView& operator=(const PrintView&) = delete;

  // Shows `copy` at its base address, laid out `width_px` wide, and calls
  // `done` once, from the event loop, when it has loaded with everything it
  // refers to (its style sheets, fonts and images), or with the reason it
  // did not. One load at a time: a load asked for before the last one is
  // done ends that one with an error.
  void load(printing::PageCopy copy, int width_px, std::function<void(Result<void>)> done);

  WebKitWebView* web_view() const { return view_; }
  // Counts the loads: a render of one load finds it gone once another began.
  std::uint64_t document() const { return document_; }

 private:
  void finish(Result<void> outcome);
  void on_load_changed(WebKitLoadEvent event);
  gboolean on_load_failed(WebKitLoadEvent event, char* uri, GError* error);
  gboolean on_decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void on_web_process_terminated(WebKitWebProcessTerminationReason reason);

  GtkWidget* window_;    // owned: destroyed with this
  WebKitWebView* view_;  // owned by the window
  std::unique_ptr<SignalScope> signals_;
  std::function<void(Result<void>)> done_;
  std::uint64_t document_ = 0;
  // The load this view asked for is the only navigation it lets through.
  bool navigation_expected_ = false;
};

}  // namespace kavru::gtk
