#pragma once
// What the staff diagnostics page shows, built from plain data: the till,
// the program's version, the settings in force and where they came from,
// each printer's and device's state, and this run's last failures. Every
// address is shown without what may be a secret in it.
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "bridge/groups/recent_errors.h"
#include "common/result.h"
#include "devices/device_port.h"
#include "printing/printer_port.h"
#include "printing/printer_status.h"

namespace kavru {

// A printer and what became of asking its state.
struct PrinterFacts {
  printing::PrinterTarget printer;
  // None: never asked (a label printer prints a status query as text).
  // Else its state, or why it could not be asked.
  std::optional<Result<printing::PrinterStatus>> status;
};

// A device of the counter and its state as the devices keep it.
struct DeviceFacts {
  devices::DeviceLine line;
  std::string kind;  // "scale", "pole-display", "scanner", "device"
  // What only this kind of device is set to ("protocol": "toledo-8217"),
  // as names and words.
  std::vector<std::pair<std::string, std::string>> settings;
  bool present = true;
  std::optional<bool> answering;  // unknown until it was asked
  std::string last_error;
};

struct DiagnosticsFacts {
  std::string till;  // empty: the settings name none
  std::string version;
  std::string settings_source;  // "compiled in", or the till's own file
  std::vector<PrinterFacts> printers;
  std::vector<DeviceFacts> devices;
  std::vector<RecentError> errors;  // the newest first
  std::string return_to;            // where the page goes back to
  std::chrono::milliseconds stay{0};
};

// The report, as the page reads it:
//   {till, version, settings_source,
//    printers: [{name, language, address, width_mm, asked, status, status_error}],
//    devices: [{name, kind, address, settings, present, answering, last_error}],
//    errors: [{event, message, unix_ms}], return_to, stay_ms}
nlohmann::json diagnostics_report(const DiagnosticsFacts& facts);

// A printer's address as its settings could have written it
// ("socket://192.168.1.50:9100", "receipts", "/dev/usb/lp0").
std::string address_text(const printing::PrinterAddress& address);

}  // namespace kavru
