#pragma once
// The two ways the shop settings reach a device of the counter, read the
// same for printers and for every other device: a host and port on the
// network, and a device file under /dev/. Each caller words the faults in
// its own terms ("the printer's port ...", "the scale's port ...").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace kavru {

struct HostPort {
  std::string host;  // without the brackets of an IPv6 address
  std::uint16_t port = 0;
};

enum class HostPortFault { no_port, unbracketed_ipv6, no_host, bad_host, bad_port };

// "host:port", or "[v6 address]:port".
struct HostPortRead {
  HostPort value;
  std::optional<HostPortFault> fault;
};
HostPortRead read_host_port(std::string_view text);

enum class DevicePathFault { no_device, bad_character, not_plain };

// A device file of the kernel's: `text` starts with "/dev/", and no "." or
// ".." segment can lead it out of /dev/, and no character a shell or a log
// line would read otherwise. Nothing when the path is fine.
std::optional<DevicePathFault> device_path_fault(std::string_view text);

inline constexpr std::string_view kDeviceFolder = "/dev/";

}  // namespace kavru
