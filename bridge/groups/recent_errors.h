#pragma once
// The last failures of this run, as the journal got them, kept for the
// staff diagnostics page: a support person at the till sees what went wrong
// without a laptop to read the journal with. A few only, in memory, gone
// with the run.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "common/journal.h"

namespace kavru {

struct RecentError {
  std::string event;         // the entry's KAVRU_EVENT name: "print-failed"
  std::string message;       // the entry's one line
  std::int64_t unix_ms = 0;  // when it was written

  friend bool operator==(const RecentError&, const RecentError&) = default;
};

class RecentErrors {
 public:
  // Enough for the page to show what led up to a failure, few enough to
  // read on the till's screen.
  static constexpr std::size_t kKept = 10;

  // Keeps `entry` when it is a warning, written at `unix_ms`; the oldest
  // kept goes once there are kKept. Notices (a start, a device back) are
  // no failures and are not kept.
  void add(const journal::Entry& entry, std::int64_t unix_ms);

  // The kept failures, the newest first.
  std::vector<RecentError> newest_first() const;

 private:
  mutable std::mutex mutex_;  // the journal may be written off the page's thread
  std::deque<RecentError> kept_;
};

}  // namespace kavru
