#pragma once
// The printers of the counter as the command groups reach them: a port of
// the core, which a platform implements (shell/gtk/printing/) and the tests
// fake. Every job for one printer leaves in the order asked; printers do not
// wait for one another.
#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "printing/escpos.h"
#include "printing/printer_address.h"
#include "printing/printer_status.h"

namespace kavru::printing {

// What a printer is sent: ESC/POS raster and status queries (receipt and
// kitchen printers), ZPL labels and no status queries (label printers would
// print a query as text), or the document for a CUPS queue whose driver
// does the rest.
enum class PrinterLanguage { escpos, zpl, driver };
std::string_view to_string(PrinterLanguage language);

// One printer of the shop, by the role pages name it by.
struct PrinterTarget {
  std::string name;  // "receipt", "kitchen", "label"
  PrinterAddress address;
  PrinterLanguage language = PrinterLanguage::escpos;
  int width_mm = 80;  // of its roll or its labels
};

// A document as the page had it when it asked to print: its HTML and the
// address its relative URLs resolve against.
struct PageCopy {
  std::string html;
  std::string base;
};

class PrinterPort {
 public:
  using Done = std::function<void(Result<void>)>;
  using StatusDone = std::function<void(Result<PrinterStatus>)>;
  virtual ~PrinterPort() = default;

  // Lays `copy` out off screen at the printer's width, beside the web view
  // `webview_label` (its web process and website data, so that its images
  // and cookies come along), and prints it on one strip: ESC/POS raster, a
  // ZPL label, or the document for a queue's driver. `done` once, from the
  // event loop: with nothing once the job reached the printer (or its print
  // server), else with the reason the page is told.
  virtual void print_page(std::string_view webview_label, PageCopy copy,
                          const PrinterTarget& printer, Done done) = 0;
  // Sends `bytes` as they are. Nothing is resent.
  virtual void send_bytes(const PrinterTarget& printer, std::string bytes, Done done) = 0;
  // The cash drawer's pulse, in the form the printer's state calls for.
  virtual void open_drawer(const PrinterTarget& printer, DrawerPin pin, Done done) = 0;
  // The printer's state, as it or its print server reports it. A printer
  // that does not answer (or is never asked: a label printer) is unknown,
  // not an error; the error says why it could not be asked at all.
  virtual void status(const PrinterTarget& printer, StatusDone done) = 0;
};

}  // namespace kavru::printing
