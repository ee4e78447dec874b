#pragma once
// Blocking work (the print server, a printer's socket) on a GLib worker
// thread, its result handed back on the main thread.
#include <functional>

#include "common/result.h"

namespace kavru::gtk {

// Runs `work` on a worker thread and then `done` with its result on the
// thread that called this (the main thread, whose main context is the
// default one). `done` is called exactly once.
void run_on_worker(std::function<Result<void>()> work, std::function<void(Result<void>)> done);

}  // namespace kavru::gtk
