#pragma once
// Every job for the receipt printer, one at a time and in the order the page
// asked: pages printed, raw bytes, the drawer's pulse and status questions.
// A page's receipt is the copy its print() made of the document; it is laid
// out and rendered at once, off screen, and waits for its turn at the
// printer as a finished document.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "printing/escpos.h"
#include "printing/print_queue.h"
#include "printing/printer_port.h"
#include "printing/printer_address.h"
#include "printing/printer_status.h"
#include "shell/gtk/printing/direct_printer.h"
#include "shell/gtk/printing/print_view.h"
#include "shell/gtk/printing/receipt_render.h"

namespace kavru::gtk {

class ReceiptSpooler final : public printing::PrinterPort {
 public:
  // `find_view` finds the web view of a label, which prints are laid out
  // beside.
  explicit ReceiptSpooler(std::function<WebKitWebView*(std::string_view)> find_view);
  ~ReceiptSpooler() override;
  ReceiptSpooler(const ReceiptSpooler&) = delete;
  ReceiptSpooler& operator=(const ReceiptSpooler&) = delete;

  // Prints `copy` at the printer's width: through the driver of a CUPS queue
  // that has one, as a ZPL label for a label printer, else as ESC/POS
  // raster. It is laid out in a view related to the web view
  // `webview_label` (its web process and website data); with no such view
  // the print fails.
  void print_page(std::string_view webview_label, printing::PageCopy copy,
                  const printing::PrinterTarget& printer, Done done) override;
  void send_bytes(const printing::PrinterTarget& printer, std::string bytes, Done done) override;
  // Opens the cash drawer on `pin`, whatever the paper: ESC p in turn with
  // the printing, or the real-time pulse for a printer stopped by its paper
  // or its cover (printing::bytes_for).
  void open_drawer(const printing::PrinterTarget& printer, printing::DrawerPin pin,
                   Done done) override;
  // Asks the printer's state; a label printer's is never asked over its
  // line (it would print the question).
  void status(const printing::PrinterTarget& printer, StatusDone done) override;

 private:
  struct Printer;
  struct PageJob;
  Printer& printer(const printing::PrinterTarget& target);
  void render(std::shared_ptr<PageJob> job, printing::PrintQueue::Finish finish);
  void send_page(std::shared_ptr<PageJob> job, printing::PrintQueue::Finish finish);
  static void send(Printer& line, std::function<Result<DirectSend>(StatusCheck)> work,
                   std::function<void(Result<void>)> done, printing::PrintQueue::Finish finish);

  std::function<WebKitWebView*(std::string_view)> find_view_;
  std::map<std::string, std::unique_ptr<Printer>> printers_;
  // Renders run one at a time: the engine prints one document of a view at
  // once.
  printing::PrintQueue renders_;
  // Made at the first print, from the page's view, and kept: a view related
  // to it costs no web process of its own.
  std::unique_ptr<PrintView> print_view_;
  // Work still out on a worker finds the spooler gone through this.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kavru::gtk
