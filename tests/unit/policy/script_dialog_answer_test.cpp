/*
 * Checks the ready answer for each kind of script dialog: alert and leave_page are accepted so
 * that the page can go on, while confirm, prompt and an unknown kind are cancelled.
 */
#include "policy/script_dialog_answer.h"

#include <gtest/gtest.h>

namespace kavru::script_dialog {
namespace {

TEST(ScriptDialogAnswer, QuestionsAreCancelledAndLeavingThePageIsAllowed) {
  const struct {
    const char* name;
    Kind kind;
    Answer answer;
  } cases[] = {
      {"alert closes", Kind::alert, Answer::accept},
      {"confirm yields false", Kind::confirm, Answer::cancel},
      {"prompt yields null", Kind::prompt, Answer::cancel},
      {"the page may be left", Kind::leave_page, Answer::accept},
      {"a newer kind is cancelled", Kind::unknown, Answer::cancel},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(answer(c.kind), c.answer) << c.name;
  }
}

}  // namespace
}  // namespace kavru::script_dialog
