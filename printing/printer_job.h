#pragma once
// What one job hands a printer reached as itself (its socket, its device or
// a raw job of its queue), decided once the printer has said how it is. A
// print is held back from a printer out of paper or with its cover open;
// the cash drawer opens all the same, since the cashier must still give
// change mid-sale, so its pulse goes in the form such a printer still obeys.
#include <string>
#include <string_view>

#include "common/result.h"
#include "printing/escpos.h"
#include "printing/printer_status.h"

namespace kavru::printing {

struct PrinterJob {
  enum class Kind { print, drawer };
  Kind kind = Kind::print;
  // A print's bytes, sent as they are; borrowed for the call that sends them.
  std::string_view bytes;
  // The drawer's pin.
  DrawerPin pin = DrawerPin::pin2;
};

PrinterJob print_job(std::string_view bytes);
PrinterJob drawer_job(DrawerPin pin);

// The bytes to send to a printer in `status`. A print: its bytes, or the
// refusal() of a printer out of paper or with its cover open. The drawer:
// ESC p for a printer that prints (or did not say), whose pulse then comes
// in turn after what it was sent before; for one stopped by its paper or its
// cover (an ESC/POS printer is offline then, whatever it answers first),
// the real-time DLE DC4 pulse instead, which it runs at once: ESC p would
// wait in its buffer and fire the drawer long after, when the paper is in.
Result<std::string> bytes_for(const PrinterJob& job, const PrinterStatus& status);

}  // namespace kavru::printing
