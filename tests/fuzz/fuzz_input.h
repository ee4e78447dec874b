#pragma once
// Turns the fuzzer's bytes into the fields of a structured input, so that
// mutations reach past the first parse step of each way in.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace kavru::fuzz {

// The ASCII record separator: one byte the mutator inserts and removes
// easily, and that none of the seeds needs inside a field.
inline constexpr char kFieldSeparator = '\x1e';

// Splits `data` into at most `max_fields` fields; the last one takes the
// rest, separators included. Missing fields are empty.
inline std::vector<std::string_view> split_fields(const std::uint8_t* data, std::size_t size,
                                                  std::size_t max_fields) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> fields;
  while (fields.size() + 1 < max_fields) {
    std::size_t at = rest.find(kFieldSeparator);
    if (at == std::string_view::npos) break;
    fields.push_back(rest.substr(0, at));
    rest.remove_prefix(at + 1);
  }
  fields.push_back(rest);
  fields.resize(max_fields);
  return fields;
}

// The lines of a field, without their "\n".
inline std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// The first byte of a field as a small choice, and the field without it.
inline unsigned take_choice(std::string_view& field) {
  if (field.empty()) return 0;
  unsigned choice = static_cast<unsigned char>(field.front());
  field.remove_prefix(1);
  return choice;
}

// An invariant of the code under test; a broken one is a finding like a crash.
inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

}  // namespace kavru::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
