#include "printing/print_queue.h"

#include <deque>
#include <utility>

namespace kavru::printing {

struct PrintQueue::State {
  std::size_t waiting_limit = 0;
  std::deque<Job> waiting;
  bool running = false;
  // Set while start_waiting() runs, so that a job ending at once returns to
  // its loop instead of starting the next job one call deeper: a thousand
  // jobs that end at once must not take a thousand stack frames.
  bool starting = false;
};

PrintQueue::PrintQueue(std::size_t waiting_limit) : state_(std::make_shared<State>()) {
  state_->waiting_limit = waiting_limit;
}

PrintQueue::~PrintQueue() {
  // Emptied before the jobs go, so that none starts even when the queue is
  // destroyed by a job that start_waiting() is running, which holds the state
  // on past this.
  std::deque<Job> dropped;
  dropped.swap(state_->waiting);
}

Result<void> PrintQueue::enqueue(Job job) {
  if (!job) return {};
  const bool waits = state_->running || !state_->waiting.empty();
  if (waits && state_->waiting.size() >= state_->waiting_limit) {
    return Error{kTooManyWaiting};
  }
  state_->waiting.push_back(std::move(job));
  if (!state_->running && !state_->starting) start_waiting(state_);
  return {};
}

std::size_t PrintQueue::waiting() const { return state_->waiting.size(); }

bool PrintQueue::running() const { return state_->running; }

void PrintQueue::start_waiting(const std::shared_ptr<State>& state) {
  // Held here, so that a job that destroys the queue leaves this loop a
  // state to finish with.
  std::shared_ptr<State> keep = state;
  keep->starting = true;
  while (!keep->running && !keep->waiting.empty()) {
    Job job = std::move(keep->waiting.front());
    keep->waiting.pop_front();
    keep->running = true;
    job(finish_for(keep));
  }
  keep->starting = false;
}

PrintQueue::Finish PrintQueue::finish_for(const std::shared_ptr<State>& state) {
  // Shared by the copies of this Finish, and by them only: the next job's
  // Finish is another.
  auto ended = std::make_shared<bool>(false);
  return [weak = std::weak_ptr<State>(state), ended] {
    if (*ended) return;
    *ended = true;
    std::shared_ptr<State> locked = weak.lock();
    if (!locked) return;
    locked->running = false;
    if (!locked->starting) start_waiting(locked);
  };
}

}  // namespace kavru::printing
