// The POS web application's address, fixed when the program is built. Only
// this file sees the setting, so changing it rebuilds one file.
#include "config/app_config.h"

namespace kavru {

const char* compiled_pos_url() { return KAVRU_POS_URL; }

}  // namespace kavru
