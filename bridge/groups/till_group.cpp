/*
 * Answers the page's two till commands and decides which builds offer them. The factory hands the
 * group a shared SaleState: sale_open writes the page's flag there, and ShellBridge reads the same
 * object through its own sale_open(). has_till_group decides both the registration in ShellBridge
 * and the grants added here, so a build without the group gets no grants for it either.
 */
#include "bridge/groups/till_group.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "bridge/groups/receipt_group.h"
#include "bridge/refusal.h"
#include "shop/shop_settings.h"

namespace kavru {

namespace {

class TillGroup final : public CommandGroup {
 public:
  TillGroup(std::string till, std::string version, std::shared_ptr<SaleState> sale)
      : till_(std::move(till)), version_(std::move(version)), sale_(std::move(sale)) {}
  std::string_view name() const override { return "till"; }
  Handled handle(Invocation& invocation, ReplySink& reply) override {
    if (invocation.command_name == "sale_open") {
      const auto* args = std::get_if<nlohmann::json>(&invocation.request.body);
      // The default iterator only fills the other branch: the test below stops at a body that is
      // raw bytes or no object, so it is never compared with end().
      auto open = args && args->is_object() ? args->find("open") : nlohmann::json::const_iterator{};
      if (!args || !args->is_object() || open == args->end() || !open->is_boolean()) {
        reply(refuse(Refusal::invalid_args, "sale_open", "open is true or false"));
      } else {
        sale_->open = open->get<bool>();
        reply(BridgeReply::ok_json("null"));
      }
      return Handled::yes;
    }
    if (invocation.command_name != "info") return Handled::not_a_command;
    nlohmann::json info = {
        {"till", till_.empty() ? nlohmann::json(nullptr) : nlohmann::json(till_)},
        {"version", version_}};
    reply(BridgeReply::ok_json(info.dump()));
    return Handled::yes;
  }

 private:
  std::string till_;
  std::string version_;
  std::shared_ptr<SaleState> sale_;
};

// Settings that fail to parse count as naming no till.
std::string till_of(const AppConfig& config) {
  auto shop = shop::parse_shop_settings(config.shop_settings);
  return shop ? shop->till : std::string();
}

}  // namespace

std::unique_ptr<CommandGroup> make_till_group(std::string till, std::string version,
                                              std::shared_ptr<SaleState> sale) {
  return std::make_unique<TillGroup>(std::move(till), std::move(version), std::move(sale));
}

bool has_till_group(const AppConfig& config) {
  return config.fleet == FleetMode::on || !till_of(config).empty();
}

Result<void> add_till_grants(CapabilityTable& table, const AppConfig& config) {
  if (!has_till_group(config)) return {};
  auto grants = pos_main_view_grants(config.pos_url);
  if (!grants) return grants.error();
  // Assignment replaces what the table held for this command. The key is the full name with its
  // plugin prefix, while handle() compares the bare one.
  table.allowed[std::string(kTillInfoCommand)] = *grants;
  table.allowed[std::string(kSaleOpenCommand)] = *grants;
  return {};
}

}  // namespace kavru
