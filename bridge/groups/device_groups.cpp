/*
 * Carries page commands for the scale, the pole display and named devices to one ShopDevices
 * object, which all the groups share. Two functions prepare this: add_device_grants() admits the
 * commands according to the configuration, and make_device_groups() builds the groups from the
 * devices themselves, so both must rest on the same settings for a granted command to find its
 * group. Each handler either answers a bad request at once or moves the reply sink into
 * ShopDevices, which then owes the page its answer.
 */
#include "bridge/groups/device_groups.h"

#include <string>
#include <utility>

#include "bridge/groups/receipt_group.h"
#include "bridge/groups/shop_printers.h"
#include "bridge/refusal.h"

namespace kavru {

namespace {

using nlohmann::json;

class ScaleGroup final : public CommandGroup {
 public:
  explicit ScaleGroup(std::shared_ptr<ShopDevices> devices) : devices_(std::move(devices)) {}
  std::string_view name() const override { return "scale"; }
  // Zero and tare are not offered: many jurisdictions forbid a remote zero
  // on a certified scale.
  Handled handle(Invocation& invocation, ReplySink& reply) override {
    if (invocation.command_name != "read") return Handled::not_a_command;
    // After the move this handler must not touch `reply` again; the weight or the failure is
    // reported by ShopDevices.
    devices_->read_scale(std::move(reply));
    return Handled::yes;
  }

 private:
  std::shared_ptr<ShopDevices> devices_;
};

// show takes {lines: ["…", "…"]}: texts, the first two shown.
Result<std::vector<std::string>> pole_lines(const BridgeBody& body) {
  // A body of raw bytes holds no JSON, so get_if gives null and the request fails like one without
  // a list.
  const auto* args = std::get_if<json>(&body);
  if (!args || !args->is_object()) return Error{"lines must be a list of texts"};
  auto lines = args->find("lines");
  if (lines == args->end() || !lines->is_array()) return Error{"lines must be a list of texts"};
  std::vector<std::string> texts;
  for (const auto& line : *lines) {
    // Every element is checked, even those past the second: ["a", "b", "c"] gives a and b, but
    // ["a", "b", 3] is an error. An empty list passes and gives no texts.
    if (!line.is_string()) return Error{"lines must be a list of texts"};
    if (texts.size() < 2) texts.push_back(line.get<std::string>());
  }
  return texts;
}

class PoleDisplayGroup final : public CommandGroup {
 public:
  explicit PoleDisplayGroup(std::shared_ptr<ShopDevices> devices) : devices_(std::move(devices)) {}
  std::string_view name() const override { return "pole_display"; }
  Handled handle(Invocation& invocation, ReplySink& reply) override {
    const std::string& command = invocation.command_name;
    if (command == "clear") {
      devices_->clear_pole(std::move(reply));
    } else if (command == "show") {
      auto lines = pole_lines(invocation.request.body);
      if (!lines) {
        // The command was recognised and has its reply, so the result is still yes; not_a_command
        // is kept for names this group does not know.
        reply(refuse(Refusal::invalid_args, command, lines.error().message));
      } else {
        devices_->show_on_pole(*lines, std::move(reply));
      }
    } else {
      return Handled::not_a_command;
    }
    return Handled::yes;
  }

 private:
  std::shared_ptr<ShopDevices> devices_;
};

// Unlike the scale and pole groups, this one is made whenever the shop has any device at all. Its
// write command checks the device name first, then the bytes, then whether the job is acceptable,
// so the page hears of the first of these that fails.
class DeviceGroup final : public CommandGroup {
 public:
  explicit DeviceGroup(std::shared_ptr<ShopDevices> devices) : devices_(std::move(devices)) {}
  std::string_view name() const override { return "device"; }
  Handled handle(Invocation& invocation, ReplySink& reply) override {
    const std::string& command = invocation.command_name;
    if (command == "list") {
      reply(BridgeReply::ok_json(devices_->list().dump()));
      return Handled::yes;
    }
    if (command != "write") return Handled::not_a_command;
    const auto* args = std::get_if<json>(&invocation.request.body);
    // The iterator stays empty when the body is no JSON object. The next condition tests for that
    // first and short-circuits, so an empty iterator is never compared or dereferenced.
    auto name = args && args->is_object() ? args->find("device") : json::const_iterator{};
    if (!args || !args->is_object() || name == args->end() || !name->is_string()) {
      reply(refuse(Refusal::invalid_args, command,
                   "device is the name of one of the shop's devices"));
      return Handled::yes;
    }
    // Only the devices the shop named: a page never names a path or an
    // address.
    const devices::DeviceLine* line = devices_->device(name->get<std::string>());
    if (!line) {
      reply(BridgeReply::fail("no device is named " + name->get<std::string>()));
      return Handled::yes;
    }
    auto bytes = raw_bytes_argument(invocation.request.body);
    if (!bytes) {
      reply(refuse(Refusal::invalid_args, command, bytes.error().message));
    } else if (auto fits = printing::check_raw_job(*bytes); !fits) {
      reply(BridgeReply::fail(fits.error().message));
    } else {
      devices_->write_to_device(*line, std::move(*bytes), std::move(reply));
    }
    return Handled::yes;
  }

 private:
  std::shared_ptr<ShopDevices> devices_;
};

}  // namespace

// Both steps that can fail come before the first grant, so an error leaves the table as it was.
Result<void> add_device_grants(CapabilityTable& table, const AppConfig& config) {
  auto settings = read_shop_settings(config);
  if (!settings) return settings.error();
  const bool scale = settings->scale.has_value();
  const bool pole = settings->pole_display.has_value();
  // A scanner has no command of its own, but it counts here: a shop with only a scanner still gets
  // the device commands and the event listening that brings its codes to the page.
  const bool any = scale || pole || settings->scanner || !settings->devices.empty();
  if (!any) return {};
  auto grants = pos_main_view_grants(config.pos_url);
  if (!grants) return grants.error();
  // This assigns rather than appends: grants already in the table for the same command are
  // replaced.
  auto grant = [&](std::string_view command) { table.allowed[std::string(command)] = *grants; };
  if (scale) grant("plugin:scale|read");
  if (pole) {
    grant("plugin:pole_display|show");
    grant("plugin:pole_display|clear");
  }
  grant("plugin:device|write");
  grant("plugin:device|list");
  // The scanner's codes and the devices' bytes reach the page as events.
  grant("plugin:event|listen");
  grant("plugin:event|unlisten");
  return {};
}

std::vector<std::unique_ptr<CommandGroup>> make_device_groups(
    std::shared_ptr<ShopDevices> devices) {
  std::vector<std::unique_ptr<CommandGroup>> groups;
  if (!devices->has_any()) return groups;
  // Each group takes its own share in the devices, so they live as long as any group does.
  if (devices->scale()) groups.push_back(std::make_unique<ScaleGroup>(devices));
  if (devices->pole_display()) groups.push_back(std::make_unique<PoleDisplayGroup>(devices));
  groups.push_back(std::make_unique<DeviceGroup>(devices));
  return groups;
}

}  // namespace kavru
