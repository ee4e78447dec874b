#pragma once
// The thread that assembles the application context at start-up.
#include <cstddef>

#include "common/result.h"
#include "local_content/asset_table.h"
#include "shell/app_context.h"

namespace kavru {

inline constexpr std::size_t kContextThreadStackSize = 8 * 1024 * 1024;

// Starts the context-creation thread, waits for it and returns its result.
// The stack size is set rather than inherited so that building the
// configuration and tables never depends on the limit the process was started
// with (ulimit -s, or a caller's small thread); 8 MiB is the usual main-thread
// stack, so whatever builds there builds here too.
Result<AppContext> assemble_context_on_thread(const AssetTable& assets, const TestOptions& options);

}  // namespace kavru
