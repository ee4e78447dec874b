#pragma once
// What the portable shell asks of a platform's windows. A platform folder
// (shell/gtk/) implements this once; the command groups, the bridge
// transports and the window events in the core reach windows only through it,
// so the same core runs against any toolkit, or against none in the tests.
#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "printing/escpos.h"
#include "printing/printer_address.h"
#include "printing/printer_status.h"

namespace kavru {

enum class DragStart { started, no_pointer };
enum class PrintEnd { closed, webview_gone, failed };

// A document as the page had it when it asked to print: its HTML and the
// address its relative URLs resolve against.
struct PageCopy {
  std::string html;
  std::string base;
};

class WindowHost {
 public:
  virtual ~WindowHost() = default;

  // Whether a window whose web view carries `label` is open.
  virtual bool has_webview(std::string_view label) const = 0;

  // Runs `script` in the main frame of the web view `label` (held back until
  // its first page commits); nothing happens once the view is gone.
  virtual void run_script(std::string_view label, std::string script) = 0;

  // The calls below are made only while `has_webview(label)` holds.
  virtual void set_zoom(std::string_view label, double level) = 0;
  // Moves the window with the pointer, as a press on its title bar would.
  virtual DragStart start_dragging(std::string_view label) = 0;
  // Maximises the window, or restores it when it is maximised; a window that
  // cannot be resized stays as it is.
  virtual void toggle_maximize(std::string_view label) = 0;
  // Shows the print dialog of the web view from the event loop, not from
  // inside this call (the dialog runs a loop of its own), and calls `done`
  // once, when it has closed, the view went first, or the dialog failed.
  virtual void print(std::string label, std::function<void(PrintEnd)> done) = 0;
  // Prints `copy`, a document of the web view `label`'s page, with no
  // dialog, to the receipt printer on one strip as wide as the roll: laid out
  // again off screen at the roll's width with the page's print rules and
  // the page's website data, then through the queue's driver, or as ESC/POS
  // raster for a printer without one. The page may have moved on meanwhile:
  // the copy is what was asked for. `done` is called once, from the event
  // loop: with nothing once the job reached the printer (or its print
  // server), else with the reason the page is told. Jobs leave for the
  // printer in the order asked.
  virtual void print_receipt(std::string label, PageCopy copy, printing::PrinterAddress printer,
                             int width_mm, std::function<void(Result<void>)> done) = 0;

  // Not tied to a window: sends `bytes` as they are to the receipt printer,
  // as a raw job of its CUPS queue, over its socket or to its device, off
  // the main thread, after the prints and sends asked for before it. `done`
  // is called once, from the event loop, as above. Nothing is resent.
  virtual void send_to_printer(printing::PrinterAddress printer, std::string bytes,
                               std::function<void(Result<void>)> done) = 0;

  // Not tied to a window either: opens the cash drawer on `pin`, in turn
  // with the jobs, whatever the paper (a print is refused by a printer out
  // of paper or with its cover open; the drawer still opens: the bytes are
  // printing::bytes_for's). `done` as above.
  virtual void open_drawer(printing::PrinterAddress printer, printing::DrawerPin pin,
                           std::function<void(Result<void>)> done) = 0;

  // The receipt printer's state, as it or its print server reports it, in
  // turn with the jobs. A printer that does not answer is unknown, not an
  // error; the error says why the printer could not be asked at all.
  virtual void printer_status(printing::PrinterAddress printer,
                              std::function<void(Result<printing::PrinterStatus>)> done) = 0;
};

}  // namespace kavru
