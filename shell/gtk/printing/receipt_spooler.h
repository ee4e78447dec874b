#pragma once
// Every job for the receipt printer, one at a time and in the order the page
// asked: pages printed, raw bytes, the drawer's pulse and status questions.
// A page's receipt is rendered at once, while its document is still the one
// shown (navigations wait meanwhile), and waits for its turn at the printer
// as a finished document.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "common/result.h"
#include "printing/print_queue.h"
#include "printing/printer_address.h"
#include "printing/printer_status.h"
#include "shell/gtk/features/navigation_gate.h"
#include "shell/gtk/printing/direct_printer.h"
#include "shell/gtk/printing/receipt_render.h"

namespace kavru::gtk {

class ReceiptSpooler {
 public:
  ReceiptSpooler();
  ~ReceiptSpooler();
  ReceiptSpooler(const ReceiptSpooler&) = delete;
  ReceiptSpooler& operator=(const ReceiptSpooler&) = delete;

  // Prints the document `view` finds, `width_mm` wide: through the driver of
  // a CUPS queue that has one, else as ESC/POS raster. `rendering` is
  // released once the document is rendered. `done` once, from the event
  // loop, as for every call below.
  void print_page(PrintedView view, NavigationGate::Hold rendering,
                  printing::PrinterAddress printer, int width_mm,
                  std::function<void(Result<void>)> done);

  // Sends `bytes` as they are.
  void send_bytes(printing::PrinterAddress printer, std::string bytes,
                  std::function<void(Result<void>)> done);

  // Asks the printer's state.
  void status(printing::PrinterAddress printer,
              std::function<void(Result<printing::PrinterStatus>)> done);

 private:
  struct Printer;
  struct PageJob;
  Printer& printer(const printing::PrinterAddress& address);
  void render(std::shared_ptr<PageJob> job, printing::PrintQueue::Finish finish);
  void send_page(std::shared_ptr<PageJob> job, printing::PrintQueue::Finish finish);
  void send(Printer& line, std::function<Result<DirectSend>(StatusCheck)> work,
            std::function<void(Result<void>)> done, printing::PrintQueue::Finish finish);

  std::map<std::string, std::unique_ptr<Printer>> printers_;
  // Renders run one at a time: the engine prints one document of a view at
  // once.
  printing::PrintQueue renders_;
  // Work still out on a worker finds the spooler gone through this.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kavru::gtk
