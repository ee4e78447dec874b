/*
 * Clears the margins in the caller's own page setup before attaching it to the operation, so a
 * setup kept between prints has them zeroed again each time.
 */
#include "shell/gtk/printing/print_setup.h"

namespace kavru::gtk {

void set_up_print(WebKitPrintOperation* operation, GtkPageSetup* setup,
                  GtkPrintSettings* settings) {
  gtk_page_setup_set_top_margin(setup, 0, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(setup, 0, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(setup, 0, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(setup, 0, GTK_UNIT_MM);
  webkit_print_operation_set_page_setup(operation, setup);
  webkit_print_operation_set_print_settings(operation, settings);
}

}  // namespace kavru::gtk
