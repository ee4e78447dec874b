#include "shell/gtk/view_test_hooks.h"

#include "shell/callback_boundary.h"

namespace kavru::gtk {

namespace {

ViewTestHooks& installed() {
  static ViewTestHooks hooks;
  return hooks;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  at_boundary("load-changed", [&] {
    if (event == WEBKIT_LOAD_FINISHED) installed().load_finished(view);
  });
}

gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
  return at_boundary("load-failed", [&]() -> gboolean {
    installed().load_failed(view, uri, error);
    return FALSE;
  });
}

}  // namespace

void install_view_test_hooks(ViewTestHooks hooks) { installed() = hooks; }

void connect_view_test_hooks(WebKitWebView* view) {
  // The view owns these connections: they end with it, and the hooks live
  // for the whole process.
  if (installed().load_finished)
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  if (installed().load_failed)
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
}

}  // namespace kavru::gtk
