/*
 * Builds a modal GTK message dialog from a question's text and buttons, and tears it down so that
 * its owner hears nothing of it.
 */
#include "shell/gtk/features/shown_question.h"

#include <utility>

namespace kavru::gtk {

void ShownQuestion::open(GtkWindow* parent, const QuestionText& question) {
  // The text goes through "%s" so a percent sign in it is not read as a format.
  dialog_ = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      question.type, GTK_BUTTONS_NONE, "%s", question.text);
  gtk_window_set_title(GTK_WINDOW(dialog_), question.text);
  for (const QuestionButton& button : question.buttons) {
    gtk_dialog_add_button(GTK_DIALOG(dialog_), button.label, button.response);
  }
  gtk_dialog_set_default_response(GTK_DIALOG(dialog_), question.default_response);
  g_object_add_weak_pointer(G_OBJECT(dialog_), reinterpret_cast<gpointer*>(&dialog_));
}

bool ShownQuestion::close() {
  if (!dialog_) return false;
  GtkWidget* dialog = std::exchange(dialog_, nullptr);
  // Removed while the dialog still exists, since `dialog_` may be reused or freed afterwards.
  g_object_remove_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&dialog_));
  g_signal_handlers_disconnect_by_data(dialog, std::exchange(owner_, nullptr));
  gtk_widget_destroy(dialog);
  return true;
}

}  // namespace kavru::gtk
