#pragma once
#include <gtk/gtk.h>

#include "src/app_context.h"

namespace kavru::gtk {

// The application menu as a menu bar for the main window, with its shortcuts
// in `accelerators`.
GtkWidget* build_menu_bar(const AppContext& context, GtkWindow* window,
                          GtkAccelGroup* accelerators);

}  // namespace kavru::gtk
