#include <string>

#include "config/app_config.h"
#include "local_content/allowed_origin.h"
#include "shell/callback_boundary.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/window_behaviours.h"

namespace kavru::gtk {

namespace {

// Camera and microphone are granted without asking, but only to the POS
// application itself: any other page the window may have been navigated to is
// refused. Screen capture comes as a user-media request too and is refused to
// every page: a page that could read the screen could read other programs.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  return at_boundary(
      "permission-request",
      [&]() -> gboolean {
        bool granted = false;
        if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) &&
            !webkit_user_media_permission_is_for_display_device(
                WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request))) {
          const char* page_uri = webkit_web_view_get_uri(view);
          const std::string pos = allowed_origin(pos_url());
          granted = page_uri && pos != "null" && allowed_origin(page_uri) == pos;
        }
        if (granted) {
          webkit_permission_request_allow(request);
        } else {
          webkit_permission_request_deny(request);
        }
        return TRUE;
      },
      [&] {
        webkit_permission_request_deny(request);
        return TRUE;
      });
}

}  // namespace

void install_media_permissions(MainWindow& window) {
  g_signal_connect(window.web_view(), "permission-request", G_CALLBACK(on_permission_request),
                   &window);
}

}  // namespace kavru::gtk
