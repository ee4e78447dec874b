#pragma once
// Reads a label made by zpl_label() back into its dots, the way a printer
// expands the graphic fields, so that tests check the dots rather than the
// text. It is written apart from the encoder and is strict where a printer
// would guess: a count with no digit after it, a run that spills into the
// next row, ':' before any row, a field whose sizes disagree with its data
// or a field not under the one before are errors, with the place they are at.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "printing/halftone.h"

namespace kavru::test {

namespace zpl_detail {

inline Error fail(std::string_view what, std::size_t at) {
  return Error{std::string(what) + " at " + std::to_string(at)};
}

// Reads the literal `text` at `at`.
inline bool take(std::string_view label, std::size_t& at, std::string_view text) {
  if (label.substr(at, text.size()) != text) return false;
  at += text.size();
  return true;
}

// A decimal number of 1 to 9 digits at `at`; -1 if there is none.
inline long long take_number(std::string_view label, std::size_t& at) {
  long long value = 0;
  std::size_t digits = 0;
  while (at < label.size() && label[at] >= '0' && label[at] <= '9' && digits < 9) {
    value = value * 10 + (label[at++] - '0');
    ++digits;
  }
  return digits == 0 ? -1 : value;
}

inline int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// How many times the digit after a count letter is repeated; 0 for a
// character that is no count.
inline std::size_t count_of(char c) {
  if (c >= 'G' && c <= 'Y') return static_cast<std::size_t>(c - 'G' + 1);
  if (c >= 'g' && c <= 'z') return static_cast<std::size_t>(c - 'g' + 1) * 20;
  return 0;
}

// Expands one field's data, `rows` rows of `row_bytes` bytes, onto `out`.
inline Result<std::size_t> expand(std::string_view label, std::size_t at, std::size_t rows,
                                  std::size_t row_bytes, std::vector<std::uint8_t>& out) {
  const std::size_t row_digits = 2 * row_bytes;
  std::vector<std::uint8_t> field;
  std::string row;  // the current row's hex digits so far
  std::size_t count = 0;
  auto end_row = [&]() {
    for (std::size_t i = 0; i < row_digits; i += 2) {
      field.push_back(static_cast<std::uint8_t>(hex_value(row[i]) << 4 | hex_value(row[i + 1])));
    }
    row.clear();
  };
  while (at < label.size() && label[at] != '^') {
    const char c = label[at];
    if (field.size() == rows * row_bytes) return fail("data after the last row", at);
    if (const std::size_t letter = count_of(c); letter > 0) {
      count += letter;
    } else if (hex_value(c) >= 0) {
      const std::size_t times = count == 0 ? 1 : count;
      if (row.size() + times > row_digits) return fail("a run past the end of its row", at);
      row.append(times, c);
      count = 0;
      if (row.size() == row_digits) end_row();
    } else if (count > 0) {
      return fail("a count with no hex digit after it", at);
    } else if (c == '\n' || c == '\r') {
      // Line breaks may split the data anywhere; they are not part of it.
    } else if (c == ',' || c == '!') {
      row.resize(row_digits, c == ',' ? '0' : 'F');
      end_row();
    } else if (c == ':') {
      if (!row.empty()) return fail("':' inside a row", at);
      if (field.empty()) return fail("':' before the field's first row", at);
      field.insert(field.end(), field.end() - static_cast<std::ptrdiff_t>(row_bytes), field.end());
    } else {
      return fail("a character that is no data", at);
    }
    ++at;
  }
  if (count > 0 || !row.empty() || field.size() != rows * row_bytes) {
    return fail("field data ending before its last row", at);
  }
  out.insert(out.end(), field.begin(), field.end());
  return at;
}

}  // namespace zpl_detail

// The dots of one label as zpl_label() lays it out: ^XA, ^PW, ^LL, fields
// ^FO0,<top>^GFA,c,c,d,<data>^FS one under the other covering the ^LL rows,
// and ^XZ, with a line feed after every command but the last.
inline Result<printing::BitImage> read_zpl_label(std::string_view label) {
  using zpl_detail::fail;
  using zpl_detail::take;
  using zpl_detail::take_number;
  std::size_t at = 0;
  if (!take(label, at, "^XA\n^PW")) return fail("no ^XA then ^PW", at);
  const long long width = take_number(label, at);
  if (width < 1 || !take(label, at, "\n^LL")) return fail("no width then ^LL", at);
  const long long height = take_number(label, at);
  if (height < 1 || !take(label, at, "\n")) return fail("no label length", at);

  printing::BitImage image{static_cast<int>(width), static_cast<int>(height), {}};
  const auto row_bytes = static_cast<std::size_t>(image.row_bytes());
  long long top = 0;
  while (take(label, at, "^FO0,")) {
    if (take_number(label, at) != top || !take(label, at, "^GFA,")) {
      return fail("a field not under the one before", at);
    }
    const long long b = take_number(label, at);
    if (!take(label, at, ",")) return fail("no ',' after b", at);
    const long long c = take_number(label, at);
    if (!take(label, at, ",")) return fail("no ',' after c", at);
    const long long d = take_number(label, at);
    if (!take(label, at, ",")) return fail("no ',' after d", at);
    if (b != c || d != static_cast<long long>(row_bytes) || c < 1 || c > 99999 || c % d != 0) {
      return fail("field sizes that disagree with the label", at);
    }
    const auto rows = static_cast<std::size_t>(c / d);
    Result<std::size_t> end = zpl_detail::expand(label, at, rows, row_bytes, image.bits);
    if (!end) return end.error();
    at = *end;
    if (!take(label, at, "^FS\n")) return fail("no ^FS after the data", at);
    top += static_cast<long long>(rows);
  }
  if (top != height) return fail("fields that do not cover the label's length", at);
  if (!take(label, at, "^XZ") || at != label.size()) return fail("no ^XZ at the end", at);
  return image;
}

}  // namespace kavru::test
