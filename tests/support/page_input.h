#pragma once
// What the tests of both bridge transports feed in as page input and check
// coming out: valid UTF-8, and JSON nested to a given depth, with the depths
// pages are promised.
#include <cstddef>
#include <string>

#include "common/text_decoding.h"

namespace kavru::test {

// Whether `text` is UTF-8 that a strict decoder accepts whole.
inline bool is_valid_utf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Step step = read_utf8(text, i);
    if (step.code_point == 0xFFFD && text.compare(i, 3, "\xEF\xBF\xBD") != 0) return false;
    i += step.length;
  }
  return true;
}

inline std::string nested_arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// The depth pages are promised, written out rather than read from
// kJsonNestingLimit, so that a changed limit fails here instead of moving the
// tests along with it.
inline constexpr const char* kTooDeep = "JSON nested more than 256 levels deep";

struct NestingCase {
  std::size_t depth;
  const char* refusal;  // nullptr: accepted
};

inline constexpr NestingCase kNestingCases[] = {
    {256, nullptr},
    {257, kTooDeep},
    // Some 60,000 levels once overflowed the stack while the payload was copied.
    {200000, kTooDeep},
};

}  // namespace kavru::test
