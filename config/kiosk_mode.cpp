// Whether this is a kiosk build and a fleet build, fixed when the program is
// built. Only this
// file sees the setting, so changing it rebuilds one file.
#include "config/app_config.h"

namespace kavru {

KioskMode compiled_kiosk_mode() { return KAVRU_KIOSK ? KioskMode::on : KioskMode::off; }

FleetMode compiled_fleet_mode() { return KAVRU_FLEET ? FleetMode::on : FleetMode::off; }

}  // namespace kavru
