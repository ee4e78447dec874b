/*
 * Sorts a device's written address into TCP or serial by its prefix, leaves the detailed parsing
 * to the shared address helpers, and turns each fault they report into a message.
 */
#include "devices/device_path.h"

#include "common/device_address.h"

namespace kavru::devices {

Result<PathKind> check_device_path(std::string_view text) {
  if (text.starts_with(kTcpScheme)) {
    HostPortRead read = read_host_port(text.substr(kTcpScheme.size()));
    if (!read.fault) return PathKind::tcp;
    switch (*read.fault) {
      case HostPortFault::no_port:
        return Error{"the device's address has no port"};
      case HostPortFault::unbracketed_ipv6:
        return Error{"an IPv6 device address is written in brackets"};
      case HostPortFault::no_host:
        return Error{"the device's address has no host"};
      case HostPortFault::bad_host:
        return Error{"the device's host name is not valid"};
      case HostPortFault::bad_port:
        return Error{"the device's port is not a number from 1 to 65535"};
    }
  }
  if (!text.starts_with(kDeviceFolder)) {
    return Error{"a device is a path under /dev/ or tcp://host:port"};
  }
  if (auto fault = device_path_fault(text)) {
    // Each fault needs a case that returns, since running past this switch would accept the path
    // as serial.
    switch (*fault) {
      case DevicePathFault::no_device:
        return Error{"the device path names no device"};
      case DevicePathFault::bad_character:
        return Error{"the device path has a character other than A-Z a-z 0-9 . - _ /"};
      case DevicePathFault::not_plain:
        return Error{"the device path is not a plain path under /dev/"};
    }
  }
  return PathKind::serial;
}

}  // namespace kavru::devices
