#pragma once
// The jobs for one receipt printer, one at a time, first in first out: two
// receipts sent at once must not interleave their bytes on the printer, nor
// a drawer pulse land in the middle of a receipt. Used on the main thread
// only.
#include <cstddef>
#include <functional>
#include <memory>

#include "common/result.h"

namespace kavru::printing {

class PrintQueue {
 public:
  // The job calls this once it has ended, however it ended; until then the
  // next job waits, so every way a job can end, a time limit's included,
  // must call it. Copies share one call: calls after the first count for
  // nothing, as does a call after the queue is gone.
  using Finish = std::function<void()>;
  // Starts the job; it may end at once, calling Finish before it returns.
  using Job = std::function<void(Finish)>;

  // A till that queues more receipts than this is stuck in a loop, or the
  // printer is not taking them; either way more would only print long after
  // anyone wants them.
  static constexpr std::size_t kWaitingLimit = 16;

  explicit PrintQueue(std::size_t waiting_limit = kWaitingLimit);
  // Drops the waiting jobs unstarted; the running one ends on its own.
  ~PrintQueue();
  PrintQueue(const PrintQueue&) = delete;
  PrintQueue& operator=(const PrintQueue&) = delete;

  // Starts `job` at once when no job runs, else after every job before it.
  // An error, with the text the page sees, when waiting_limit jobs already
  // wait. An empty job is taken as one that ends at once.
  Result<void> enqueue(Job job);

  // Jobs queued and not started yet.
  std::size_t waiting() const;
  // Whether a job has started and not ended.
  bool running() const;

 private:
  struct State;

  // Starts the waiting jobs in turn, for as long as each ends at once.
  static void start_waiting(const std::shared_ptr<State>& state);
  // The Finish of a job just started.
  static Finish finish_for(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
};

inline constexpr const char* kTooManyWaiting = "too many receipts are waiting for the printer";

}  // namespace kavru::printing
