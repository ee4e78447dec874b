#pragma once
// Where a device of the counter is: a serial device file under /dev/ (best a
// stable /dev/serial/by-id/ name, which stays the same whichever USB port
// it is plugged into), or a TCP address for a device on the shop's network.
#include <string_view>

#include "common/result.h"

namespace kavru::devices {

inline constexpr std::string_view kTcpScheme = "tcp://";

enum class PathKind { serial, tcp };

// The kind of `text`, or what is wrong with it.
Result<PathKind> check_device_path(std::string_view text);

}  // namespace kavru::devices
