/*
 * Builds the JSON the diagnostics page reads from facts already gathered; it asks no device or
 * printer itself. diagnostics_report() turns each list into an array in the order given and puts
 * the single values around them. Unknown or empty values mostly become null instead of being left
 * out, so the page finds the same keys in each entry. Addresses of printers and devices pass
 * through redacted_address() before they enter the report.
 */
#include "bridge/groups/diagnostics_report.h"

#include "bridge/groups/receipt_group.h"
#include "devices/device_path.h"
#include "url/redacted_address.h"

namespace kavru {

namespace {

nlohmann::json or_null(const std::string& text) {
  return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(text);
}

std::string_view parity_word(devices::Parity parity) {
  switch (parity) {
    case devices::Parity::even:
      return "even";
    case devices::Parity::odd:
      return "odd";
    case devices::Parity::none:
      break;
  }
  return "none";
}

// Three cases must stay distinct: a printer never asked has `asked` false and both other fields
// null, one that answered has `status`, and one that could not be asked has `status_error`.
nlohmann::json printer_json(const PrinterFacts& facts) {
  const printing::PrinterTarget& printer = facts.printer;
  nlohmann::json out = {{"name", printer.name},
                        {"language", printing::to_string(printer.language)},
                        {"address", url::redacted_address(address_text(printer.address))},
                        {"width_mm", printer.width_mm},
                        {"asked", facts.status.has_value()},
                        {"status", nullptr},
                        {"status_error", nullptr}};
  // The outer test asks whether there is a result, the inner one whether it is a success, hence
  // the double dereference.
  if (facts.status && *facts.status) out["status"] = status_json(**facts.status);
  if (facts.status && !*facts.status) out["status_error"] = facts.status->error().message;
  return out;
}

nlohmann::json device_json(const DeviceFacts& facts) {
  nlohmann::json settings = nlohmann::json::object();
  // A network device has no line to set: its serial settings mean nothing.
  if (!facts.line.path.starts_with(devices::kTcpScheme)) {
    // Numbers are written as text, 9600 as "9600", so that every value in `settings` is a string
    // like the kind's own words.
    settings["speed"] = std::to_string(facts.line.serial.speed);
    settings["data-bits"] = std::to_string(facts.line.serial.data_bits);
    settings["parity"] = parity_word(facts.line.serial.parity);
    settings["stop-bits"] = std::to_string(facts.line.serial.stop_bits);
  }
  // These come last, so a kind's own setting would replace a serial one of the same name.
  for (const auto& [name, value] : facts.settings) settings[name] = value;
  return {{"name", facts.line.name},
          {"kind", facts.kind},
          {"address", url::redacted_address(facts.line.path)},
          {"settings", std::move(settings)},
          {"present", facts.present},
          {"answering", facts.answering ? nlohmann::json(*facts.answering) : nullptr},
          {"last_error", or_null(facts.last_error)}};
}

}  // namespace

std::string address_text(const printing::PrinterAddress& address) {
  if (address.kind == printing::PrinterAddress::Kind::socket) {
    return std::string(printing::kSocketScheme) + printing::describe(address);
  }
  return printing::describe(address);
}

nlohmann::json diagnostics_report(const DiagnosticsFacts& facts) {
  nlohmann::json printers = nlohmann::json::array();
  for (const PrinterFacts& printer : facts.printers) printers.push_back(printer_json(printer));
  nlohmann::json devices = nlohmann::json::array();
  for (const DeviceFacts& device : facts.devices) devices.push_back(device_json(device));
  nlohmann::json errors = nlohmann::json::array();
  for (const RecentError& error : facts.errors) {
    errors.push_back(
        {{"event", error.event}, {"message", error.message}, {"unix_ms", error.unix_ms}});
  }
  // The three arrays are moved in and must not be used after this.
  return {{"till", or_null(facts.till)},
          {"version", facts.version},
          {"settings_source", facts.settings_source},
          {"printers", std::move(printers)},
          {"devices", std::move(devices)},
          {"errors", std::move(errors)},
          {"return_to", facts.return_to},
          {"stay_ms", facts.stay.count()}};
}

}  // namespace kavru
