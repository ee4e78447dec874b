#pragma once
// The thread that assembles the application context at start-up.
#include <cstddef>

#include "common/result.h"
#include "local_content/asset_table.h"
#include "src/app_context.h"

namespace kavru {

inline constexpr std::size_t kContextThreadStackSize = 8 * 1024 * 1024;

// Starts the context-creation thread with an 8 MiB stack, waits for it and
// returns its result.
Result<AppContext> assemble_context_on_thread(const AssetTable& assets);

}  // namespace kavru
