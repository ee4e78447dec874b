#pragma once
// The print server through libcups, blocking: call from a worker thread.
// The server is libcups's own choice (CUPS_SERVER, client.conf, the local
// one), as for every other program of the till.
#include <string>
#include <string_view>

#include "common/result.h"
#include "printing/printer_job.h"
#include "printing/printer_status.h"

namespace kavru::gtk::cups {

struct QueueInfo {
  // A queue without a driver passes what it is given to the printer as it
  // is, so a receipt for it is ESC/POS raster, not a document.
  enum class Driver { none, document };
  Driver driver = Driver::document;
  printing::PrinterStatus status;
};

// The queue's driver and state; an error naming the queue when it is
// missing, stopped or refusing jobs, or the server cannot be reached.
Result<QueueInfo> queue_info(const std::string& queue);

// The formats a job is sent in.
enum class Format { raw, pdf };

// Submits what printing::bytes_for gives for `printed` in the state the server
// reports for the printer as one job of `queue`, after checking the queue
// as queue_info does: no print goes to a printer the server reports out of
// paper or with its cover open (the error is that reason), while the
// drawer's pulse still does, in the real-time form. The job's id once the
// server has accepted the whole document; a job it did not take whole is
// cancelled.
Result<int> submit_job(const std::string& queue, const printing::PrinterJob& printed,
                       Format format);

// Submits `document` as a print job, as above.
Result<int> submit_job(const std::string& queue, std::string_view document, Format format);

}  // namespace kavru::gtk::cups
