/*
 * Turns a page's arguments into printer jobs, sends them through the printing port and answers the
 * page when the port reports back. Raw bytes and the drawer pin arrive as Results: a bad one
 * becomes an invalid_args refusal, while a broken limit or a printer's error becomes a plain
 * failure. For jobs, settle builds the port's callback, which journals a failure before replying.
 * Drawer limits sit in a vector parallel to the printers, so a target passed in must be an element
 * of this object's own list.
 */
#include "bridge/groups/shop_printers.h"

#include <algorithm>
#include <utility>

#include "bridge/groups/receipt_group.h"
#include "bridge/refusal.h"
#include "common/journal.h"
#include "url/origin.h"
#include "url/url.h"

namespace kavru {

namespace {

BridgeReply failure(const std::string& text) { return BridgeReply::fail(text); }

// What settles the page's promise once the job has gone, or failed (which
// the journal keeps).
enum class Sent { raw_print, drawer_pulse, page };

// The address is described now, while the printer is at hand, so the callback keeps no reference
// to it. Refusals made before a job is sent do not pass through here and so are not journaled.
std::function<void(Result<void>)> settle(const printing::PrinterTarget& printer, Sent what,
                                         std::string kind, ReplySink reply) {
  return [reply = std::move(reply), what, kind = std::move(kind),
          described = printing::describe(printer.address)](const Result<void>& sent) {
    if (!sent) {
      journal::write(what == Sent::drawer_pulse
                         ? journal::drawer_failed(described, sent.error().message)
                         : journal::print_failed(kind, described, sent.error().message));
    }
    reply(sent ? BridgeReply::ok_json("null") : failure(sent.error().message));
  };
}

Result<std::string> byte_values(const nlohmann::json& json) {
  if (!json.is_array()) return Error{"the bytes are a Uint8Array"};
  std::string bytes;
  // One byte past the limit is enough for the size check to refuse it.
  for (const auto& value : json) {
    // The type is tested first because get throws on a string. 0 and 255 pass; 256, -1, 1.5 and
    // "7" are refused.
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() > 255) {
      return Error{"the bytes are a Uint8Array"};
    }
    bytes.push_back(static_cast<char>(value.get<std::uint64_t>()));
    // Stops at kRawJobLimit + 1 bytes, so a huge array is not copied whole. Values after that
    // point are not checked, as check_raw_job turns the job down anyway.
    if (bytes.size() > printing::kRawJobLimit) break;
  }
  return bytes;
}

}  // namespace

Result<std::string> raw_bytes_argument(const BridgeBody& body) {
  if (const auto* raw = std::get_if<RawBytes>(&body)) return raw->bytes;
  // Relies on a body that is not RawBytes being JSON, since std::get throws otherwise. From here
  // [65, 66] and {"bytes": [65, 66]} both give the two bytes "AB".
  const auto& json = std::get<nlohmann::json>(body);
  if (json.is_object()) {
    auto bytes = json.find("bytes");
    if (bytes == json.end()) return Error{"the bytes are a Uint8Array"};
    return byte_values(*bytes);
  }
  return byte_values(json);
}

Result<printing::PageCopy> page_copy_argument(const Invocation& invocation,
                                              std::string_view no_html) {
  const auto* args = std::get_if<nlohmann::json>(&invocation.request.body);
  // Gives a pointer into the request body, or null alike for a missing field, one that is not a
  // string, and arguments that are no object.
  auto field = [&](const char* name) -> const std::string* {
    if (!args || !args->is_object()) return nullptr;
    auto it = args->find(name);
    return it != args->end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
  };
  const std::string* html = field("html");
  if (!html) return Error{std::string(no_html)};
  printing::PageCopy copy{*html, url::serialize(invocation.request.url.address)};
  const std::string* base = field("base");
  auto base_url = base ? url::parse_absolute_url(*base) : std::nullopt;
  // A base that does not parse or has another scheme, such as file, is passed over without an
  // error, and the asking page's address set above stays.
  if (base_url && (base_url->address.scheme == "https" || base_url->address.scheme == "http")) {
    copy.base = url::serialize(base_url->address);
  }
  return copy;
}

Result<printing::DrawerPin> pin_argument(const BridgeBody& body) {
  const auto* json = std::get_if<nlohmann::json>(&body);
  if (!json || !json->is_object()) return Error{"the arguments are an object"};
  auto pin = json->find("pin");
  if (pin == json->end()) return printing::DrawerPin::pin2;
  // Settles only that the value is an integer: 2.0 and "2" are refused here, while an integer such
  // as 3 is left to drawer_pin.
  if (!pin->is_number_integer()) return Error{"the drawer pin is 2 or 5"};
  return printing::drawer_pin(pin->get<long long>());
}

// The limits are sized from the member printers_, not from the parameter, which has been moved
// from by then. This needs printers_ to stay declared before drawer_limits_.
ShopPrinters::ShopPrinters(printing::PrinterPort& port,
                           std::vector<printing::PrinterTarget> printers)
    : port_(port), printers_(std::move(printers)), drawer_limits_(printers_.size()) {}

const printing::PrinterTarget* ShopPrinters::find(std::string_view name) const {
  auto found = std::find_if(printers_.begin(), printers_.end(),
                            [name](const auto& printer) { return printer.name == name; });
  return found == printers_.end() ? nullptr : &*found;
}

void ShopPrinters::print_raw(const printing::PrinterTarget& printer, const std::string& command,
                             Result<std::string> bytes, ReplySink reply) {
  if (!bytes) return reply(refuse(Refusal::invalid_args, command, bytes.error().message));
  // Checked before the port is called, so an oversized job sends nothing to the printer.
  if (auto fits = printing::check_raw_job(*bytes); !fits) {
    return reply(failure(fits.error().message));
  }
  port_.send_bytes(printer, std::move(*bytes),
                   settle(printer, Sent::raw_print, "raw", std::move(reply)));
}

void ShopPrinters::open_drawer(const printing::PrinterTarget& printer, const std::string& command,
                               Result<printing::DrawerPin> pin, ReplySink reply) {
  if (!pin) return reply(refuse(Refusal::invalid_args, command, pin.error().message));
  // Comes before the limit, so a label printer's refusal never touches its drawer limit.
  if (printer.language == printing::PrinterLanguage::zpl) {
    return reply(failure("the printer " + printer.name + " has no cash drawer"));
  }
  // The index is the target's offset in printers_: the third printer is at data() + 2 and uses
  // drawer_limits_[2]. A copy of a target would give a meaningless index.
  auto& limit = drawer_limits_[static_cast<std::size_t>(&printer - printers_.data())];
  if (!limit.try_open(printing::DrawerLimit::Clock::now())) {
    return reply(failure(printing::kDrawerTooSoon));
  }
  port_.open_drawer(printer, *pin, settle(printer, Sent::drawer_pulse, "", std::move(reply)));
}

// A failed query is answered to the page but not journaled, unlike a failed job.
void ShopPrinters::status(const printing::PrinterTarget& printer, ReplySink reply) {
  port_.status(printer, [reply = std::move(reply)](Result<printing::PrinterStatus> status) {
    reply(status ? BridgeReply::ok_json(status_json(*status).dump())
                 : failure(status.error().message));
  });
}

void ShopPrinters::print_page(std::string_view webview_label,
                              const printing::PrinterTarget& printer, printing::PageCopy copy,
                              std::string_view what, ReplySink reply) {
  // `what` is copied into a string because the callback may run after the caller's view has ended;
  // it names the kind of job if printing fails.
  port_.print_page(webview_label, std::move(copy), printer,
                   settle(printer, Sent::page, std::string(what), std::move(reply)));
}

}  // namespace kavru
