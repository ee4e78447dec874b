#pragma once
// Permission requests (camera, microphone, screen capture and the rest),
// answered by the window's policy (see policy/permission_answer.h) without
// asking.
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "shell/gtk/features/window_parts.h"
#include "shell/gtk/glib/signal_connection.h"

namespace kavru::gtk {

class MediaPermissions {
 public:
  // Answers the requests of the web view of `parts`, which must outlive the
  // result; `pos_url` is the POS application's address.
  static std::unique_ptr<MediaPermissions> attach(const WindowParts& parts, std::string pos_url);

 private:
  MediaPermissions(WebKitWebView* view, std::string pos_url);
  gboolean on_permission_request(WebKitPermissionRequest* request);
  gboolean deny(WebKitPermissionRequest* request);

  WebKitWebView* view_;
  std::string pos_url_;
  SignalScope view_signals_;
};

}  // namespace kavru::gtk
