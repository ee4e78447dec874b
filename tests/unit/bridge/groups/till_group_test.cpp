// The till group through the bridge: a chain's till tells the POS page its
// name and the program's version; nothing of it exists elsewhere.
#include "bridge/groups/till_group.h"

#include <gtest/gtest.h>

#include "program_version.h"
#include "tests/support/bridge_till.h"

namespace kavru {
namespace {

using nlohmann::json;
using test_support::BridgeTill;
using test_support::till_answered;
using test_support::till_refused;

AppConfig till_config(std::string shop_settings, FleetMode fleet) {
  AppConfig config = make_app_config("https://pos.example/");
  config.receipt_printer = {};
  config.shop_settings = std::move(shop_settings);
  config.fleet = fleet;
  return config;
}

TEST(TillGroup, ATillOfAChainSaysWhichItIs) {
  struct Case {
    const char* shop_settings;
    FleetMode fleet;
    json till;
  } cases[] = {
      {"[shop]\ntill=toshkent-07\n", FleetMode::on, "toshkent-07"},
      {"[shop]\ntill=toshkent-07\n", FleetMode::off, "toshkent-07"},
      {"", FleetMode::on, nullptr},
  };
  for (const auto& c : cases) {
    BridgeTill till(till_config(c.shop_settings, c.fleet));
    EXPECT_EQ(till.send("plugin:till|info", json::object()),
              till_answered({{"till", c.till}, {"version", kVersionText}}));
    EXPECT_EQ(till.send("plugin:till|info", json::object(), "https://evil.example/"),
              till_refused("Command plugin:till|info not allowed by ACL"));
    EXPECT_EQ(till.send("plugin:till|info", json::object(), test_support::kTillPosPage, "other"),
              till_refused("Command plugin:till|info not allowed by ACL"));
  }
  BridgeTill plain(till_config("", FleetMode::off));
  EXPECT_EQ(plain.send("plugin:till|info", json::object()),
            till_refused("Command plugin:till|info not allowed by ACL"));
}

}  // namespace
}  // namespace kavru
