// The customer display, fixed when the program is built. Only this file sees
// the setting, so changing it rebuilds one file.
#include "config/app_config.h"

namespace kavru {

CustomerDisplayConfig compiled_customer_display() { return {KAVRU_CUSTOMER_DISPLAY}; }

}  // namespace kavru
