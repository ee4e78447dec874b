#pragma once
// Where receipts go: a CUPS queue by name, or a network receipt printer
// reached directly over TCP (the port-9100 kind). Read from the build
// setting, never from a page.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

namespace kavru::printing {

struct PrinterAddress {
  enum class Kind { cups_queue, socket };
  Kind kind = Kind::cups_queue;
  std::string queue;  // cups_queue only
  std::string host;   // socket only; without the brackets of an IPv6 address
  std::uint16_t port = 0;

  friend bool operator==(const PrinterAddress&, const PrinterAddress&) = default;
};

inline constexpr std::string_view kSocketScheme = "socket://";

// "receipts" (a CUPS queue) or "socket://host:port". The error names what is
// wrong with the text.
Result<PrinterAddress> parse_printer_address(std::string_view text);

// The address as a person reads it in a message: the queue name, or
// "host:port".
std::string describe(const PrinterAddress& address);

}  // namespace kavru::printing
