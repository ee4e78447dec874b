#pragma once
#include <gtk/gtk.h>

#include "shell/gtk/shell_state.h"

namespace kavru::gtk {

class MainWindow;

// The application menu as a menu bar for `window`, with its shortcuts in
// `accelerators`. Built from the menu recorded in the shell.
GtkWidget* build_menu_bar(ShellState& shell, MainWindow& window, GtkAccelGroup* accelerators);

}  // namespace kavru::gtk
