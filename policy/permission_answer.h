#pragma once
// What a page gets when it asks for a permission. Camera and microphone are
// granted without asking, but only to the POS application itself: any other
// page the window may have been navigated to is refused. Screen capture is
// refused to every page: a page that could read the screen could read other
// programs. Everything else a page may ask for is refused too.
#include <string_view>

namespace kavru::permission {

enum class Kind {
  camera_or_microphone,  // getUserMedia: a camera, a microphone or both
  screen,                // getDisplayMedia: the screen, a window or a tab
  other,                 // any other permission, of any platform version
};

enum class Answer { allow, deny };

// `page_address` is the address of the page that asks (empty when the view
// has none); `pos_address` is the POS application's start address.
Answer answer(Kind kind, std::string_view page_address, std::string_view pos_address);

}  // namespace kavru::permission
