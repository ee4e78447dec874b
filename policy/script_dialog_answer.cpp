#include "policy/script_dialog_answer.h"

namespace kavru::script_dialog {

Answer answer(Kind kind) {
  switch (kind) {
    case Kind::alert:
    case Kind::leave_page:
      return Answer::accept;
    case Kind::confirm:
    case Kind::prompt:
    // Cancelling asks the least of a page whose question nobody has read.
    case Kind::unknown:
      return Answer::cancel;
  }
  return Answer::cancel;
}

}  // namespace kavru::script_dialog
