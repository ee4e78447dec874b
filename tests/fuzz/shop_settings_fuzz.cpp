// The shop settings file as anyone could write it: parsing never fails but
// with a message that names a line of the file or the file itself, and what
// it reads is printers a page can name by role, each at an address the
// printing layer reads back to itself, at a width a roll or a label can
// have, once each.
#include <algorithm>
#include <set>
#include <string>
#include <string_view>

#include "printing/printer_address.h"
#include "devices/device_path.h"
#include "shop/shop_settings.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using kavru::fuzz::require;
using kavru::printing::PrinterAddress;
using kavru::printing::PrinterLanguage;
using kavru::printing::PrinterTarget;

bool is_lower_case_role(std::string_view name) {
  return !name.empty() && name.size() <= 32 && std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
         });
}

// The address as it is written in the file, read again.
std::string written(const PrinterAddress& address) {
  switch (address.kind) {
    case PrinterAddress::Kind::cups_queue:
      return address.queue;
    case PrinterAddress::Kind::socket:
      return std::string(kavru::printing::kSocketScheme) + kavru::printing::describe(address);
    case PrinterAddress::Kind::device:
      return address.path;
  }
  return {};
}

void check_printer(std::string_view text, const PrinterTarget& printer) {
  require(is_lower_case_role(printer.name), "a printer's name is a lower-case role name");
  require(text.find("[printer " + printer.name + "]") != std::string_view::npos,
          "a printer comes from its own section");
  auto again = kavru::printing::parse_printer_address(written(printer.address));
  require(again.ok() && *again == printer.address, "the address is one the printer layer reads");
  require(printer.width_mm >= 20 && printer.width_mm <= 210, "a width from 20 to 210 mm");
  require(printer.language != PrinterLanguage::driver ||
              printer.address.kind == PrinterAddress::Kind::cups_queue,
          "a driver only on a print queue");
}

std::size_t line_count(std::string_view text) { return kavru::fuzz::split_lines(text).size(); }

// "line N, ..." or "line N: ...", N a line of the file; or "the file ...".
void check_message(std::string_view text, std::string_view message) {
  if (message.starts_with("the file")) return;
  require(message.starts_with("line "), "a fault is named by its line or as the file's");
  std::size_t line = 0;
  std::size_t at = 5;
  while (at < message.size() && message[at] >= '0' && message[at] <= '9' && line < 1'000'000) {
    line = line * 10 + static_cast<std::size_t>(message[at++] - '0');
  }
  require(at > 5 && at < message.size() && (message[at] == ',' || message[at] == ':'),
          "the line is a number followed by what is wrong");
  require(line >= 1 && line <= line_count(text), "the line named is one of the file's");
}

}  // namespace

// Bytes: the file's text, whole.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = kavru::shop::parse_shop_settings(text);
  if (!parsed) {
    check_message(text, parsed.error().message);
    return 0;
  }
  std::set<std::string> names;
  for (const auto& printer : parsed->printers) {
    check_printer(text, printer);
    require(names.insert(printer.name).second, "each name is one printer's");
    require(parsed->printer(printer.name) == &printer, "each printer is found by its name");
  }

  // Every device is one the file names, at a path the device layer reads;
  // a device on the network keeps the default line.
  std::set<std::string> devices;
  auto check_device = [&](const kavru::devices::DeviceLine& line) {
    require(kavru::devices::check_device_path(line.path).ok(), "a device's path is readable");
    require(!line.path.starts_with(kavru::devices::kTcpScheme) ||
                line.serial == kavru::devices::SerialSettings{},
            "a network device has no serial line settings");
    require(devices.insert(line.name).second, "each device is named once");
  };
  if (parsed->scale) check_device(parsed->scale->line);
  if (parsed->pole_display) {
    check_device(parsed->pole_display->line);
    require(parsed->pole_display->columns >= 8 && parsed->pole_display->columns <= 40,
            "a display from 8 to 40 columns");
  }
  if (parsed->scanner) check_device(*parsed->scanner);
  for (const auto& line : parsed->devices) {
    require(text.find("[device " + line.name + "]") != std::string_view::npos,
            "a named device is a section of the file");
    check_device(line);
  }

  // The build's receipt printer joins as the first, unless the file has one.
  const bool had_receipt = parsed->printer(kavru::shop::kReceiptRole) != nullptr;
  const auto before = parsed->printers.size();
  auto joined = kavru::shop::with_receipt_printer(std::move(*parsed), "receipts", 58);
  require(joined.ok() != had_receipt, "the receipt printer is named once");
  if (joined) {
    require(joined->printers.size() == before + 1 &&
                joined->printers.front().name == kavru::shop::kReceiptRole &&
                joined->printers.front().width_mm == 58,
            "the build's receipt printer comes first");
  }
  return 0;
}
