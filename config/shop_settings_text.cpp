// The shop settings file the build names (KAVRU_SHOP_SETTINGS), compiled in
// as its text: read at start-up like every other setting, never from a file
// on the till.
#include "config/app_config.h"
#include "shop_settings_source.h"

namespace kavru {

std::string_view compiled_shop_settings() { return shop_settings_source::shop_settings(); }

}  // namespace kavru
