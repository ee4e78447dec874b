/*
 * Checks the text of a device's address, either a network host with its port or a path under
 * /dev/, without looking up a name or opening a file. Both readers return at the first fault they
 * meet, so the order of their checks decides which fault a text with several of them reports.
 */
#include "common/device_address.h"

#include <algorithm>
#include <charconv>

namespace kavru {

namespace {

bool is_host_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == ':';
}

bool is_path_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
         c == '.' || c == '-' || c == '_';
}

}  // namespace

HostPortRead read_host_port(std::string_view text) {
  HostPortRead read;
  // The last colon splits: "[::1]:9100" gives "[::1]" and "9100", while a bare "fe80::1" leaves
  // "fe80:", whose own colon is refused below.
  auto colon = text.rfind(':');
  if (colon == std::string_view::npos) {
    read.fault = HostPortFault::no_port;
    return read;
  }
  std::string_view host = text.substr(0, colon);
  std::string_view port_text = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    read.fault = HostPortFault::unbracketed_ipv6;
    return read;
  }
  if (host.empty()) {
    read.fault = HostPortFault::no_host;
    return read;
  }
  for (char c : host) {
    if (!is_host_character(c)) {
      read.fault = HostPortFault::bad_host;
      return read;
    }
  }
  unsigned port = 0;
  // Parsing stops at the first non-digit, so the end check is what refuses "9100x".
  auto [end, error] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  if (port_text.empty() || error != std::errc{} || end != port_text.data() + port_text.size() ||
      port == 0 || port > 65535) {
    read.fault = HostPortFault::bad_port;
    return read;
  }
  read.value.host = std::string(host);
  read.value.port = static_cast<std::uint16_t>(port);
  return read;
}

std::optional<DevicePathFault> device_path_fault(std::string_view text) {
  // The prefix is dropped uncompared, so the caller must have checked for "/dev/".
  std::string_view rest = text.substr(std::min(text.size(), kDeviceFolder.size()));
  if (rest.empty() || rest.back() == '/') return DevicePathFault::no_device;
  for (char c : rest) {
    if (!is_path_character(c)) return DevicePathFault::bad_character;
  }
  // "usb/../sda" fails at its second segment; a doubled slash fails as an empty one.
  for (std::size_t start = 0; start <= rest.size();) {
    std::size_t end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view segment = rest.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return DevicePathFault::not_plain;
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace kavru
