/*
 * Checks a print queue, hands it a raw job and confirms that a job arrived. Each of the three
 * public functions opens its own connection, which closes when the function returns, so no state
 * is shared between calls. The number from check_queue is the link between them: taken before a
 * print, it is the mark that confirm_new_job later compares with. submit_raw_job repeats the state
 * check itself, so it does not depend on an earlier check_queue.
 */
#include "shell/gtk/cups_client.h"

#include <cups/cups.h>

#include <algorithm>
#include <memory>

namespace kavru::gtk::cups {

namespace {

// A server that does not answer in this time is down, as far as a till
// waiting to hand over a receipt is concerned.
constexpr int kConnectMilliseconds = 5000;
// In seconds, as httpSetTimeout takes it, unlike the connect limit above.
constexpr double kRequestSeconds = 10.0;

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDelete>;

// libcups keeps just the latest error, so this has to be read before another cups call replaces
// it.
std::string last_error() { return cupsLastErrorString() ? cupsLastErrorString() : "unknown error"; }

Result<Connection> connect() {
  // AF_UNSPEC allows both IPv4 and IPv6, and the 1 asks for a blocking connection.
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

Result<void> check_state(http_t* http, const std::string& queue) {
  static const char* const kAttributes[] = {"printer-state", "printer-is-accepting-jobs",
                                            "printer-state-message"};
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
               queue_uri(queue).c_str());
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                std::size(kAttributes), nullptr, kAttributes);
  // cupsDoRequest frees the request, even on failure, so just the response needs an owner here.
  IppPtr response(cupsDoRequest(http, request, "/"));
  // Tested ahead of the general failure below, which would also match this status and hide that
  // the queue is missing.
  if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
    return Error{"the print queue " + queue + " does not exist"};
  }
  // The success statuses end at IPP_STATUS_OK_CONFLICTING, so warnings such as ignored attributes
  // still pass.
  if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
    return Error{"the print server did not answer for the queue " + queue + " (" + last_error() +
                 ")"};
  }
  ipp_attribute_t* state = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM);
  // Idle and processing both pass. An attribute the server leaves out, here or below, does not
  // count against the queue.
  if (state && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED) {
    ipp_attribute_t* message =
        ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT);
    const char* why = message ? ippGetString(message, 0, nullptr) : nullptr;
    return Error{"the print queue " + queue + " is stopped" +
                 (why && *why ? std::string(" (") + why + ")" : std::string())};
  }
  ipp_attribute_t* accepting =
      ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
  if (accepting && !ippGetBoolean(accepting, 0)) {
    return Error{"the print queue " + queue + " is not accepting jobs"};
  }
  return {};
}

Result<int> newest_job(http_t* http, const std::string& queue) {
  cups_job_t* jobs = nullptr;
  // The 0 asks for the jobs of all users, and CUPS_WHICHJOBS_ALL includes finished ones, so a
  // receipt that has already printed is still found.
  int count = cupsGetJobs2(http, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  if (count < 0) return Error{"the print server did not list its jobs (" + last_error() + ")"};
  int newest = 0;
  // Takes the highest number whatever the order of the list: 12, 15, 14 gives 15. An empty list
  // gives 0, which is below any real job number.
  for (int i = 0; i < count; ++i) newest = std::max(newest, jobs[i].id);
  cupsFreeJobs(count, jobs);
  return newest;
}

}  // namespace

Result<int> check_queue(const std::string& queue) {
  auto http = connect();
  if (!http) return http.error();
  if (auto usable = check_state(http->get(), queue); !usable) return usable.error();
  return newest_job(http->get(), queue);
}

Result<void> submit_raw_job(const std::string& queue, std::string_view bytes) {
  auto http = connect();
  if (!http) return http.error();
  if (auto usable = check_state(http->get(), queue); !usable) return usable.error();
  int job = cupsCreateJob(http->get(), queue.c_str(), "Kavru POS receipt", 0, nullptr);
  if (job == 0) return Error{"the print queue " + queue + " took no job (" + last_error() + ")"};
  // The steps stop at the first failure. The final 1 marks this as the job's last document, and
  // the job counts as taken once cupsFinishDocument reports success.
  if (cupsStartDocument(http->get(), queue.c_str(), job, "receipt", CUPS_FORMAT_RAW, 1) !=
          HTTP_STATUS_CONTINUE ||
      cupsWriteRequestData(http->get(), bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE ||
      cupsFinishDocument(http->get(), queue.c_str()) != IPP_STATUS_OK) {
    // Copied before the cancel below, which would overwrite the reason.
    std::string why = last_error();
    // A job left without its document would hold the queue up; it is
    // cancelled, never sent again.
    cupsCancelJob2(http->get(), queue.c_str(), job, 0);
    return Error{"the print queue " + queue + " did not take the job (" + why + ")"};
  }
  return {};
}

Result<void> confirm_new_job(const std::string& queue, int job_id) {
  auto http = connect();
  if (!http) return http.error();
  auto newest = newest_job(http->get(), queue);
  if (!newest) return newest.error();
  // Equal means nothing new: with 41 noted before the print, a newest job of 41 is an error and 42
  // is a success.
  if (*newest <= job_id) return Error{"the print server received no job for the queue " + queue};
  return {};
}

}  // namespace kavru::gtk::cups
