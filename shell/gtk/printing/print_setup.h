#pragma once
// What both ways of printing a page share: how the page that asked is found
// again, and the page setup they print with.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

namespace kavru::gtk {

// The web view showing the document to print, or nullptr once that document
// (or its window) is gone.
using PrintedView = std::function<WebKitWebView*()>;

// Gives `operation` `setup` with every margin 0, and `settings`: the page's
// own print rules place everything, so the paper adds no border of its own.
void set_up_print(WebKitPrintOperation* operation, GtkPageSetup* setup, GtkPrintSettings* settings);

}  // namespace kavru::gtk
