#pragma once
// The compiled-in application configuration: one read-only record.
#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/window_config.h"

namespace kavru {

struct Identity {
  std::string product_name;
  std::string version;
  std::string identifier;  // bundle identifier, reverse-domain form
};

enum class BridgePattern { brownfield, isolation };

// A kiosk till shows the POS page alone: full screen, no menu, and no way
// out for a customer or a cashier (staff leave with one held key chord).
enum class KioskMode { off, on };

// A fleet build reads its till's own shop settings file at start, over the
// settings compiled in; every other build reads no file.
enum class FleetMode { off, on };

struct SecurityConfig {
  std::optional<std::string> csp;
  std::optional<std::string> dev_csp;
  std::map<std::string, std::string> extra_headers;  // for local pages
  std::vector<std::string> capabilities;             // by reference
  bool policy_rewrite_allowed = true;                // nonces and hashes added
  bool asset_protocol_enabled = false;
  std::vector<std::string> asset_protocol_scope;
  BridgePattern pattern = BridgePattern::brownfield;
  bool freeze_prototype = false;
};

struct DiskImageLayout {
  double window_width = 660;
  double window_height = 400;
  std::optional<Position> window_position;
  Position app_position{180, 170};
  Position applications_link_position{480, 170};
};

struct PackagingConfig {
  std::vector<std::string> icons;
  std::string minimum_macos_version;
  DiskImageLayout disk_image;
};

// The shop's receipt printer, from the build settings; an empty address is
// a build without one, which prints nothing and grants nothing.
struct ReceiptPrinterConfig {
  std::string address;  // a CUPS queue name, or "socket://host:port"
  int width_mm = 80;    // the paper roll's width
};

// The customer display, from the build settings: the path on the POS
// application's origin of the page a second monitor shows the customer
// (such as "/customer-display"); empty in a build without one.
struct CustomerDisplayConfig {
  std::string path;
};

struct AppConfig {
  Identity identity;
  std::string pos_url;  // the POS web application's address
  ReceiptPrinterConfig receipt_printer;
  // The text of the shop settings file the build names (its printers by
  // role), checked when the build was configured; empty without one.
  std::string shop_settings;
  CustomerDisplayConfig customer_display;

  std::vector<WindowConfig> windows;
  SecurityConfig security;
  std::string frontend_dist;  // local pages folder, compiled in at build time
  PackagingConfig packaging;
  std::map<std::string, nlohmann::json> command_group_settings;
  KioskMode kiosk = KioskMode::off;
  FleetMode fleet = FleetMode::off;
  // Where the shop settings in force came from: "compiled in", or the
  // till's own file.
  std::string shop_settings_source = "compiled in";
  // How long the staff diagnostics page (config/diagnostics_setting.h)
  // stays before the till goes back to the POS page by itself: a minute, to
  // read it, and a till left on it is back at work soon. Only a test
  // program's options shorten it.
  std::chrono::milliseconds diagnostics_stay{60'000};
};

// The configuration of this program with its POS web application at
// `pos_url`; a kiosk one covers the screen with a main window that has no
// frame to close, shrink or move.
AppConfig make_app_config(std::string pos_url, KioskMode kiosk = KioskMode::off);

// The configuration this program is built with: make_app_config() of the
// compiled-in POS address.
const AppConfig& app_config();

// The POS web application's address: the KAVRU_POS_URL build setting.
const char* compiled_pos_url();

// The KAVRU_RECEIPT_PRINTER and KAVRU_RECEIPT_WIDTH_MM build settings.
ReceiptPrinterConfig compiled_receipt_printer();
std::string_view compiled_shop_settings();

// The KAVRU_CUSTOMER_DISPLAY build setting.
CustomerDisplayConfig compiled_customer_display();

// Whether this is a kiosk build: the KAVRU_KIOSK build setting.
KioskMode compiled_kiosk_mode();
// Whether this is a fleet build: the KAVRU_FLEET build setting.
FleetMode compiled_fleet_mode();

}  // namespace kavru
