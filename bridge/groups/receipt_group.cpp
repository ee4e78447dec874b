/*
 * Answers the receipt commands on one fixed printer, and works out which printing commands the POS
 * pages may call. The group gets its printer when it is made and passes each command straight to
 * ShopPrinters. On the configuration side the settings are parsed, the receipt printer is joined
 * in, and the resulting list decides what is granted to the POS origin. Every error returns before
 * the capability table is changed, so a failed call leaves no partial grants.
 */
#include "bridge/groups/receipt_group.h"

#include <algorithm>
#include <string>
#include <utility>

#include "bridge/refusal.h"
#include "common/journal.h"
#include "shop/shop_settings.h"
#include "url/origin.h"
#include "url/pattern/pattern.h"

namespace kavru {

namespace {

// The main window and its web view carry this label.
constexpr std::string_view kMainLabel = "main";

class ReceiptGroup final : public CommandGroup {
 public:
  ReceiptGroup(std::shared_ptr<ShopPrinters> printers, const printing::PrinterTarget& receipt)
      : printers_(std::move(printers)), receipt_(receipt) {}
  std::string_view name() const override { return kReceiptGroup; }

  Handled handle(Invocation& invocation, ReplySink& reply) override {
    const std::string& command = invocation.command_name;
    const BridgeBody& body = invocation.request.body;
    if (command == "print_raw") {
      printers_->print_raw(receipt_, command, raw_bytes_argument(body), std::move(reply));
    } else if (command == "status") {
      printers_->status(receipt_, std::move(reply));
    } else if (command == "open_drawer") {
      printers_->open_drawer(receipt_, command, pin_argument(body), std::move(reply));
    } else {
      return Handled::not_a_command;
    }
    return Handled::yes;
  }

 private:
  std::shared_ptr<ShopPrinters> printers_;
  // Must refer to the element inside printers_, not to a copy: ShopPrinters::open_drawer works out
  // the drawer limit's index from this address. The shared pointer above keeps the element alive.
  const printing::PrinterTarget& receipt_;  // one of printers_
};

}  // namespace

// Gives one grant, which asks for the main window, the main web view and a remote origin together.
// Only the origin of pos_url counts; its path does not narrow the grant.
Result<std::vector<CommandGrant>> pos_main_view_grants(const std::string& pos_url) {
  std::string origin = url::allowed_origin(pos_url);
  if (origin == "null") return Error{"the POS address has no origin to grant the counter to"};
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

nlohmann::json status_json(const printing::PrinterStatus& status) {
  return {{"online", printing::to_string(status.online)},
          {"paper", printing::to_string(status.paper)},
          {"cover", printing::to_string(status.cover)},
          {"drawer", printing::to_string(status.drawer)}};
}

std::unique_ptr<CommandGroup> make_receipt_group(std::shared_ptr<ShopPrinters> printers) {
  // Looked up before the shared pointer is moved away. The target stays where it is, because the
  // move passes on ownership and does not move the ShopPrinters object.
  const printing::PrinterTarget* receipt = printers->find(kReceiptPrinter);
  // The caller gets a null group here, not an error, and has to check for it.
  if (!receipt) return nullptr;
  return std::make_unique<ReceiptGroup>(std::move(printers), *receipt);
}

Result<shop::ShopSettings> read_shop_settings(const AppConfig& config) {
  auto settings = shop::parse_shop_settings(config.shop_settings);
  if (!settings) return Error{"the shop settings: " + settings.error().message};
  return shop::with_receipt_printer(std::move(*settings), config.receipt_printer.address,
                                    config.receipt_printer.width_mm);
}

Result<std::vector<printing::PrinterTarget>> shop_printers(const AppConfig& config) {
  auto settings = read_shop_settings(config);
  if (!settings) return settings.error();
  return std::move(settings->printers);
}

// A shop whose only printer is "kitchen" gets the five printer-group commands and none of the four
// below, which need a printer with the receipt name.
Result<void> add_receipt_grants(CapabilityTable& table, const AppConfig& config) {
  auto printers = shop_printers(config);
  if (!printers) return printers.error();
  // Comes before the POS address is examined, so a build without printers succeeds even with an
  // address that could not be granted to.
  if (printers->empty()) return {};
  auto grants = pos_main_view_grants(config.pos_url);
  if (!grants) return grants.error();
  // Assignment replaces whatever the table already held for the command; it does not add to it.
  for (std::string_view command : kPrinterCommands) table.allowed[std::string(command)] = *grants;
  const bool has_receipt = std::any_of(printers->begin(), printers->end(),
                                       [](const auto& p) { return p.name == kReceiptPrinter; });
  if (!has_receipt) return {};
  table.allowed[std::string(kPrintRawCommand)] = *grants;
  table.allowed[std::string(kOpenDrawerCommand)] = *grants;
  table.allowed[std::string(kStatusCommand)] = *grants;
  // Every kind of printer prints pages: a queue with a driver gets the
  // document, any other printer ESC/POS raster or a ZPL label.
  table.allowed[std::string(kPrintCommand)] = *grants;
  return {};
}

}  // namespace kavru
