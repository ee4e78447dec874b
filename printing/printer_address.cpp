/*
 * Reads the text of a printer setting into a PrinterAddress, and turns one back into words for
 * messages. The start of the text alone picks the reading: the device folder, the socket scheme,
 * or else a queue name. Each reading fills only its own kind's fields, and the first rule broken
 * comes back as an Error.
 */
#include "printing/printer_address.h"

#include <utility>

#include "common/device_address.h"

namespace kavru::printing {

namespace {

// CUPS takes queue names of up to 127 printable characters other than
// space, "/", "\\", "#", "'" and "\"".
constexpr std::size_t kQueueNameLimit = 127;

bool is_queue_character(char c) {
  // Also drops every byte of a non-ASCII UTF-8 character: negative where char is signed, above '~'
  // where it is not.
  if (c <= ' ' || c > '~') return false;
  return c != '/' && c != '\\' && c != '#' && c != '\'' && c != '"';
}

Result<PrinterAddress> parse_socket(std::string_view rest) {
  HostPortRead read = read_host_port(rest);
  if (read.fault) {
    switch (*read.fault) {
      case HostPortFault::no_port:
        return Error{"the printer address has no port"};
      case HostPortFault::unbracketed_ipv6:
        return Error{"an IPv6 printer address is written in brackets"};
      case HostPortFault::no_host:
        return Error{"the printer address has no host"};
      case HostPortFault::bad_host:
        return Error{"the printer's host name is not valid"};
      case HostPortFault::bad_port:
        return Error{"the printer's port is not a number from 1 to 65535"};
    }
  }
  PrinterAddress address;
  address.kind = PrinterAddress::Kind::socket;
  address.host = std::move(read.value.host);
  address.port = read.value.port;
  return address;
}

Result<PrinterAddress> parse_device(std::string_view text) {
  if (auto fault = device_path_fault(text)) {
    switch (*fault) {
      case DevicePathFault::no_device:
        return Error{"the printer device path names no device"};
      case DevicePathFault::bad_character:
        return Error{"the printer device path has a character other than A-Z a-z 0-9 . - _ /"};
      case DevicePathFault::not_plain:
        return Error{"the printer device path is not a plain path under /dev/"};
    }
  }
  PrinterAddress address;
  address.kind = PrinterAddress::Kind::device;
  address.path = std::string(text);
  return address;
}

}  // namespace

Result<PrinterAddress> parse_printer_address(std::string_view text) {
  // substr() shortens its count to the text's length, so a text shorter than the prefix compares
  // unequal instead of throwing.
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
  // The kind is left at its default, cups_queue.
  PrinterAddress address;
  address.queue = std::string(text);
  return address;
}

std::string describe(const PrinterAddress& address) {
  if (address.kind == PrinterAddress::Kind::cups_queue) return address.queue;
  if (address.kind == PrinterAddress::Kind::device) return address.path;
  // The host is stored without brackets, so they are put back to keep the port apart: "::1" and
  // 9100 give "[::1]:9100".
  bool bracketed = address.host.find(':') != std::string::npos;
  return (bracketed ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
}

}  // namespace kavru::printing
