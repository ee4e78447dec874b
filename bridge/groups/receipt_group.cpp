#include "bridge/groups/receipt_group.h"

#include <string>
#include <utility>

#include "bridge/refusal.h"
#include "common/journal.h"
#include "printing/drawer_limit.h"
#include "printing/escpos.h"
#include "url/origin.h"
#include "url/pattern/pattern.h"

namespace kavru {

namespace {

// The main window and its web view carry this label.
constexpr std::string_view kMainLabel = "main";

BridgeReply failure(const std::string& text) { return BridgeReply::fail(text); }

// The bytes of print_raw: raw bytes as the endpoint carries a Uint8Array, or
// an array of byte values as the message channel does.
Result<std::string> raw_bytes(const BridgeBody& body) {
  if (const auto* raw = std::get_if<RawBytes>(&body)) return raw->bytes;
  const auto& json = std::get<nlohmann::json>(body);
  if (!json.is_array()) return Error{"the bytes are a Uint8Array"};
  std::string bytes;
  // One byte past the limit is enough for the size check to refuse it.
  for (const auto& value : json) {
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() > 255) {
      return Error{"the bytes are a Uint8Array"};
    }
    bytes.push_back(static_cast<char>(value.get<std::uint64_t>()));
    if (bytes.size() > printing::kRawJobLimit) break;
  }
  return bytes;
}

// open_drawer takes {pin: 2} or {pin: 5}; no pin is pin 2.
Result<printing::DrawerPin> pin_argument(const BridgeBody& body) {
  const auto* json = std::get_if<nlohmann::json>(&body);
  if (!json || !json->is_object()) return Error{"the arguments are an object"};
  auto pin = json->find("pin");
  if (pin == json->end()) return printing::DrawerPin::pin2;
  if (!pin->is_number_integer()) return Error{"the drawer pin is 2 or 5"};
  return printing::drawer_pin(pin->get<long long>());
}

class ReceiptGroup final : public CommandGroup {
 public:
  ReceiptGroup(WindowHost& host, printing::PrinterAddress printer)
      : host_(host), printer_(std::move(printer)) {}
  std::string_view name() const override { return kReceiptGroup; }

  Handled handle(Invocation& invocation, ReplySink& reply) override {
    const std::string& command = invocation.command_name;
    if (command == "print_raw") {
      auto bytes = raw_bytes(invocation.request.body);
      if (!bytes) {
        reply(refuse(Refusal::invalid_args, command, bytes.error().message));
      } else if (auto fits = printing::check_raw_job(*bytes); !fits) {
        reply(failure(fits.error().message));
      } else {
        send(std::move(*bytes), Sent::raw_print, std::move(reply));
      }
      return Handled::yes;
    }
    if (command == "status") {
      host_.printer_status(printer_,
                           [reply = std::move(reply)](Result<printing::PrinterStatus> status) {
                             reply(status ? BridgeReply::ok_json(status_json(*status).dump())
                                          : failure(status.error().message));
                           });
      return Handled::yes;
    }
    if (command == "open_drawer") {
      auto pin = pin_argument(invocation.request.body);
      if (!pin) {
        reply(refuse(Refusal::invalid_args, command, pin.error().message));
      } else if (!drawer_limit_.try_open(printing::DrawerLimit::Clock::now())) {
        reply(failure(printing::kDrawerTooSoon));
      } else {
        host_.open_drawer(printer_, *pin, settle(Sent::drawer_pulse, std::move(reply)));
      }
      return Handled::yes;
    }
    return Handled::not_a_command;
  }

 private:
  enum class Sent { raw_print, drawer_pulse };

  void send(std::string bytes, Sent what, ReplySink reply) {
    host_.send_to_printer(printer_, std::move(bytes), settle(what, std::move(reply)));
  }

  // What settles the page's promise once the job has gone, or failed (which
  // the journal keeps).
  std::function<void(Result<void>)> settle(Sent what, ReplySink reply) const {
    return [reply = std::move(reply), what,
            printer = printing::describe(printer_)](const Result<void>& sent) {
      if (!sent) {
        journal::write(what == Sent::drawer_pulse
                           ? journal::drawer_failed(printer, sent.error().message)
                           : journal::print_failed("raw", printer, sent.error().message));
      }
      reply(sent ? BridgeReply::ok_json("null") : failure(sent.error().message));
    };
  }

  WindowHost& host_;
  printing::PrinterAddress printer_;
  printing::DrawerLimit drawer_limit_;
};

Result<std::vector<CommandGrant>> pos_main_view_grants(const std::string& pos_url) {
  std::string origin = url::allowed_origin(pos_url);
  if (origin == "null") return Error{"the POS address has no origin to grant printing to"};
  // The Origin header a page's invocation carries has the path "/".
  std::string pattern = origin + "/*";
  auto compiled = url::compile_url_pattern(pattern);
  if (!compiled) return Error{"the POS origin is no URL pattern: " + compiled.error().message};
  CommandGrant grant;
  grant.window_patterns = {std::string(kMainLabel)};
  grant.webview_patterns = {std::string(kMainLabel)};
  grant.origin.kind = OriginRule::Kind::remote;
  grant.origin.pattern_text = pattern;
  grant.origin.pattern = std::move(*compiled);
  return std::vector<CommandGrant>{grant};
}

}  // namespace

nlohmann::json status_json(const printing::PrinterStatus& status) {
  return {{"online", printing::to_string(status.online)},
          {"paper", printing::to_string(status.paper)},
          {"cover", printing::to_string(status.cover)},
          {"drawer", printing::to_string(status.drawer)}};
}

std::unique_ptr<CommandGroup> make_receipt_group(WindowHost& host,
                                                 printing::PrinterAddress printer) {
  return std::make_unique<ReceiptGroup>(host, std::move(printer));
}

Result<void> add_receipt_grants(CapabilityTable& table, const AppConfig& config) {
  if (config.receipt_printer.address.empty()) return {};
  auto printer = printing::parse_printer_address(config.receipt_printer.address);
  if (!printer) return Error{"the receipt printer: " + printer.error().message};
  auto grants = pos_main_view_grants(config.pos_url);
  if (!grants) return grants.error();
  table.allowed[std::string(kPrintRawCommand)] = *grants;
  table.allowed[std::string(kOpenDrawerCommand)] = *grants;
  table.allowed[std::string(kStatusCommand)] = *grants;
  // Every kind of printer prints pages: a queue with a driver gets the
  // document, any other printer ESC/POS raster.
  table.allowed[std::string(kPrintCommand)] = *grants;
  return {};
}

}  // namespace kavru
