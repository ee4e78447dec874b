// The POS web application's address: fixed when the program is built, or the
// loopback server of a test program.
#include "config/app_config.h"
#include "config/test_hooks.h"

namespace kavru {

const char* pos_url() {
  const std::string& test_url = test_hooks().pos_url;
  return test_url.empty() ? KAVRU_POS_URL : test_url.c_str();
}

}  // namespace kavru
