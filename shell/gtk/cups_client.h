#pragma once
// The print server through libcups, blocking: call from a worker thread.
// The server is libcups's own choice (CUPS_SERVER, client.conf, the local
// one), as for every other program of the till.
#include <string>
#include <string_view>

#include "common/result.h"

namespace kavru::gtk::cups {

// The newest job of a queue that accepts and prints jobs; an error naming
// the queue when it is missing, stopped or refusing jobs, or the server
// cannot be reached.
Result<int> check_queue(const std::string& queue);

// Submits `bytes` as one raw job of `queue`: they reach the printer as they
// are, through no filter. Done once the server has accepted the whole job.
Result<void> submit_raw_job(const std::string& queue, std::string_view bytes);

// Whether the server holds a job of `queue` newer than `job_id`: the one a
// print just handed to it.
Result<void> confirm_new_job(const std::string& queue, int job_id);

}  // namespace kavru::gtk::cups
