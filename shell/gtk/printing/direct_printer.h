#pragma once
// What the receipt printers reached without a print server have in common:
// they take ESC/POS as it is and answer its real-time status queries.
#include <chrono>
#include <string>
#include <string_view>

#include "printing/printer_status.h"

namespace kavru::gtk {

// Whether a send asks the printer for its state before the job (each job
// asks again: a printer slow to answer once may answer the next time, and
// a job sent without asking would print on no paper), only asks, or never
// asks (a label printer, which would print the question as text).
enum class StatusCheck { ask, only, skip };

// How long a printer has to answer the status queries; one that has not
// answered by then is in an unknown state, which is no error.
inline constexpr std::chrono::milliseconds kStatusWait{1000};

// What a send did: the state the printer answered (unknown when it was not
// asked or did not answer).
struct DirectSend {
  printing::PrinterStatus status;
};

// Waits for `events` on `fd` until `deadline`; false on time-out or error.
bool wait_for(int fd, short events, std::chrono::steady_clock::time_point deadline);

// The answers to the status queries just sent on `fd`, as many as came
// within kStatusWait.
std::string read_status_answers(int fd);

}  // namespace kavru::gtk
