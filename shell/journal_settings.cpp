#include "shell/journal_settings.h"

#include <string>

#include "shop/shop_settings.h"
#include "url/origin.h"

namespace kavru {

std::vector<journal::Setting> journal_settings(const AppConfig& config) {
  std::vector<journal::Setting> settings = {
      {"KAVRU_POS_URL", url::origin_and_path(config.pos_url)},
      {"KAVRU_KIOSK", config.kiosk == KioskMode::on ? "ON" : "OFF"},
  };
  if (!config.receipt_printer.address.empty()) {
    settings.push_back({"KAVRU_RECEIPT_PRINTER", config.receipt_printer.address});
    settings.push_back({"KAVRU_RECEIPT_WIDTH_MM", std::to_string(config.receipt_printer.width_mm)});
  }
  if (!config.customer_display.path.empty()) {
    // A path on the POS origin (the page's address is checked where the
    // window is made): what comes from its first "?" or "#" on is left out.
    const std::string& path = config.customer_display.path;
    settings.push_back({"KAVRU_CUSTOMER_DISPLAY", path.substr(0, path.find_first_of("?#"))});
  }
  // The shop's printers and devices by name, with where each is: what
  // support reads first when a till cannot print or weigh.
  if (auto shop = shop::parse_shop_settings(config.shop_settings)) {
    std::string printers;
    for (const auto& printer : shop->printers) {
      printers += (printers.empty() ? "" : ", ") + printer.name + " " +
                  printing::describe(printer.address);
    }
    std::string devices;
    auto add = [&devices](const devices::DeviceLine& line) {
      devices += (devices.empty() ? "" : ", ") + line.name + " " + line.path;
    };
    if (shop->scale) add(shop->scale->line);
    if (shop->pole_display) add(shop->pole_display->line);
    if (shop->scanner) add(*shop->scanner);
    for (const auto& line : shop->devices) add(line);
    if (!printers.empty()) settings.push_back({"KAVRU_PRINTERS", printers});
    if (!devices.empty()) settings.push_back({"KAVRU_DEVICES", devices});
  }
  return settings;
}

}  // namespace kavru
