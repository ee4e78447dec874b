/*
 * Assembles the program's configuration from compiled-in settings and fixed values, and keeps one
 * read-only copy for all callers of app_config. Kiosk mode changes only the main window's flags
 * and the recorded mode.
 */
#include "config/app_config.h"

#include <utility>

#include "program_version.h"

namespace kavru {

AppConfig make_app_config(std::string pos_url, KioskMode kiosk) {
  AppConfig config;
  config.identity = {"Kavru POS", kVersionText, "ve.dudoreri.viveviz"};
  config.pos_url = std::move(pos_url);
  config.receipt_printer = compiled_receipt_printer();
  config.shop_settings = std::string(compiled_shop_settings());
  config.customer_display = compiled_customer_display();

  WindowConfig main;
  main.label = "main";
  // Reads the address from config because the parameter was moved from above; this line has to
  // stay after that assignment.
  main.url = {WindowUrl::Kind::external, config.pos_url};
  main.title = "Kavru POS";
  main.width = 1280;
  main.height = 800;
  main.min_width = 1000;
  main.min_height = 700;
  if (kiosk == KioskMode::on) {
    // Full screen before the window is first shown, so that the first frame
    // already covers the monitor.
    main.fullscreen = true;
    main.decorations = false;
    main.closable = false;
    main.minimizable = false;
    main.maximizable = false;
  }
  // The window is moved into the list here, so changes to it must come earlier.
  config.windows.push_back(std::move(main));

  config.security.csp =
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' "
      "data:";
  config.security.capabilities = {"default"};
  config.frontend_dist = "../dist";
  config.packaging.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                            "icons/icon.ico"};
  config.packaging.minimum_macos_version = "10.13";
  config.kiosk = kiosk;
  return config;
}

const AppConfig& app_config() {
  // Built on the first call, once even if several threads arrive together; later calls return the
  // same object.
  static const AppConfig config = make_app_config(compiled_pos_url(), compiled_kiosk_mode());
  return config;
}

}  // namespace kavru
