#include "shell/app_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "bridge/groups/diagnostics_group.h"
#include "bridge/groups/receipt_group.h"
#include "bridge/groups/till_group.h"
#include "config/app_config.h"
#include "config/capability_table.h"
#include "config/diagnostics_setting.h"
#include "local_content/asset_table.h"

namespace kavru {
namespace {

constexpr const char* kLoopback = "http://127.0.0.1:1/";

TEST(AppContextAssembly, TestOptionsReachTheConfigurationAndTable) {
  TestOptions options;
  options.pos_url = kLoopback;
  options.adjust_config = [](AppConfig& config) { config.windows.at(0).title = "adjusted"; };
  options.add_grants = [](CapabilityTable& table) { table.allowed["plugin:test|granted"] = {}; };

  AppContext context = assemble_context(compiled_asset_table(), options);

  ASSERT_TRUE(context.config);
  EXPECT_EQ(context.config->pos_url, kLoopback);
  const WindowConfig& main = context.config->windows.at(0);
  // The main window has its own url field, so a replaced address must reach both places.
  EXPECT_EQ(main.url.value, kLoopback);
  EXPECT_EQ(main.title, "adjusted");
  EXPECT_EQ(context.capabilities.allowed.count("plugin:test|granted"), 1u);
}

TEST(AppContextAssembly, WithoutOptionsItIsTheCompiledInProgram) {
  AppContext context = assemble_context(compiled_asset_table(), {});

  ASSERT_TRUE(context.config);
  EXPECT_EQ(context.config->pos_url, compiled_pos_url());
  EXPECT_EQ(context.config->windows.at(0).url.value, compiled_pos_url());
  EXPECT_EQ(context.config->windows.at(0).title, app_config().windows.at(0).title);
  EXPECT_EQ(context.config->receipt_printer.address, KAVRU_RECEIPT_PRINTER_BUILD);
  EXPECT_EQ(context.config->receipt_printer.width_mm, KAVRU_RECEIPT_WIDTH_MM_BUILD);
  EXPECT_EQ(context.config->customer_display.path, KAVRU_CUSTOMER_DISPLAY_BUILD);
  EXPECT_EQ(context.config->shop_settings, compiled_shop_settings());
  // The table grants nothing but, in a build with printers, the printer
  // commands, and with a receipt printer the receipt commands and the
  // silent print.
  std::set<std::string> granted;
  for (const auto& [command, grants] : context.capabilities.allowed) granted.insert(command);
  auto printers = shop_printers(*context.config);
  ASSERT_TRUE(printers) << printers.error().message;
  std::set<std::string> expected;
  if (!printers->empty()) expected.insert(std::begin(kPrinterCommands), std::end(kPrinterCommands));
  const bool receipt = std::any_of(printers->begin(), printers->end(),
                                   [](const auto& printer) { return printer.name == "receipt"; });
  if (receipt) {
    expected.insert({std::string(kPrintRawCommand), std::string(kOpenDrawerCommand),
                     std::string(kStatusCommand), std::string(kPrintCommand)});
  }
  // And with devices, their commands and listening for their events.
  auto shop = read_shop_settings(*context.config);
  ASSERT_TRUE(shop);
  if (shop->scale) expected.insert("plugin:scale|read");
  if (shop->pole_display)
    expected.insert({"plugin:pole_display|show", "plugin:pole_display|clear"});
  if (shop->scale || shop->pole_display || shop->scanner || !shop->devices.empty()) {
    expected.insert({"plugin:device|write", "plugin:device|list", "plugin:event|listen",
                     "plugin:event|unlisten"});
  }
  if (has_till_group(*context.config)) {
    expected.insert({std::string(kTillInfoCommand), std::string(kSaleOpenCommand)});
  }
  if (diagnostics_of(*context.config) == Diagnostics::present) {
    expected.insert(std::string(kDiagnosticsReportCommand));
  }
  EXPECT_EQ(receipt, !std::string(KAVRU_RECEIPT_PRINTER_BUILD).empty() ||
                         compiled_shop_settings().find("[printer receipt]") != std::string::npos);
  EXPECT_EQ(granted, expected);
  EXPECT_EQ(context.capabilities.denied.size(), build_capability_table().denied.size());
}

// Only a shop's build serves the diagnostics page and names its script in
// the pages' policy; any other answers its path as an unknown one.
TEST(AppContextAssembly, TheDiagnosticsPageOnlyInAShopsBuild) {
  struct Case {
    const char* shop_settings;
    std::optional<FleetMode> fleet;
    bool served;
  } cases[] = {
      {"", FleetMode::off, false},
      {"[shop]\ntill=toshkent-07\n", FleetMode::off, true},
      {"", FleetMode::on, true},
  };
  for (const auto& c : cases) {
    TestOptions options;
    options.fleet = c.fleet;
    options.adjust_config = [&](AppConfig& config) {
      config.receipt_printer = {};
      config.shop_settings = c.shop_settings;
    };
    AppContext context = assemble_context(compiled_asset_table(), options);
    ASSERT_TRUE(context.assets);
    EXPECT_EQ(read_asset(*context.assets, "/diagnostics.html").has_value(), c.served)
        << c.shop_settings;
    EXPECT_EQ(read_asset(*context.assets, "/diagnostics.js").has_value(), c.served);
    EXPECT_EQ(context.assets->global_hashes.size(), c.served ? 2u : 1u);
    EXPECT_EQ(context.capabilities.allowed.count(std::string(kDiagnosticsReportCommand)),
              c.served ? 1u : 0u);
    EXPECT_TRUE(read_asset(*context.assets, "/index.html"));
  }
}

}  // namespace
}  // namespace kavru
