/*
 * Compares addresses only for camera or microphone; the return after the switch also denies a
 * value outside the enumerators.
 */
#include "policy/permission_answer.h"

#include "url/origin.h"

namespace kavru::permission {

Answer answer(Kind kind, std::string_view page_address, std::string_view pos_address) {
  switch (kind) {
    case Kind::camera_or_microphone:
      return url::is_pos_origin(page_address, pos_address) ? Answer::allow : Answer::deny;
    case Kind::screen:
    case Kind::other:
      return Answer::deny;
  }
  return Answer::deny;
}

}  // namespace kavru::permission
