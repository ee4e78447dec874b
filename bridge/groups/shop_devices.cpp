/*
 * Carries traffic between the page and the counter's devices, and keeps a state for each device
 * under its name. Commands go out through the port's ask and write and are answered in callbacks;
 * what the scanner and the named devices send comes in through watch and is raised as events.
 * Outcomes on both paths end in presence and noted, which update the states that list reports. The
 * callbacks hold weak pointers, so a shared_ptr must own the object before start or a command is
 * called.
 */
#include "bridge/groups/shop_devices.h"

#include <algorithm>
#include <utility>

#include "common/journal.h"
#include "devices/pole_display.h"
#include "devices/scale_protocol.h"

namespace kavru {

namespace {

BridgeReply failure(const std::string& text) { return BridgeReply::fail(text); }

nlohmann::json reading_json(const devices::ScaleReading& reading) {
  return {{"weight", reading.weight},
          {"unit", reading.unit},
          {"stable", reading.stable},
          {"status", devices::to_string(reading.status)}};
}

// Bytes for the page: a list of their values, as the page sends them.
nlohmann::json byte_values(std::string_view bytes) {
  nlohmann::json values = nlohmann::json::array();
  // Read as unsigned char because plain char may be signed: the byte 0xE9 has to reach the page as
  // 233, not -23.
  for (unsigned char byte : bytes) values.push_back(byte);
  return values;
}

}  // namespace

ShopDevices::ShopDevices(devices::DevicePort& port, const shop::ShopSettings& settings,
                         RaiseEvent raise)
    : port_(port),
      scale_(settings.scale),
      pole_display_(settings.pole_display),
      scanner_(settings.scanner),
      devices_(settings.devices),
      raise_(std::move(raise)) {
  // The entries are made up front so that list shows a device before anything is known of it:
  // present, answering unset, no error.
  if (scale_) states_[scale_->line.name].kind = "scale";
  if (pole_display_) states_[pole_display_->line.name].kind = "pole-display";
  if (scanner_) states_[scanner_->name].kind = "scanner";
  for (const auto& line : devices_) states_[line.name].kind = "device";
}

bool ShopDevices::has_any() const { return !states_.empty(); }

// Searches only the named devices, so the scale, pole display or scanner gives nullptr even by its
// right name. The pointer is into devices_ and lasts as long as this object.
const devices::DeviceLine* ShopDevices::device(std::string_view name) const {
  auto found = std::find_if(devices_.begin(), devices_.end(),
                            [name](const auto& line) { return line.name == name; });
  return found == devices_.end() ? nullptr : &*found;
}

void ShopDevices::start() {
  // Empty if no shared_ptr owns the object yet, as in a constructor; each callback below would
  // then do nothing.
  std::weak_ptr<ShopDevices> self = weak_from_this();
  // Makes a separate callback for each device, holding its own copy of the name, since the
  // callbacks outlive this call.
  auto on_presence = [self](std::string name) {
    return [self, name](devices::Presence presence, const std::string& reason) {
      if (auto devices = self.lock()) devices->presence(name, presence, reason);
    };
  };
  if (scanner_) {
    // Each code reaches the page as an event; nothing is typed into it.
    port_.watch(
        *scanner_,
        [self](std::string_view bytes) {
          auto devices = self.lock();
          if (!devices) return;
          // One read can yield no code or several. The splitter is a member, so it carries over
          // from one read to the next.
          for (std::string& code : devices->scans_.feed(bytes)) {
            devices->raise_(kScannerEvent, {{"code", std::move(code)}});
          }
        },
        on_presence(scanner_->name));
  }
  for (const auto& line : devices_) {
    port_.watch(
        line,
        [self, name = line.name](std::string_view bytes) {
          if (auto devices = self.lock()) {
            // Raised just as the port delivers them, with no splitting into messages, so the page
            // must not take one event for one whole message.
            devices->raise_(kDeviceEvent, {{"device", name}, {"bytes", byte_values(bytes)}});
          }
        },
        on_presence(line.name));
  }
}

void ShopDevices::presence(const std::string& name, devices::Presence presence,
                           const std::string& reason) {
  State& state = states_[name];
  const bool present = presence == devices::Presence::present;
  // Only a change goes further, which gives the journal one line a change: gone, gone, present
  // writes two lines, not three.
  if (state.present == present) return;
  state.present = present;
  // Coming back does not clear the error, so list can show a present device along with its last
  // failure.
  if (!present) state.last_error = reason;
  journal::write(present ? journal::device_back(name) : journal::device_gone(name, reason));
}

// `asked` tells a question that expects an answer from a plain write. A successful write shows the
// device is present but says nothing of whether it answers; a failed question marks it silent
// without marking it gone.
void ShopDevices::noted(const std::string& name, const Result<void>& outcome, bool asked) {
  State& state = states_[name];
  if (outcome) {
    if (asked) state.answering = true;
    if (!state.present) presence(name, devices::Presence::present, "");
    return;
  }
  // Set here as well as in presence, because presence returns early for a device already gone and
  // the newer message would be lost.
  state.last_error = outcome.error().message;
  if (asked) {
    state.answering = false;  // there, perhaps, but silent
  } else {
    presence(name, devices::Presence::gone, outcome.error().message);
  }
}

void ShopDevices::read_scale(ReplySink reply) {
  if (!scale_) return reply(failure("the shop has no scale"));
  auto reader = std::make_shared<devices::ScaleReader>(scale_->protocol, scale_->unit);
  // Shared by the two callbacks: the first stores a reading or a protocol error, the second
  // replies with it. It stays empty when no complete answer came.
  auto answer = std::make_shared<std::optional<Result<devices::ScaleReading>>>();
  std::weak_ptr<ShopDevices> self = weak_from_this();
  port_.ask(
      scale_->line, std::string(devices::weight_request(scale_->protocol)),
      devices::reply_time(scale_->protocol),
      [reader, answer](std::string_view received) {
        // Three outcomes: an error settles the question, an empty optional means more bytes are
        // needed, and a reading settles it.
        auto fed = reader->feed(received);
        if (!fed) {
          *answer = Result<devices::ScaleReading>(fed.error());
          return true;
        }
        if (!*fed) return false;
        *answer = Result<devices::ScaleReading>(std::move(**fed));
        return true;
      },
      [self, answer, reply = std::move(reply), name = scale_->line.name](Result<void> asked) {
        // The port's own error comes first, then what the reader stored; "did not answer" is left
        // for an exchange that ended without either.
        Result<devices::ScaleReading> outcome =
            !asked ? Result<devices::ScaleReading>(asked.error())
                   : answer->value_or(
                         Result<devices::ScaleReading>(Error{"the scale did not answer"}));
        // Noted before the reading is judged, so a scale whose reading is refused below still
        // counts as answering. If this object is gone, only the bookkeeping is skipped and the
        // page still gets its reply.
        if (auto devices = self.lock()) {
          devices->noted(name, outcome ? Result<void>() : Result<void>(outcome.error()), true);
        }
        if (!outcome) return reply(failure(outcome.error().message));
        if (auto refused = devices::refusal(*outcome)) return reply(failure(*refused));
        reply(BridgeReply::ok_json(reading_json(*outcome).dump()));
      });
}

void ShopDevices::show_on_pole(const std::vector<std::string>& lines, ReplySink reply) {
  if (!pole_display_) return reply(failure("the shop has no pole display"));
  write(pole_display_->line,
        devices::show_bytes(pole_display_->commands, pole_display_->code_page,
                            pole_display_->columns, lines),
        std::move(reply));
}

void ShopDevices::clear_pole(ReplySink reply) {
  if (!pole_display_) return reply(failure("the shop has no pole display"));
  write(pole_display_->line, devices::clear_bytes(pole_display_->commands), std::move(reply));
}

void ShopDevices::write_to_device(const devices::DeviceLine& line, std::string bytes,
                                  ReplySink reply) {
  write(line, std::move(bytes), std::move(reply));
}

// Every write to the pole display or a named device ends here. The callback copies the name, so it
// does not depend on `line` once the call has returned.
void ShopDevices::write(const devices::DeviceLine& line, std::string bytes, ReplySink reply) {
  std::weak_ptr<ShopDevices> self = weak_from_this();
  port_.write(line, std::move(bytes),
              [self, name = line.name, reply = std::move(reply)](Result<void> written) {
                if (auto devices = self.lock()) devices->noted(name, written, false);
                reply(written ? BridgeReply::ok_json("null") : failure(written.error().message));
              });
}

nlohmann::json ShopDevices::list() const {
  nlohmann::json list = nlohmann::json::array();
  // The map is sorted, so devices are listed by name and not in the order of the settings.
  for (const auto& [name, state] : states_) {
    list.push_back({{"name", name},
                    {"kind", state.kind},
                    {"present", state.present},
                    {"answering", state.answering ? nlohmann::json(*state.answering) : nullptr},
                    {"last_error", state.last_error.empty() ? nlohmann::json(nullptr)
                                                            : nlohmann::json(state.last_error)}});
  }
  return list;
}

}  // namespace kavru
