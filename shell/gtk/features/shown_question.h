#pragma once
// A modal question over the main window, owned by the feature that asks it.
// The window may go first and take the question with it; closing it from the
// owner's side disconnects the owner first, so that no response of a
// question being destroyed reaches it.
#include <gtk/gtk.h>

#include <initializer_list>

#include "shell/gtk/glib/signal_connection.h"

namespace kavru::gtk {

struct QuestionButton {
  const char* label;
  int response;
};

struct QuestionText {
  GtkMessageType type;
  const char* text;  // also the dialog's title
  std::initializer_list<QuestionButton> buttons;
  int default_response;  // what a stray Enter answers
};

class ShownQuestion {
 public:
  ShownQuestion() = default;
  ShownQuestion(const ShownQuestion&) = delete;
  ShownQuestion& operator=(const ShownQuestion&) = delete;
  ~ShownQuestion() { close(); }

  // Shows `question` over `parent`, unless one is shown already; `Member` of
  // `owner` gets the response (Escape and the window manager's close give
  // GTK_RESPONSE_DELETE_EVENT). Returns whether it showed one.
  template <auto Member, typename Owner>
  bool show(GtkWindow* parent, const QuestionText& question, Owner* owner) {
    if (dialog_ || !parent) return false;
    open(parent, question);
    owner_ = owner;
    connect_signal<"response", Member>(dialog_, owner);
    gtk_widget_show(dialog_);
    return true;
  }

  // Destroys the question if one is shown; returns whether one was.
  bool close();

 private:
  void open(GtkWindow* parent, const QuestionText& question);

  GtkWidget* dialog_ = nullptr;  // owned by GTK's toplevel list while shown
  gpointer owner_ = nullptr;
};

}  // namespace kavru::gtk
