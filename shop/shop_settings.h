#pragma once
// The shop's settings file: the printers of its counter by role and its
// other devices (scale, pole display, serial scanner, any named device), in GLib's
// key-file format (that of desktop entries and systemd units, which a
// shop's configuration management already writes). Read here from its text
// alone; where the text comes from (compiled in, or a file on the till) is
// the caller's business.
//
//   [printer receipt]
//   address=socket://192.168.1.50:9100
//   width-mm=80
//
//   [printer label]
//   address=/dev/usb/lp1
//   language=zpl
#include <string>
#include <string_view>
#include <vector>

#include <optional>

#include "common/quiet_window.h"
#include "common/result.h"
#include "devices/device_port.h"
#include "devices/pole_display.h"
#include "devices/scale_protocol.h"
#include "printing/printer_port.h"

namespace kavru::shop {

// The counter's scale: `[scale]`, with the protocol it speaks
// ("toledo-8217" or "mt-sics") and the unit its weights are in when its
// frames do not say (a Toledo 8217's do not).
struct ScaleSetting {
  devices::DeviceLine line;
  devices::ScaleProtocol protocol = devices::ScaleProtocol::toledo_8217;
  std::string unit = "kg";
};

// The customer's pole display: `[pole-display]`, its command set ("escpos"
// or "cd5220"), its width and the code page its characters are in.
struct PoleDisplaySetting {
  devices::DeviceLine line;
  devices::PoleCommands commands = devices::PoleCommands::escpos;
  int columns = 20;
  devices::CodePage code_page = devices::CodePage::cp866;
};

struct ShopSettings {
  // `[shop]`'s `till=`: the till's name in a chain ("toshkent-07"), which
  // every journal entry and the page's till info carry; empty for none.
  std::string till;
  // `[shop]`'s `quiet-window=03:00-05:00`: the hours an updated till whose
  // page never says whether a sale is open may restart in; none: never.
  std::optional<QuietWindow> quiet_window;
  std::vector<printing::PrinterTarget> printers;  // in the file's order
  std::optional<ScaleSetting> scale;
  std::optional<PoleDisplaySetting> pole_display;
  std::optional<devices::DeviceLine> scanner;  // `[scanner]`, in serial mode
  // `[device NAME]`: whatever else the page speaks to itself (a payment
  // terminal, a fiscal device), by name.
  std::vector<devices::DeviceLine> devices;

  const printing::PrinterTarget* printer(std::string_view name) const;
};

// The role window.print() prints on.
inline constexpr std::string_view kReceiptRole = "receipt";

// The settings `text` holds, or the first fault in it, named by line and
// key ("line 7, key width-mm: ..."), so that whoever wrote the file finds it.
Result<ShopSettings> parse_shop_settings(std::string_view text);

// The receipt printer a build names with its own setting (an address and a
// roll width) joined to `settings` as the "receipt" role; an error when the
// file names one too, as the two could differ.
Result<ShopSettings> with_receipt_printer(ShopSettings settings, std::string_view address,
                                          int width_mm);

}  // namespace kavru::shop
