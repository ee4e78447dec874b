/*
 * Calls that the core makes on windows and printers become entries in public vectors, which a test
 * reads back in the order they were made. Prints, sends and status questions keep their callback,
 * so they stay unsettled until the test calls it. The set of open labels decides only whether a
 * web view exists and whether a script is recorded; zooming, dragging and printing are recorded
 * for a label that was not opened too.
 */
#include "tests/support/in_memory_host.h"

#include <sstream>

namespace kavru::test_support {

void InMemoryHost::close(std::string_view label) {
  // Looked up first because the transparent comparator lets find() take a string_view; a label
  // that is not open is ignored.
  if (auto found = open_.find(label); found != open_.end()) open_.erase(found);
}

bool InMemoryHost::has_webview(std::string_view label) const { return open_.contains(label); }

std::string InMemoryHost::document_address(std::string_view label) const {
  auto found = documents.find(label);
  return found == documents.end() ? std::string() : found->second;
}

void InMemoryHost::run_script(std::string_view label, std::string script) {
  if (has_webview(label)) scripts.push_back({std::string(label), std::move(script)});
}

void InMemoryHost::set_zoom(std::string_view label, double level) {
  std::ostringstream call;
  // A stream writes 1.5 as "1.5", where std::to_string would give "1.500000".
  call << "zoom " << label << " " << level;
  calls.push_back(call.str());
}

DragStart InMemoryHost::start_dragging(std::string_view label) {
  // Without a pointer the drag is refused and leaves no entry in `calls`.
  if (!has_pointer) return DragStart::no_pointer;
  calls.push_back("drag " + std::string(label));
  return DragStart::started;
}

void InMemoryHost::toggle_maximize(std::string_view label) {
  calls.push_back("maximize " + std::string(label));
}

void InMemoryHost::print(std::string label, std::function<void(PrintEnd)> done) {
  prints.push_back({std::move(label), std::move(done)});
}

namespace {

std::string kind_word(const printing::PrinterAddress& printer) {
  switch (printer.kind) {
    case printing::PrinterAddress::Kind::cups_queue:
      return "cups ";
    case printing::PrinterAddress::Kind::socket:
      return "socket ";
    case printing::PrinterAddress::Kind::device:
      return "device ";
  }
  return "";
}

}  // namespace

void InMemoryHost::print_page(std::string_view webview_label, printing::PageCopy copy,
                              const printing::PrinterTarget& printer, Done done) {
  // Starts with the printer's name, while the other sends start with the word for the kind of its
  // address.
  sends.push_back({printer.name + " " + std::string(webview_label) + " " +
                       printing::describe(printer.address) + " " + std::to_string(printer.width_mm),
                   copy.base + " " + copy.html, std::move(done)});
}

void InMemoryHost::send_bytes(const printing::PrinterTarget& printer, std::string bytes,
                              Done done) {
  sends.push_back({kind_word(printer.address) + printing::describe(printer.address),
                   std::move(bytes), std::move(done)});
}

void InMemoryHost::open_drawer(const printing::PrinterTarget& printer, printing::DrawerPin pin,
                               Done done) {
  sends.push_back({kind_word(printer.address) + printing::describe(printer.address),
                   pin == printing::DrawerPin::pin2 ? "drawer pin 2" : "drawer pin 5",
                   std::move(done)});
}

void InMemoryHost::status(const printing::PrinterTarget& printer, StatusDone done) {
  statuses.push_back(
      {kind_word(printer.address) + printing::describe(printer.address), std::move(done)});
}

void InMemoryHost::finish_print(PrintEnd end) {
  PendingPrint print = std::move(prints.front());
  // Removed before the callback runs, so a print started from within it joins the queue behind
  // those still waiting. The queue must not be empty.
  prints.erase(prints.begin());
  print.done(end);
}

}  // namespace kavru::test_support
