#include "shell/permission_policy.h"

#include <string>

#include "local_content/allowed_origin.h"

namespace kavru::permission {

namespace {

constexpr std::string_view kOpaqueOrigin = "null";

// Two opaque origins are never the same origin, so an address without one of
// its own (a data URL, an empty or unparsable address) is never the POS
// application's.
bool same_origin(std::string_view page_address, std::string_view pos_address) {
  const std::string pos = allowed_origin(pos_address);
  return pos != kOpaqueOrigin && allowed_origin(page_address) == pos;
}

}  // namespace

Answer answer(Kind kind, std::string_view page_address, std::string_view pos_address) {
  switch (kind) {
    case Kind::camera_or_microphone:
      return same_origin(page_address, pos_address) ? Answer::allow : Answer::deny;
    case Kind::screen:
    case Kind::other:
      return Answer::deny;
  }
  return Answer::deny;
}

}  // namespace kavru::permission
