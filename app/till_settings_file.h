#pragma once
// A fleet build's till settings, read from the till's own file at start.
#include <optional>
#include <string>

#include "common/result.h"

namespace kavru {

// The text of the settings file at `path` when there is one only root could
// have written (shop::check_settings_file); nothing when there is no file,
// so that the settings compiled in stand; the error, naming the path, when
// it is there but must not be trusted or cannot be read.
Result<std::optional<std::string>> read_till_settings_file(const std::string& path);

}  // namespace kavru
