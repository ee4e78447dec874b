#include "shell/journal_settings.h"

#include <string>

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
  return settings;
}

}  // namespace kavru
