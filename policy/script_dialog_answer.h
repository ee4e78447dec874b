#pragma once
// How the page's script dialogs are answered: at once, with nothing shown.
// A cashier cannot be stopped by a page's question, so confirm and prompt
// answer as if cancelled; leaving the page is never held up, so that the
// window can always reload, navigate and close.
namespace kavru::script_dialog {

enum class Kind {
  alert,
  confirm,
  prompt,
  leave_page,  // the question a page's beforeunload handler asks
  unknown,     // a kind of a newer platform version
};

// The button the answer stands for: the page sees what it would have seen had
// the user pressed it. Cancelling a confirm yields false, a prompt null; an
// alert's one button accepts.
enum class Answer { accept, cancel };

Answer answer(Kind kind);

}  // namespace kavru::script_dialog
