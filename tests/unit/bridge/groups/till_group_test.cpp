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

// Each test builds a configuration from a shop settings text and a fleet mode, starts a BridgeTill
// on it and compares the whole answer to a command. The receipt printer is cleared, so the
// settings and the fleet mode are what varies. The sale_open command also leaves state in the
// bridge, which is read back directly between sends.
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
    // A till without a name in its settings answers with a JSON null, so the key is there in each
    // case.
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
    // The same command is refused from a foreign page, and then from the right page in a window of
    // another label.
    EXPECT_EQ(till.send("plugin:till|info", json::object(), "https://evil.example/"),
              till_refused("Command plugin:till|info not allowed by ACL"));
    EXPECT_EQ(till.send("plugin:till|info", json::object(), test_support::kTillPosPage, "other"),
              till_refused("Command plugin:till|info not allowed by ACL"));
  }
  // With neither shop settings nor fleet mode the command is refused with the same words as for a
  // foreign page.
  BridgeTill plain(till_config("", FleetMode::off));
  EXPECT_EQ(plain.send("plugin:till|info", json::object()),
            till_refused("Command plugin:till|info not allowed by ACL"));
}

// The page says whether a sale is open, so that an update waits for none.
TEST(TillGroup, ThePageSaysWhetherASaleIsOpen) {
  BridgeTill till(till_config("[shop]\ntill=toshkent-07\n", FleetMode::on));
  // Empty until the page has spoken, which is different from a page that said false.
  EXPECT_EQ(till.bridge->sale_open(), std::nullopt);
  EXPECT_EQ(till.send("plugin:till|sale_open", {{"open", true}}), till_answered(nullptr));
  EXPECT_EQ(till.bridge->sale_open(), true);
  EXPECT_EQ(till.send("plugin:till|sale_open", {{"open", false}}), till_answered(nullptr));
  EXPECT_EQ(till.bridge->sale_open(), false);
  // A word instead of a boolean, a missing key, and an array instead of an object all get one
  // message.
  for (const json& args : {json{{"open", "no"}}, json::object(), json::array({false})}) {
    EXPECT_EQ(till.send("plugin:till|sale_open", args),
              till_refused("invalid args for command sale_open: open is true or false"));
  }
  EXPECT_EQ(till.send("plugin:till|sale_open", {{"open", true}}, "https://evil.example/"),
            till_refused("Command plugin:till|sale_open not allowed by ACL"));
  // The refused call carried true, so the false of the last accepted call shows that a refusal
  // changes nothing.
  EXPECT_EQ(till.bridge->sale_open(), false);
}

}  // namespace
}  // namespace kavru
