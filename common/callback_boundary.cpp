/*
 * Rethrows the exception being handled to read its text, then writes that text escaped to stderr.
 */
#include "common/callback_boundary.h"

#include <cstdio>
#include <exception>
#include <string>

#include "common/log_line.h"

namespace kavru {

void report_unexpected_exception(const char* where) noexcept {
  try {
    std::string what = "an exception of unknown type";
    try {
      // With no exception being handled, this bare throw would end the program through
      // std::terminate.
      throw;
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    // Exception texts can quote page input; escaping keeps them one
    // printable line.
    std::string line = "Kavru: unexpected exception in " + std::string(where) + ": " +
                       escape_for_log_line(what) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
  } catch (...) {
    // A literal needs no allocation, and letting the exception out of this noexcept function would
    // terminate.
    std::fputs("Kavru: unexpected exception, and no memory to describe it\n", stderr);
  }
}

}  // namespace kavru
