#pragma once
// The test seam shared by the end-to-end program variants.
#include <string>

namespace kavru::e2e {

// "http://127.0.0.1:<port>": the loopback test server of this run.
const std::string& loopback_origin();

}  // namespace kavru::e2e
