#pragma once
// A WindowHost and a printing port with no display and no printer: windows
// are labels, and everything the core asks of them is written down for the
// test to read.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/window_host.h"
#include "printing/printer_port.h"

namespace kavru::test_support {

class InMemoryHost final : public WindowHost, public printing::PrinterPort {
 public:
  struct Script {
    std::string label;
    std::string source;
  };
  struct PendingPrint {
    std::string label;
    std::function<void(PrintEnd)> done;
  };
  // A silent print or bytes for the printer, settled by the test.
  struct PendingSend {
    std::string what;  // "receipt main queue 80", or "cups queue" / "socket host:port"
    std::string bytes;
    std::function<void(Result<void>)> done;
  };

  void open(std::string label) { open_.insert(std::move(label)); }
  void close(std::string_view label);

  bool has_webview(std::string_view label) const override;
  // The address in `documents` under `label`, or "".
  std::string document_address(std::string_view label) const override;
  void run_script(std::string_view label, std::string script) override;
  void set_zoom(std::string_view label, double level) override;
  DragStart start_dragging(std::string_view label) override;
  void toggle_maximize(std::string_view label) override;
  void print(std::string label, std::function<void(PrintEnd)> done) override;
  // The printers' port. A page is recorded as a send "receipt <label>
  // <printer's address> <width>" whose bytes are the copy's base, a space,
  // its HTML ("kitchen ..." for the printer named kitchen).
  void print_page(std::string_view webview_label, printing::PageCopy copy,
                  const printing::PrinterTarget& printer, Done done) override;
  void send_bytes(const printing::PrinterTarget& printer, std::string bytes, Done done) override;
  // Recorded as a send whose bytes are "drawer pin 2" or "drawer pin 5".
  void open_drawer(const printing::PrinterTarget& printer, printing::DrawerPin pin,
                   Done done) override;
  void status(const printing::PrinterTarget& printer, StatusDone done) override;

  // Finishes the oldest print as the platform's event loop would.
  void finish_print(PrintEnd end);

  std::vector<Script> scripts;
  std::vector<std::string> calls;  // "zoom main 1.5", "drag main", "maximize main"
  std::vector<PendingPrint> prints;
  std::vector<PendingSend> sends;
  // Status questions, answered by the test: "cups receipts", "socket host:port".
  struct PendingStatus {
    std::string what;
    std::function<void(Result<printing::PrinterStatus>)> done;
  };
  std::vector<PendingStatus> statuses;
  bool has_pointer = true;
  // The document each web view shows, by label, as the test sets it.
  std::map<std::string, std::string, std::less<>> documents;

 private:
  std::set<std::string, std::less<>> open_;
};

}  // namespace kavru::test_support
