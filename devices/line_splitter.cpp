/*
 * Joins the pieces of a byte stream into codes, carrying an unfinished one over in pending_ until
 * a later call ends it.
 */
#include "devices/line_splitter.h"

#include <algorithm>

#include "common/text_decoding.h"

namespace kavru::devices {

LineSplitter::LineSplitter(std::size_t longest) : longest_(longest) {}

std::vector<std::string> LineSplitter::feed(std::string_view bytes) {
  std::vector<std::string> codes;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find_first_of("\r\n");
    const std::string_view part = bytes.substr(0, end);
    // Past longest_ the rest of the code is dropped as it comes.
    pending_.append(part.substr(0, longest_ - std::min(longest_, pending_.size())));
    if (end == std::string_view::npos) break;
    // "12\r\n34" gives "12"; the empty code between CR and LF is skipped, and "34" waits.
    if (!pending_.empty()) codes.push_back(utf8_lossy(pending_));
    pending_.clear();
    bytes.remove_prefix(end + 1);
  }
  return codes;
}

}  // namespace kavru::devices
