#pragma once
// Blocking work (the print server, a printer's socket or device, rendering a
// receipt) on a GLib worker thread, its result handed back on the main
// thread.
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "common/result.h"

namespace kavru::gtk {

namespace detail {
// Runs `work` on a worker thread, then `done` on the main thread. Both
// functions, and whatever they captured, are destroyed on the main thread,
// after `done`: a capture may hold the last reference to an object that only
// the main thread may free (a print operation, a scheme request).
void run_on_worker(std::function<void()> work, std::function<void(bool worked)> done);
}  // namespace detail

// Runs `work` (returning a Result) on a worker thread and then `done` with its
// result on the thread that called this (the main thread, whose main context
// is the default one). `done` is called exactly once; an exception out of
// `work` becomes an "internal error".
template <typename Work, typename Done>
void run_on_worker(Work work, Done done) {
  using Outcome = std::invoke_result_t<Work&>;
  auto outcome = std::make_shared<std::optional<Outcome>>();
  detail::run_on_worker([work = std::move(work), outcome]() mutable { outcome->emplace(work()); },
                        [done = std::move(done), outcome](bool worked) mutable {
                          if (worked && outcome->has_value()) {
                            done(std::move(**outcome));
                          } else {
                            done(Outcome(Error{"internal error"}));
                          }
                        });
}

}  // namespace kavru::gtk
