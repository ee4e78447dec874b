#pragma once
// The thread that assembles the application context at start-up.
#include <cstddef>

#include "common/result.h"
#include "local_content/asset_table.h"
#include "shell/app_context.h"

namespace kavru {

// The assembly itself is shallow: its deepest part is compiling the URL
// patterns of remote grants (none in the shipped table; a test program adds
// some), whose std::regex compiler recurses per term, and a pattern at the
// kUrlPattern* limits (2 KiB of pattern, some 680 groups) needs under 128 KiB
// of stack. The size is set rather than inherited so that no grant at those
// limits can fail on the limit the process was started with (ulimit -s, a
// caller's small thread, a C library with small thread stacks); 8 MiB is the
// usual main-thread stack, so whatever builds there builds here too.
inline constexpr std::size_t kContextThreadStackSize = 8 * 1024 * 1024;

// Starts the context-creation thread, waits for it and returns its result.
Result<AppContext> assemble_context_on_thread(const AssetTable& assets, const TestOptions& options,
                                              const TillSettings& till = {});

}  // namespace kavru
