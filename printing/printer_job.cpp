/*
 * Builds print and drawer jobs, and picks a job's bytes by the printer's state when they are sent.
 */
#include "printing/printer_job.h"

namespace kavru::printing {

PrinterJob print_job(std::string_view bytes) {
  return PrinterJob{PrinterJob::Kind::print, bytes, DrawerPin::pin2};
}

PrinterJob drawer_job(DrawerPin pin) { return PrinterJob{PrinterJob::Kind::drawer, {}, pin}; }

Result<std::string> bytes_for(const PrinterJob& job, const PrinterStatus& status) {
  const auto refused = refusal(status);
  if (job.kind == PrinterJob::Kind::drawer) {
    return refused ? realtime_drawer_pulse(job.pin) : drawer_pulse(job.pin);
  }
  // Checked after the drawer's branch, so a refusal stops prints only.
  if (refused) return Error{*refused};
  return std::string(job.bytes);
}

}  // namespace kavru::printing
