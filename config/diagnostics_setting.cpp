#include "config/diagnostics_setting.h"

namespace kavru {

Diagnostics diagnostics_of(const AppConfig& config) {
  // A fleet build without a file of its own still has settings to show: the
  // compiled-in ones, and where they came from.
  const bool shop = !config.shop_settings.empty() || config.fleet == FleetMode::on;
  return shop ? Diagnostics::present : Diagnostics::absent;
}

}  // namespace kavru
