#pragma once
// What the window does while its page does not answer: keys go to the menu
// first so that its shortcuts still work, and after a while the cashier is
// asked whether to wait or to reload. While the window is shown the page is
// asked something trivial now and then, so that a hang is known within about
// three seconds of its start rather than only once a key goes unanswered.
// Plain events in, decisions out; the GTK glue carries them out.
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

  // `unanswered_for`: how long the page has already not answered when it is
  // reported, so that the question comes that much sooner.
  Actions on_responsiveness(bool responsive, std::chrono::seconds unanswered_for = {});
  Actions on_timer();
  Actions on_choice(Choice choice);

 private:
  Phase phase_ = Phase::responsive;
};

// The probe: one trivial question at a time, the next a second after the
// answer; one that goes unanswered for two seconds means a hang.
inline constexpr std::chrono::seconds kProbeEvery{1};
inline constexpr std::chrono::seconds kProbeAnswerWithin{2};

enum class Visibility { shown, hidden };  // hidden: unmapped or iconified

struct ProbeActions {
  bool send = false;                              // ask the page now
  std::optional<std::chrono::seconds> arm_timer;  // replaces any armed timer
  bool cancel_timer = false;
  std::optional<bool> responsive;  // what to tell the hang watch, if anything
};

class HangProbe {
 public:
  ProbeActions on_visibility(Visibility visibility);
  // The timer fired: time for the next question, or the last went unanswered.
  ProbeActions on_timer();
  // The page answered (or can no longer answer: its process is gone).
  ProbeActions on_answer();

 private:
  bool shown_ = false;
  bool awaiting_answer_ = false;
  bool reported_unanswered_ = false;
};

}  // namespace kavru::hang
