#pragma once
// The shop's printers as the printing command groups share them: each by
// its role, with its own once-a-second drawer limit, reached through the
// printing port. The receipt group and the printer group act on the same
// objects, so the receipt printer's drawer is one drawer whichever asks.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/groups/command_groups.h"
#include "printing/drawer_limit.h"
#include "printing/printer_port.h"

namespace kavru {

class ShopPrinters {
 public:
  ShopPrinters(printing::PrinterPort& port, std::vector<printing::PrinterTarget> printers);

  // The printer `name` names, or nullptr.
  const printing::PrinterTarget* find(std::string_view name) const;
  const std::vector<printing::PrinterTarget>& all() const { return printers_; }

  // The commands every printing group offers, on `printer`; `command` names
  // the command in refusals. Each replies once.
  void print_raw(const printing::PrinterTarget& printer, const std::string& command,
                 Result<std::string> bytes, ReplySink reply);
  void open_drawer(const printing::PrinterTarget& printer, const std::string& command,
                   Result<printing::DrawerPin> pin, ReplySink reply);
  void status(const printing::PrinterTarget& printer, ReplySink reply);
  void print_page(std::string_view webview_label, const printing::PrinterTarget& printer,
                  printing::PageCopy copy, std::string_view what, ReplySink reply);

 private:
  printing::PrinterPort& port_;
  std::vector<printing::PrinterTarget> printers_;
  std::vector<printing::DrawerLimit> drawer_limits_;  // one a printer, in the same order
};

// The bytes a print_raw call carries: raw bytes as the endpoint carries a
// Uint8Array, or an array of byte values (`json` itself, or its `bytes`).
Result<std::string> raw_bytes_argument(const BridgeBody& body);
// A document to print, {html, base}: the HTML, laid out at `base` where that
// is a web address (relative URLs and the POS origin's images resolve
// there), else at the asking page's own address. `no_html` is the refusal
// when there is no HTML.
Result<printing::PageCopy> page_copy_argument(const Invocation& invocation,
                                              std::string_view no_html);
// open_drawer's {pin: 2} or {pin: 5}; no pin is pin 2.
Result<printing::DrawerPin> pin_argument(const BridgeBody& body);

}  // namespace kavru
