/*
 * Serves commands on any of the shop's printers, picking the printer by the name in the JSON
 * arguments. After the list command, which needs no printer, a call passes three tests in order:
 * the command is known, the printer argument is well formed, and the shop has that printer. Only
 * then is the reply sink moved on, to the shared ShopPrinters object, which answers when the job
 * has ended. Raw bytes and the drawer pin travel there as unopened Results, while a page's HTML is
 * checked here first.
 */
#include "bridge/groups/printer_group.h"

#include <string>
#include <utility>

#include "bridge/groups/receipt_group.h"
#include "bridge/refusal.h"

namespace kavru {

namespace {

using nlohmann::json;

std::string_view address_kind(const printing::PrinterAddress& address) {
  switch (address.kind) {
    case printing::PrinterAddress::Kind::cups_queue:
      return "queue";
    case printing::PrinterAddress::Kind::socket:
      return "socket";
    case printing::PrinterAddress::Kind::device:
      return "device";
  }
  // Reached only by a value that no case above names; without it the function could run off its
  // end, which is undefined behaviour.
  return "queue";
}

class PrinterGroup final : public CommandGroup {
 public:
  explicit PrinterGroup(std::shared_ptr<ShopPrinters> printers) : printers_(std::move(printers)) {}
  std::string_view name() const override { return kPrinterGroup; }

  Handled handle(Invocation& invocation, ReplySink& reply) override {
    const std::string& command = invocation.command_name;
    if (command == "list") {
      reply(BridgeReply::ok_json(printer_list_json(printers_->all()).dump()));
      return Handled::yes;
    }
    // Tested before any argument is read, so an unknown command comes back as not_a_command, with
    // the sink unused, even when its arguments are malformed.
    if (command != "print_html" && command != "print_raw" && command != "status" &&
        command != "open_drawer") {
      return Handled::not_a_command;
    }
    const BridgeBody& body = invocation.request.body;
    // Two layers: an error means the argument is not a string, a null pointer means a proper name
    // that no printer has. Hence the two tests and the double dereference below.
    auto printer = named_printer(body);
    if (!printer) {
      reply(refuse(Refusal::invalid_args, command, printer.error().message));
      return Handled::yes;
    }
    if (!*printer) {
      reply(BridgeReply::fail("no printer is named " + printer_name(body)));
      return Handled::yes;
    }
    const printing::PrinterTarget& target = **printer;
    if (command == "print_raw") {
      printers_->print_raw(target, command, raw_bytes_argument(body), std::move(reply));
    } else if (command == "status") {
      printers_->status(target, std::move(reply));
    } else if (command == "open_drawer") {
      printers_->open_drawer(target, command, pin_argument(body), std::move(reply));
    } else {
      print_html(invocation, target, std::move(reply));
    }
    return Handled::yes;
  }

 private:
  // Call it only after named_printer has accepted the same body, since get<std::string> throws on
  // a value that is not a string. {"printer": "kitchen"} gives "kitchen"; {} or a body of raw
  // bytes gives the receipt printer.
  static std::string printer_name(const BridgeBody& body) {
    const auto* args = std::get_if<json>(&body);
    if (!args || !args->is_object()) return std::string(kReceiptPrinter);
    auto name = args->find("printer");
    return name == args->end() ? std::string(kReceiptPrinter) : name->get<std::string>();
  }

  // The printer the arguments name (the receipt printer when they name
  // none): nullptr when the shop has none of that name.
  Result<const printing::PrinterTarget*> named_printer(const BridgeBody& body) const {
    if (const auto* args = std::get_if<json>(&body); args && args->is_object()) {
      auto name = args->find("printer");
      if (name != args->end() && !name->is_string()) {
        return Error{"printer is the name of one of the shop's printers"};
      }
    }
    return printers_->find(printer_name(body));
  }

  // An HTML document the page gives, laid out at the printer's width at the
  // asking page's address (or the base it names), so that its relative URLs
  // and the origin's images resolve as on the page.
  void print_html(const Invocation& invocation, const printing::PrinterTarget& target,
                  ReplySink reply) {
    // A raw-byte body or a missing html ends here as a refusal, so the port never sees a page job
    // without a document.
    auto copy = page_copy_argument(invocation, "html must be a string");
    if (!copy) return reply(refuse(Refusal::invalid_args, "print_html", copy.error().message));
    printers_->print_page(invocation.webview_label, target, std::move(*copy), "html",
                          std::move(reply));
  }

  std::shared_ptr<ShopPrinters> printers_;
};

}  // namespace

nlohmann::json printer_list_json(const std::vector<printing::PrinterTarget>& printers) {
  // Started as an array so that a shop without printers is listed as [] and not as null.
  json list = json::array();
  for (const auto& printer : printers) {
    list.push_back({{"name", printer.name},
                    {"address", address_kind(printer.address)},
                    {"language", printing::to_string(printer.language)},
                    {"width_mm", printer.width_mm}});
  }
  return list;
}

std::unique_ptr<CommandGroup> make_printer_group(std::shared_ptr<ShopPrinters> printers) {
  return std::make_unique<PrinterGroup>(std::move(printers));
}

}  // namespace kavru
