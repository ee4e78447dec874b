// Permission requests, answered by the window's policy (see
// policy/permission_answer.h) without asking.
#include "shell/gtk/features/media_permissions.h"

#include <utility>

#include "policy/permission_answer.h"

namespace kavru::gtk {

namespace {

// Screen capture reaches the view as a user-media request too.
permission::Kind kind_of(WebKitPermissionRequest* request) {
  // The type is tested first because the display-device call takes user-media requests only. Other
  // requests, such as for location or notifications, share one kind.
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return permission::Kind::other;
  return webkit_user_media_permission_is_for_display_device(
             WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request))
             ? permission::Kind::screen
             : permission::Kind::camera_or_microphone;
}

}  // namespace

std::unique_ptr<MediaPermissions> MediaPermissions::attach(const WindowParts& parts,
                                                           std::string pos_url) {
  return std::unique_ptr<MediaPermissions>(
      new MediaPermissions(parts.web_view, std::move(pos_url)));
}

// A request whose answer failed is refused.
MediaPermissions::MediaPermissions(WebKitWebView* view, std::string pos_url)
    : view_(view), pos_url_(std::move(pos_url)), view_signals_(view, this) {
  connect_signal<"permission-request", &MediaPermissions::on_permission_request,
                 &MediaPermissions::deny>(view, this);
}

// Judges each request by the address the view shows at that moment, so the answer follows the page
// as it navigates.
gboolean MediaPermissions::on_permission_request(WebKitPermissionRequest* request) {
  // The address is null while nothing has been loaded, and a string must not be built from null.
  const char* page_uri = webkit_web_view_get_uri(view_);
  switch (permission::answer(kind_of(request), page_uri ? page_uri : "", pos_url_)) {
    case permission::Answer::allow:
      webkit_permission_request_allow(request);
      break;
    case permission::Answer::deny:
      webkit_permission_request_deny(request);
      break;
  }
  // TRUE tells WebKit the request has been dealt with, so its default handler does not run.
  return TRUE;
}

// Runs in place of a failed on_permission_request and looks at neither the kind nor the address,
// so it does not repeat the steps that may have failed.
gboolean MediaPermissions::deny(WebKitPermissionRequest* request) {
  webkit_permission_request_deny(request);
  return TRUE;
}

}  // namespace kavru::gtk
