#include "shell/gtk/menu.h"

namespace kavru::gtk {

GtkWidget* build_menu_bar(const AppContext& /*context*/, GtkWindow* /*window*/,
                          GtkAccelGroup* /*accelerators*/) {
  // TODO(shell): the standard menu.
  return gtk_menu_bar_new();
}

}  // namespace kavru::gtk
