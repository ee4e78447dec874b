#pragma once
// What the window does while its page does not answer: keys go to the menu
// first so that its shortcuts still work, and after a while the cashier is
// asked whether to wait or to reload. Plain events in, decisions out; the GTK
// glue carries them out.
#include <chrono>
#include <optional>

namespace kavru::hang {

// How long the page may stay unresponsive before the cashier is asked, and
// how long "wait" waits before asking again.
inline constexpr std::chrono::seconds kAskAfter{10};

enum class Phase {
  responsive,
  unresponsive,  // not answering; the question is due when the timer fires
  asking,        // the question is on screen
};

enum class Choice { wait, reload };

// What the glue must do after an event; every field is independent.
struct Actions {
  std::optional<std::chrono::seconds> arm_timer;  // replaces any armed timer
  bool cancel_timer = false;
  bool show_question = false;
  bool close_question = false;
  bool end_web_process = false;  // the page then reloads as after a crash
};

class HangWatch {
 public:
  Phase phase() const { return phase_; }
  // While the page does not answer, a key it is sent never comes back, so
  // the menu's shortcuts must see keys before the page does.
  bool keys_to_menu_first() const { return phase_ != Phase::responsive; }

  Actions on_responsiveness(bool responsive);
  Actions on_timer();
  Actions on_choice(Choice choice);

 private:
  Phase phase_ = Phase::responsive;
};

}  // namespace kavru::hang
