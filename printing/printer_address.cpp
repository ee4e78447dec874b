#include "printing/printer_address.h"

#include <charconv>

namespace kavru::printing {

namespace {

// CUPS takes queue names of up to 127 printable characters other than
// space, "/", "\\", "#", "'" and "\"".
constexpr std::size_t kQueueNameLimit = 127;

// A byte of 0x80 or more is refused whether char is signed (it is then below ' ') or unsigned
// (above '~').
bool is_queue_character(char c) {
  if (c <= ' ' || c > '~') return false;
  return c != '/' && c != '\\' && c != '#' && c != '\'' && c != '"';
}

// The colon is here for IPv6 hosts; parse_socket has refused one outside brackets before it asks.
bool is_host_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == ':';
}

Result<PrinterAddress> parse_socket(std::string_view rest) {
  // The last colon is the port's: "[::1]:9100" splits into "[::1]" and "9100".
  auto colon = rest.rfind(':');
  if (colon == std::string_view::npos) return Error{"the printer address has no port"};
  std::string_view host = rest.substr(0, colon);
  std::string_view port_text = rest.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    return Error{"an IPv6 printer address is written in brackets"};
  }
  // Tested after the brackets are off, so that "[]:9100" is refused just as ":9100" is.
  if (host.empty()) return Error{"the printer address has no host"};
  for (char c : host) {
    if (!is_host_character(c)) return Error{"the printer's host name is not valid"};
  }
  unsigned port = 0;
  auto [end, error] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  // from_chars stops at the first character that is no digit, so "9100x" parses as 9100 and only
  // the comparison of `end` refuses it.
  if (port_text.empty() || error != std::errc{} || end != port_text.data() + port_text.size() ||
      port == 0 || port > 65535) {
    return Error{"the printer's port is not a number from 1 to 65535"};
  }
  PrinterAddress address;
  address.kind = PrinterAddress::Kind::socket;
  address.host = std::string(host);
  address.port = static_cast<std::uint16_t>(port);
  return address;
}

// A device file of the kernel's: no "." or ".." segment can lead it out of
// /dev/, and no character a shell or a log line would read otherwise.
Result<PrinterAddress> parse_device(std::string_view text) {
  std::string_view rest = text.substr(kDeviceFolder.size());
  if (rest.empty() || rest.back() == '/') return Error{"the printer device path names no device"};
  for (char c : rest) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '/' || c == '.' || c == '-' || c == '_';
    if (!plain)
      return Error{"the printer device path has a character other than A-Z a-z 0-9 . - _ /"};
  }
  // Takes one segment a turn: "usb/lp0" gives "usb", then "lp0", and "usb//lp0" is refused at the
  // empty one between.
  for (std::size_t start = 0; start <= rest.size();) {
    std::size_t end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view segment = rest.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") {
      return Error{"the printer device path is not a plain path under /dev/"};
    }
    start = end + 1;
  }
  PrinterAddress address;
  address.kind = PrinterAddress::Kind::device;
  address.path = std::string(text);
  return address;
}

}  // namespace

Result<PrinterAddress> parse_printer_address(std::string_view text) {
  if (text.substr(0, kDeviceFolder.size()) == kDeviceFolder) return parse_device(text);
  if (text.substr(0, kSocketScheme.size()) == kSocketScheme) {
    return parse_socket(text.substr(kSocketScheme.size()));
  }
  if (text.empty() || text.size() > kQueueNameLimit) {
    return Error{"a print queue name has 1 to 127 characters"};
  }
  for (char c : text) {
    if (!is_queue_character(c)) return Error{"the print queue name has a character CUPS refuses"};
  }
  PrinterAddress address;
  address.queue = std::string(text);
  return address;
}

std::string describe(const PrinterAddress& address) {
  if (address.kind == PrinterAddress::Kind::cups_queue) return address.queue;
  if (address.kind == PrinterAddress::Kind::device) return address.path;
  // Puts back the brackets parse_socket took off: host "::1" with port 9100 reads "[::1]:9100".
  bool bracketed = address.host.find(':') != std::string::npos;
  return (bracketed ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
}

}  // namespace kavru::printing
