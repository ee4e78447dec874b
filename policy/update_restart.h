#pragma once
// When a till whose program (or engine) was replaced under it by an update
// may restart into the new version: never in the middle of a sale. The page
// says whether a sale is open; once it says none is and nobody has touched
// a key or the pointer for a minute, the till restarts. A page that never
// says waits for the chain's quiet window (a time of day, outside trading)
// and five minutes without input. Either way the update must have settled
// first: a package manager replaces the program and the engine package by
// package, and restarting between two of them would start half an update.
#include <chrono>
#include <optional>

#include "common/quiet_window.h"

namespace kavru {

// How long the till waits: a minute of quiet after the page said no sale is
// open, five in the quiet window for a page that never says, and half a
// minute in which no further file of the program or the engine changed.
struct UpdatePauses {
  std::chrono::seconds after_sale{60};
  std::chrono::seconds in_window{300};
  std::chrono::seconds settled{30};
};

struct UpdateState {
  bool replaced = false;                   // the program or its engine was replaced
  std::chrono::seconds since_replaced{0};  // since the last file was replaced
  std::optional<bool> sale_open;           // what the page last said; none: it never said
  std::chrono::seconds since_input{0};     // since the last key or pointer input
  int minute_of_day = 0;                   // now, local time
  std::optional<QuietWindow> quiet_window;
  UpdatePauses pauses;
};

enum class UpdateRestart { not_now, now };

UpdateRestart update_restart(const UpdateState& state);

}  // namespace kavru
