/*
 * Hands receipts to a CUPS print queue and reports a queue's state, with failures returned as
 * error texts. Each public call opens its own connection, which closes on every return path.
 * Submitting first reads the queue's state on that connection, lets the printing code choose the
 * bytes for that state, and only then creates a job and streams the document into it. A queue that
 * is missing, stopped or refusing jobs therefore fails before any job exists.
 */
#include "shell/gtk/printing/cups_client.h"

#include <cups/cups.h>

#include <memory>
#include <vector>

namespace kavru::gtk::cups {

namespace {

// A server that does not answer in this time is down, as far as a till
// waiting to hand over a receipt is concerned.
constexpr int kConnectMilliseconds = 5000;
// Limits each wait on the open connection, not the submission as a whole, which makes several
// requests.
constexpr double kRequestSeconds = 10.0;
// What CUPS calls a queue made with the raw model: no filter, no driver.
constexpr std::string_view kRawModel = "Local Raw Printer";

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDelete>;

// CUPS keeps only the latest error, so this must be read before another CUPS call replaces it.
std::string last_error() { return cupsLastErrorString() ? cupsLastErrorString() : "unknown error"; }

// Every successful-ok status: among them "some attributes were ignored or
// substituted", with which a server accepts a job it still prints.
bool succeeded(ipp_status_t status) { return status < IPP_STATUS_REDIRECTION_OTHER_SITE; }

Result<Connection> connect() {
  // AF_UNSPEC allows IPv4 and IPv6. The 1 asks for a blocking connection, so the calls below wait
  // for their answers.
  Connection http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                               kConnectMilliseconds, nullptr));
  if (!http) return Error{"the print server cannot be reached (" + last_error() + ")"};
  // No callback: a request that stalls this long fails.
  httpSetTimeout(http.get(), kRequestSeconds, nullptr, nullptr);
  return http;
}

std::string queue_uri(const std::string& queue) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", queue.c_str());
  return uri;
}

// Gives queue details only for a queue that can take a job now; a missing, stopped or refusing
// queue comes back as an error, even to a caller that only wants its state.
Result<QueueInfo> read_queue(http_t* http, const std::string& queue) {
  static const char* const kAttributes[] = {"printer-state", "printer-is-accepting-jobs",
                                            "printer-state-message", "printer-state-reasons",
                                            "printer-make-and-model"};
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
               queue_uri(queue).c_str());
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                std::size(kAttributes), nullptr, kAttributes);
  // cupsDoRequest frees the request itself, so only the response needs an owner here.
  IppPtr response(cupsDoRequest(http, request, "/"));
  // Tested before the general failure, which would also catch this status but give a vaguer
  // message.
  if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
    return Error{"the print queue " + queue + " does not exist"};
  }
  if (!response || !succeeded(cupsLastError())) {
    return Error{"the print server did not answer for the queue " + queue + " (" + last_error() +
                 ")"};
  }
  ipp_attribute_t* state = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM);
  // 0 is no valid printer state. A response without the attribute thus passes the stopped check,
  // and status_from_cups receives the 0.
  const int state_value = state ? ippGetInteger(state, 0) : 0;
  if (state_value == IPP_PSTATE_STOPPED) {
    ipp_attribute_t* message =
        ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT);
    const char* why = message ? ippGetString(message, 0, nullptr) : nullptr;
    return Error{"the print queue " + queue + " is stopped" +
                 (why && *why ? std::string(" (") + why + ")" : std::string())};
  }
  ipp_attribute_t* accepting =
      ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
  // A server that leaves the attribute out is taken to be accepting jobs.
  if (accepting && !ippGetBoolean(accepting, 0)) {
    return Error{"the print queue " + queue + " is not accepting jobs"};
  }
  std::vector<std::string> reasons;
  if (ipp_attribute_t* found =
          ippFindAttribute(response.get(), "printer-state-reasons", IPP_TAG_KEYWORD)) {
    for (int i = 0; i < ippGetCount(found); ++i) {
      if (const char* reason = ippGetString(found, i, nullptr)) reasons.emplace_back(reason);
    }
  }
  QueueInfo info;
  info.status = printing::status_from_cups(state_value, reasons);
  ipp_attribute_t* model = ippFindAttribute(response.get(), "printer-make-and-model", IPP_TAG_TEXT);
  const char* model_text = model ? ippGetString(model, 0, nullptr) : nullptr;
  // Only an exact match marks the queue as driverless; a missing or different model leaves the
  // default of QueueInfo.
  if (model_text && model_text == kRawModel) info.driver = QueueInfo::Driver::none;
  return info;
}

}  // namespace

Result<QueueInfo> queue_info(const std::string& queue) {
  auto http = connect();
  if (!http) return http.error();
  return read_queue(http->get(), queue);
}

Result<int> submit_job(const std::string& queue, std::string_view document, Format format) {
  return submit_job(queue, printing::print_job(document), format);
}

// The returned number means that the server accepted the document, not that it has been printed.
Result<int> submit_job(const std::string& queue, const printing::PrinterJob& printed,
                       Format format) {
  auto http = connect();
  if (!http) return http.error();
  auto usable = read_queue(http->get(), queue);
  if (!usable) return usable.error();
  // Done before the job is created, so an error here leaves nothing on the queue to cancel.
  auto bytes = printing::bytes_for(printed, usable->status);
  if (!bytes) return bytes.error();
  // Only a view: `bytes` must stay alive until the document has been written.
  const std::string_view document = *bytes;
  int job = cupsCreateJob(http->get(), queue.c_str(), "Kavru POS receipt", 0, nullptr);
  if (job == 0) return Error{"the print queue " + queue + " took no job (" + last_error() + ")"};
  // CUPS passes raw data to the printer unfiltered, while a PDF goes through the queue's filters.
  const char* mime = format == Format::raw ? CUPS_FORMAT_RAW : CUPS_FORMAT_PDF;
  // The final 1 marks this as the job's last document, so the job need not wait for more. If
  // starting fails, the write is skipped.
  bool sent =
      cupsStartDocument(http->get(), queue.c_str(), job, "receipt", mime, 1) ==
          HTTP_STATUS_CONTINUE &&
      cupsWriteRequestData(http->get(), document.data(), document.size()) == HTTP_STATUS_CONTINUE;
  // Finished even when writing failed, so that the server's answer says why.
  ipp_status_t finished = cupsFinishDocument(http->get(), queue.c_str());
  // Both must hold: a write cut short is a failure even if the server then finishes with a success
  // status.
  if (!sent || !succeeded(finished)) {
    // Taken before the cancel below, whose own result would overwrite the reason.
    std::string why = last_error();
    // A job left without its document would hold the queue up; it is
    // cancelled, never sent again.
    cupsCancelJob2(http->get(), queue.c_str(), job, 0);
    return Error{"the print queue " + queue + " did not take the job (" + why + ")"};
  }
  return job;
}

}  // namespace kavru::gtk::cups
