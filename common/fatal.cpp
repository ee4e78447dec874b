/*
 * Prints by explicit length, since a string_view need not be null-terminated, and flushes before
 * aborting.
 */
#include "common/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace kavru {

void fatal(std::string_view report) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(report.size()), report.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace kavru
