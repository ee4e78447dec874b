#pragma once
// What a serial scanner, or any device that sends a line per reading, sends:
// the bytes as they come off the line, in whatever pieces the reads give,
// split into its codes.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kavru::devices {

class LineSplitter {
 public:
  // A code longer than `longest` bytes keeps its first `longest`.
  explicit LineSplitter(std::size_t longest = 256);

  // The codes that `bytes` completes, in order. A code ends at CR or LF (so
  // CR LF ends one), and an empty one is dropped; each is read as UTF-8,
  // every invalid sequence as U+FFFD (a code cut inside a character ends in
  // one). The bytes after the first `longest` of a code are dropped up to
  // its end, so no more than `longest` bytes are ever kept between calls,
  // whatever the device sends.
  std::vector<std::string> feed(std::string_view bytes);

 private:
  std::size_t longest_;
  std::string pending_;  // the code so far, at most longest_ bytes
};

}  // namespace kavru::devices
