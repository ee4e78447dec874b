#pragma once
// The staff diagnostics page: a local page that shows support staff at the
// till what the till is and what state its counter is in. Only a shop's
// build has it (one with a shop settings file, or a fleet build, whose
// settings come from the till's own file); every other build has no page,
// no command, no menu item and no chord for it.
#include <string_view>

#include "config/app_config.h"

namespace kavru {

// The page's path on the local origin, and its script's.
inline constexpr std::string_view kDiagnosticsPagePath = "/diagnostics.html";
inline constexpr std::string_view kDiagnosticsScriptPath = "/diagnostics.js";

enum class Diagnostics { absent, present };

// Whether `config`'s build has the diagnostics page.
Diagnostics diagnostics_of(const AppConfig& config);

}  // namespace kavru
