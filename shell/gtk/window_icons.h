#pragma once
// The window icons of the application context.
#include <gtk/gtk.h>

#include "shell/app_context.h"

namespace kavru::gtk {

// Gives the window every size of the program's icon.
void set_window_icons(GtkWindow* window, const AppContext& context);

}  // namespace kavru::gtk
