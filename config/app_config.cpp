#include "config/app_config.h"

#include "config/test_hooks.h"
#include "program_version.h"

namespace kavru {

namespace {

AppConfig make_config() {
  AppConfig config;
  config.identity = {"Kavru POS", kVersionText, "ve.dudoreri.viveviz"};

  WindowConfig main;
  main.label = "main";
  main.url = {WindowUrl::Kind::external, pos_url()};
  main.title = "Kavru POS";
  main.width = 1280;
  main.height = 800;
  main.min_width = 1000;
  main.min_height = 700;
  config.windows.push_back(std::move(main));

  config.security.csp =
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' "
      "data:";
  config.security.capabilities = {"default"};
  config.frontend_dist = "../dist";
  config.packaging.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                            "icons/icon.ico"};
  config.packaging.minimum_macos_version = "10.13";
  if (const auto& adjust = test_hooks().adjust_config) adjust(config);
  return config;
}

}  // namespace

const AppConfig& app_config() {
  static const AppConfig config = make_config();
  return config;
}

}  // namespace kavru
