#pragma once
// Where receipts go: a CUPS queue by name, a network receipt printer
// reached directly over TCP (the port-9100 kind), or a USB receipt printer's
// device file (the kernel's usblp, /dev/usb/lp0). Read from the build
// setting, never from a page.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/device_address.h"
#include "common/result.h"

namespace kavru::printing {

struct PrinterAddress {
  enum class Kind { cups_queue, socket, device };
  Kind kind = Kind::cups_queue;
  std::string queue;  // cups_queue only
  std::string host;   // socket only; without the brackets of an IPv6 address
  std::uint16_t port = 0;
  std::string path;  // device only: an absolute path under /dev/

  friend bool operator==(const PrinterAddress&, const PrinterAddress&) = default;
};

inline constexpr std::string_view kSocketScheme = "socket://";
using kavru::kDeviceFolder;

// "receipts" (a CUPS queue), "socket://host:port" or "/dev/usb/lp0". The
// error names what is wrong with the text.
Result<PrinterAddress> parse_printer_address(std::string_view text);

// The address as a person reads it in a message: the queue name,
// "host:port", or the device path.
std::string describe(const PrinterAddress& address);

}  // namespace kavru::printing
