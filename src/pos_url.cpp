// The POS web application's address, fixed when this executable is built.
#include "config/app_config.h"

namespace kavru {

const char* pos_url() { return KAVRU_POS_URL; }

}  // namespace kavru
