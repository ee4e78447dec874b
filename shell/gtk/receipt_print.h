#pragma once
// window.print() in a build with a receipt printer: the page printed with no
// dialog to the receipt queue, on one strip as wide as the roll and as tall
// as the page.
#include <functional>
#include <string>

#include "common/result.h"

namespace kavru::gtk {

class GtkWindowHost;

// Checks the queue (off the main thread), measures the page, prints it, and
// confirms the print server has the job. `done` is called once, from the
// event loop: with nothing when the server has accepted the job, else with
// the reason. A print is never started twice.
void print_receipt(GtkWindowHost& host, std::string label, std::string queue, int width_mm,
                   std::function<void(Result<void>)> done);

}  // namespace kavru::gtk
