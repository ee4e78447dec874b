// Permission requests, answered by the window's policy (see
// policy/permission_policy.h) without asking.
#include "policy/permission_policy.h"

#include "common/callback_boundary.h"
#include "config/app_config.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/window_behaviours.h"

namespace kavru::gtk {

namespace {

// Screen capture reaches the view as a user-media request too.
permission::Kind kind_of(WebKitPermissionRequest* request) {
  // The type is tested first because the display-device query below accepts only user-media
  // requests. A location request, for example, ends here as other.
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return permission::Kind::other;
  return webkit_user_media_permission_is_for_display_device(
             WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request))
             ? permission::Kind::screen
             : permission::Kind::camera_or_microphone;
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                               gpointer window) {
  return at_boundary(
      "permission-request",
      [&]() -> gboolean {
        // The view has no address before its first load; the policy then gets an empty string
        // instead of a null pointer.
        const char* page_uri = webkit_web_view_get_uri(view);
        const std::string& pos_url =
            static_cast<MainWindow*>(window)->shell().start.context->config->pos_url;
        switch (permission::answer(kind_of(request), page_uri ? page_uri : "", pos_url)) {
          case permission::Answer::allow:
            webkit_permission_request_allow(request);
            break;
          case permission::Answer::deny:
            webkit_permission_request_deny(request);
            break;
        }
        return TRUE;
      },
      [&] {
        // When answering fails, the request is refused. TRUE on both paths tells WebKit that the
        // request is handled, so its default handler does not run.
        webkit_permission_request_deny(request);
        return TRUE;
      });
}

}  // namespace

// The web view must exist by now, and the window must outlive the connection because the handler
// gets a plain pointer to it.
void install_media_permissions(MainWindow& window) {
  g_signal_connect(window.web_view(), "permission-request", G_CALLBACK(on_permission_request),
                   &window);
}

}  // namespace kavru::gtk
