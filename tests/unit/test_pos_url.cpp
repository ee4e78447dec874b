#include "config/app_config.h"

namespace kavru {

const char* pos_url() { return "https://pos.test/"; }

}  // namespace kavru
