/*
 * Passes a web view's finished and failed loads on to a process-wide list of observers. The
 * signals are connected only if the list already holds an observer when observe_loads runs, so
 * registration has to come first.
 */
#include "shell/gtk/load_observers.h"

#include <vector>

#include "shell/callback_boundary.h"

namespace kavru::gtk {

namespace {

std::vector<LoadObserver>& observers() {
  // Built on first use, so an observer can be added even during static initialisation.
  static std::vector<LoadObserver> list;
  return list;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  at_boundary("load-changed", [&] {
    // WebKit also reports a finish after a failure, so a failed load reaches `failed` and then
    // `finished`.
    if (event != WEBKIT_LOAD_FINISHED) return;
    for (const auto& observer : observers())
      if (observer.finished) observer.finished(view);
  });
}

gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error,
                        gpointer) {
  return at_boundary("load-failed", [&]() -> gboolean {
    for (const auto& observer : observers())
      if (observer.failed) observer.failed(view, uri, error);
    // Leaves the failure unclaimed, so later handlers and WebKit's own error page still get their
    // turn.
    return FALSE;
  });
}

}  // namespace

void add_load_observer(LoadObserver observer) { observers().push_back(observer); }

void observe_loads(WebKitWebView* view) {
  if (observers().empty()) return;
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
}

}  // namespace kavru::gtk
