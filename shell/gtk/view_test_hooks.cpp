/*
 * Forwards a web view's load signals to a test program's callbacks, which travel as the signals'
 * user data.
 */
#include "shell/gtk/view_test_hooks.h"

#include "common/callback_boundary.h"

namespace kavru::gtk {

namespace {

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer hooks) {
  at_boundary("load-changed", [&] {
    // The signal also fires when a load starts, is redirected or commits; a failed load reaches
    // this stage too.
    if (event == WEBKIT_LOAD_FINISHED)
      static_cast<const PlatformTestHooks*>(hooks)->load_finished(view);
  });
}

gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error,
                        gpointer hooks) {
  return at_boundary("load-failed", [&]() -> gboolean {
    static_cast<const PlatformTestHooks*>(hooks)->load_failed(view, uri, error);
    // FALSE leaves the failure unclaimed, so later handlers still see it.
    return FALSE;
  });
}

}  // namespace

void connect_view_test_hooks(WebKitWebView* view, const PlatformTestHooks* hooks) {
  if (!hooks) return;
  // The view owns these connections: they end with it, and the hooks live
  // for the whole run.
  auto* data = const_cast<PlatformTestHooks*>(hooks);
  // Each signal is connected only if its hook is set, so the handlers call it without a null
  // check.
  if (hooks->load_finished)
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), data);
  if (hooks->load_failed) g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), data);
}

}  // namespace kavru::gtk
