#pragma once
// An inner frame's print(), as the program's own script world in that frame
// posts it: the frame's origin, its base address and a copy of its document.
// It becomes one more invocation of the print command from that origin, so
// that the capability table decides for frames exactly as for the top frame.
#include <string_view>

#include "bridge/bridge_request.h"
#include "common/result.h"

namespace kavru {

// The invocation the message `text` asks for, without its invoke key (the
// program adds its own: the message comes from its own script world). An
// opaque origin ("null": a sandboxed frame, a data URL) is no origin a grant
// can name, so it is an error like an unreadable message.
Result<BridgeRequest> read_frame_print(std::string_view text);

}  // namespace kavru
