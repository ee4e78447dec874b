#include "shell/gtk/printing/receipt_spooler.h"

#include <utility>

#include "printing/escpos_raster.h"
#include "printing/halftone.h"
#include "printing/receipt_paper.h"
#include "printing/zpl.h"
#include "shell/gtk/glib/worker_task.h"
#include "shell/gtk/printing/cups_client.h"
#include "shell/gtk/printing/device_printer.h"
#include "shell/gtk/printing/pdf_raster.h"
#include "shell/gtk/printing/socket_printer.h"

namespace kavru::gtk {

namespace {

using printing::PrinterAddress;

// White paper kept below the last printed row, so that the cut does not
// graze it.
constexpr int kBottomMarginRows = 16;

// Label printers print 8 dots a millimetre (203 dpi) across the whole label.
constexpr int kLabelDotsPerMm = 8;

// What a printer is sent a page as.
enum class PageForm { document, raster, label };

// The bytes of a page rendered as PDF, `dots` wide: ESC/POS raster, fed
// and cut, or one ZPL label.
Result<std::string> bytes_of(std::string_view pdf, int dots, PageForm form) {
  auto gray = render_pdf(pdf, dots);
  if (!gray) return gray.error();
  auto bits = printing::trim_bottom(printing::halftone(*gray), kBottomMarginRows);
  if (form == PageForm::label) return printing::zpl_label(bits);
  return printing::raster_receipt(bits, printing::Cut::partial);
}

// The dots across the printer's head for a page, and the width it is laid
// out on to be drawn dot for dot.
int page_dots(PageForm form, int width_mm) {
  return form == PageForm::label ? width_mm * kLabelDotsPerMm : printing::roll_dots(width_mm);
}
double layout_width_mm(PageForm form, int width_mm) {
  switch (form) {
    case PageForm::document:
      return width_mm;  // the driver's margins are its own
    case PageForm::label:
      return width_mm;
    case PageForm::raster:
      break;
  }
  return printing::print_width_mm(width_mm);
}

// Sends `job` to a printer reached without a print server, or as a raw job
// of a CUPS queue, in the form its state takes. On a worker.
Result<DirectSend> send_job(const PrinterAddress& printer, const printing::PrinterJob& job,
                            StatusCheck check) {
  switch (printer.kind) {
    case PrinterAddress::Kind::cups_queue: {
      auto submitted = cups::submit_job(printer.queue, job, cups::Format::raw);
      if (!submitted) return submitted.error();
      return DirectSend{};
    }
    case PrinterAddress::Kind::socket:
      return send_over_socket(printer.host, printer.port, job, check);
    case PrinterAddress::Kind::device:
      return send_to_device(printer.path, job, check);
  }
  return Error{"internal error"};
}

// Sends `bytes` as they are, as send_job does a print.
Result<DirectSend> send_raw(const PrinterAddress& printer, std::string_view bytes,
                            StatusCheck check) {
  return send_job(printer, printing::print_job(bytes), check);
}

}  // namespace

// One printer's line of jobs and what has been learnt of it.
struct ReceiptSpooler::Printer {
  PrinterAddress address;
  printing::PrinterLanguage language = printing::PrinterLanguage::escpos;
  printing::PrintQueue queue;
  // Whether a CUPS queue has a driver; asked once. Its state is not kept:
  // every job asks the printer again (a printer slow to answer once, or
  // out of paper a minute ago, may have changed since).
  std::optional<cups::QueueInfo::Driver> driver;
};

struct ReceiptSpooler::PageJob {
  Printer* printer;
  printing::PageCopy copy;
  PrintedView page_view;
  int width_mm;
  std::function<void(Result<void>)> done;
  PageForm form = PageForm::raster;
  std::optional<Result<std::string>> rendered;
  // Set when the printer's turn comes before the render has finished.
  std::function<void()> at_rendered;
};

ReceiptSpooler::ReceiptSpooler(std::function<WebKitWebView*(std::string_view)> find_view)
    : find_view_(std::move(find_view)) {}

ReceiptSpooler::~ReceiptSpooler() { *alive_ = false; }

// One line of jobs per printer, whichever roles name it: a device takes one
// job at a time.
ReceiptSpooler::Printer& ReceiptSpooler::printer(const printing::PrinterTarget& target) {
  const PrinterAddress& address = target.address;
  std::string key =
      std::to_string(static_cast<int>(address.kind)) + " " + printing::describe(address);
  auto& found = printers_[key];
  if (!found) {
    found = std::make_unique<Printer>();
    found->address = address;
    found->language = target.language;
  }
  return *found;
}

void ReceiptSpooler::print_page(std::string_view webview_label, printing::PageCopy copy,
                                const printing::PrinterTarget& target, Done done) {
  auto job = std::make_shared<PageJob>();
  job->printer = &printer(target);
  job->copy = std::move(copy);
  job->page_view = [find = find_view_, label = std::string(webview_label)] { return find(label); };
  job->width_mm = target.width_mm;
  job->done = std::move(done);
  // The place at the printer is taken now, so that the receipt keeps its
  // order among the other jobs while it is rendered.
  auto placed = job->printer->queue.enqueue(
      [this, job](printing::PrintQueue::Finish finish) { send_page(job, std::move(finish)); });
  if (!placed) return job->done(placed.error());
  auto rendered = renders_.enqueue(
      [this, job](printing::PrintQueue::Finish finish) { render(job, std::move(finish)); });
  if (!rendered) {
    job->rendered = Result<std::string>(rendered.error());
    if (auto next = std::exchange(job->at_rendered, nullptr)) next();
  }
}

void ReceiptSpooler::render(std::shared_ptr<PageJob> job, printing::PrintQueue::Finish finish) {
  auto settle = [job, finish](Result<std::string> outcome) {
    job->copy = {};
    job->rendered = std::move(outcome);
    finish();
    if (auto next = std::exchange(job->at_rendered, nullptr)) next();
  };
  auto start = [this, job, settle] {
    if (!print_view_) {
      WebKitWebView* page = job->page_view();
      if (!page) return settle(Error{"window not found"});
      print_view_ = std::make_unique<PrintView>(page);
    }
    const double width = layout_width_mm(job->form, job->width_mm);
    PrintView* view = print_view_.get();
    const std::uint64_t document = view->document() + 1;
    view->load(std::move(job->copy), static_cast<int>(printing::print_layout_width_px(width)),
               [view, document, width, settle](Result<void> loaded) {
                 if (!loaded) return settle(loaded.error());
                 PrintedView laid_out = [view, document]() -> WebKitWebView* {
                   return view->document() == document ? view->web_view() : nullptr;
                 };
                 render_receipt(std::move(laid_out), width, settle);
               });
  };
  const PrinterAddress& address = job->printer->address;
  if (job->printer->language == printing::PrinterLanguage::zpl) {
    job->form = PageForm::label;
    return start();
  }
  if (address.kind != PrinterAddress::Kind::cups_queue) {
    job->form = PageForm::raster;
    return start();
  }
  if (job->printer->driver) {
    job->form = *job->printer->driver == cups::QueueInfo::Driver::none ? PageForm::raster
                                                                       : PageForm::document;
    return start();
  }
  std::weak_ptr<bool> alive = alive_;
  run_on_worker([queue = address.queue] { return cups::queue_info(queue); },
                [job, start, settle, alive](Result<cups::QueueInfo> info) {
                  if (alive.expired()) return;
                  if (!info) return settle(info.error());
                  job->printer->driver = info->driver;
                  job->form = info->driver == cups::QueueInfo::Driver::none ? PageForm::raster
                                                                            : PageForm::document;
                  start();
                });
}

void ReceiptSpooler::send_page(std::shared_ptr<PageJob> job, printing::PrintQueue::Finish finish) {
  if (!job->rendered) {
    job->at_rendered = [this, job, finish] { send_page(job, finish); };
    return;
  }
  if (!*job->rendered) {
    job->done(job->rendered->error());
    return finish();
  }
  std::string pdf = std::move(**job->rendered);
  job->rendered.reset();
  send(
      *job->printer,
      [address = job->printer->address, form = job->form, width_mm = job->width_mm,
       pdf = std::move(pdf)](StatusCheck check) -> Result<DirectSend> {
        if (form == PageForm::document) {
          auto sent = cups::submit_job(address.queue, pdf, cups::Format::pdf);
          if (!sent) return sent.error();
          return DirectSend{};
        }
        auto bytes = bytes_of(pdf, page_dots(form, width_mm), form);
        if (!bytes) return bytes.error();
        return send_raw(address, *bytes, check);
      },
      job->done, std::move(finish));
}

void ReceiptSpooler::send_bytes(const printing::PrinterTarget& target, std::string bytes,
                                Done done) {
  Printer& line = printer(target);
  auto placed = line.queue.enqueue(
      [this, &line, bytes = std::move(bytes), done](printing::PrintQueue::Finish finish) {
        send(
            line,
            [address = line.address, bytes](StatusCheck check) {
              return send_raw(address, bytes, check);
            },
            done, std::move(finish));
      });
  if (!placed) done(placed.error());
}

void ReceiptSpooler::open_drawer(const printing::PrinterTarget& target, printing::DrawerPin pin,
                                 Done done) {
  Printer& line = printer(target);
  auto placed = line.queue.enqueue([&line, pin, done](printing::PrintQueue::Finish finish) {
    send(
        line,
        [address = line.address, pin](StatusCheck check) {
          return send_job(address, printing::drawer_job(pin), check);
        },
        done, std::move(finish));
  });
  if (!placed) done(placed.error());
}

// On a worker: `work`, asking the printer's state first. Nothing of the
// answer is kept: a printer that did not answer in time for one job may
// well answer the next, and a job sent without asking would not see the
// paper run out.
// A label printer is never asked: it would print the question as text.
void ReceiptSpooler::send(Printer& line, std::function<Result<DirectSend>(StatusCheck)> work,
                          std::function<void(Result<void>)> done,
                          printing::PrintQueue::Finish finish) {
  const StatusCheck check =
      line.language == printing::PrinterLanguage::zpl ? StatusCheck::skip : StatusCheck::ask;
  run_on_worker([work = std::move(work), check] { return work(check); },
                [done = std::move(done), finish = std::move(finish)](Result<DirectSend> sent) {
                  done(sent ? Result<void>() : Result<void>(sent.error()));
                  finish();
                });
}

void ReceiptSpooler::status(const printing::PrinterTarget& target, StatusDone done) {
  Printer& line = printer(target);
  if (line.language == printing::PrinterLanguage::zpl &&
      line.address.kind != PrinterAddress::Kind::cups_queue) {
    return done(printing::PrinterStatus{});
  }
  auto shared_done =
      std::make_shared<std::function<void(Result<printing::PrinterStatus>)>>(std::move(done));
  auto placed = line.queue.enqueue([&line, shared_done](printing::PrintQueue::Finish finish) {
    run_on_worker(
        [address = line.address]() -> Result<printing::PrinterStatus> {
          if (address.kind == PrinterAddress::Kind::cups_queue) {
            auto info = cups::queue_info(address.queue);
            if (!info) return info.error();
            return info->status;
          }
          auto asked = send_raw(address, {}, StatusCheck::only);
          if (!asked) return asked.error();
          return asked->status;
        },
        [shared_done, finish](Result<printing::PrinterStatus> status) {
          (*shared_done)(std::move(status));
          finish();
        });
  });
  if (!placed) (*shared_done)(placed.error());
}

}  // namespace kavru::gtk
