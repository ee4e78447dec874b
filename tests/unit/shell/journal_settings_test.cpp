#include "shell/journal_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavru {
namespace {

struct SettingsCase {
  const char* pos_url;
  const char* customer_path;
  std::vector<std::pair<std::string, std::string>> settings;
};

TEST(JournalSettings, AddressesKeepTheirOriginAndPathOnly) {
  const std::vector<SettingsCase> cases = {
      {"https://pos.kavru.uz/", "", {{"KAVRU_POS_URL", "https://pos.kavru.uz/"}}},
      {"https://pos.kavru.uz/till?token=secret#secret",
       "",
       {{"KAVRU_POS_URL", "https://pos.kavru.uz/till"}}},
      {"https://shop:secret@pos.kavru.uz:8443/?secret",
       "",
       {{"KAVRU_POS_URL", "https://pos.kavru.uz:8443/"}}},
      {"https://pos.kavru.uz/?token=secret",
       "/customer-display?token=secret",
       {{"KAVRU_POS_URL", "https://pos.kavru.uz/"},
        {"KAVRU_CUSTOMER_DISPLAY", "/customer-display"}}},
      {"https://pos.kavru.uz/",
       "/customer/display.html#secret",
       {{"KAVRU_POS_URL", "https://pos.kavru.uz/"},
        {"KAVRU_CUSTOMER_DISPLAY", "/customer/display.html"}}},
      {"https://pos.kavru.uz/",
       "/customer",
       {{"KAVRU_POS_URL", "https://pos.kavru.uz/"}, {"KAVRU_CUSTOMER_DISPLAY", "/customer"}}},
      // An address with no origin is named by none: all of it may be secret.
      {"data:text/html,secret", "", {{"KAVRU_POS_URL", "null"}}},
  };
  for (const SettingsCase& c : cases) {
    AppConfig config = make_app_config(c.pos_url);
    config.receipt_printer = {};
    config.customer_display.path = c.customer_path;
    std::vector<std::pair<std::string, std::string>> addresses;
    for (const journal::Setting& setting : journal_settings(config)) {
      if (setting.name == "KAVRU_POS_URL" || setting.name == "KAVRU_CUSTOMER_DISPLAY") {
        addresses.emplace_back(setting.name, setting.value);
      }
    }
    EXPECT_EQ(addresses, c.settings) << c.pos_url << " " << c.customer_path;
  }
}

TEST(JournalSettings, TheStartEntryNamesEverySettingOfAShopBuildAndNoSecret) {
  AppConfig config = make_app_config("https://shop:secret@pos.kavru.uz/?token=secret#secret",
                                     KioskMode::on);
  config.receipt_printer = {"socket://127.0.0.1:9100", 58};
  config.customer_display.path = "/customer-display?token=secret";
  config.shop_settings =
      "[printer kitchen]\naddress=socket://127.0.0.1:9101\n"
      "[scale]\npath=/dev/ttyS0\nprotocol=mt-sics\n[device terminal]\npath=tcp://10.0.0.5:8000\n";
  const journal::Entry entry = journal::started("1.2.3", journal_settings(config));
  EXPECT_EQ(entry.message,
            "Kavru POS 1.2.3 started (KAVRU_POS_URL=https://pos.kavru.uz/, KAVRU_KIOSK=ON, "
            "KAVRU_RECEIPT_PRINTER=socket://127.0.0.1:9100, KAVRU_RECEIPT_WIDTH_MM=58, "
            "KAVRU_CUSTOMER_DISPLAY=/customer-display, KAVRU_PRINTERS=kitchen 127.0.0.1:9101, "
            "KAVRU_DEVICES=scale /dev/ttyS0, terminal tcp://10.0.0.5:8000)");
  for (const journal::Field& field : entry.fields) {
    EXPECT_EQ(field.value.find("secret"), std::string::npos) << field.name << "=" << field.value;
  }
}

}  // namespace
}  // namespace kavru
