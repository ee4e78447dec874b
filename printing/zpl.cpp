#include "printing/zpl.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kavru::printing {

namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// The largest count one letter of each case stands for; letters add up.
constexpr std::size_t kLargestSmallCount = 19;   // G..Y: 1..19
constexpr std::size_t kLargeCountStep = 20;      // g..z: 20, 40, .. 400
constexpr std::size_t kLargestLargeCount = 400;  // z

// A count of 1 or 2 is no shorter than the digits themselves.
constexpr std::size_t kShortestCountedRun = 3;

using Row = std::span<const std::uint8_t>;

void append_hex(std::string& out, Row row) {
  for (const std::uint8_t byte : row) {
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 0x0f]);
  }
}

// The letters that say "`count` times": as many z (400) as fit, then one of
// g..y for the twenties, then one of G..Y for the rest.
void append_count(std::string& out, std::size_t count) {
  out.append(count / kLargestLargeCount, 'z');
  count %= kLargestLargeCount;
  if (const std::size_t twenties = count / kLargeCountStep; twenties > 0) {
    out.push_back(static_cast<char>('g' + twenties - 1));
  }
  if (const std::size_t rest = count % kLargeCountStep; rest > 0) {
    static_assert(kLargestSmallCount == kLargeCountStep - 1);
    out.push_back(static_cast<char>('G' + rest - 1));
  }
}

// One row with the shorthands. Runs stay within the row, and the row's
// trailing zeros become ',', so each row starts afresh: a printer that
// misreads one row does not carry the error into the next.
void append_compressed(std::string& out, Row row, Row previous) {
  if (!previous.empty() && std::equal(row.begin(), row.end(), previous.begin(), previous.end())) {
    out.push_back(':');
    return;
  }
  std::string digits;
  append_hex(digits, row);
  const std::size_t inked = digits.find_last_not_of('0') + 1;  // 0 for a blank row
  for (std::size_t at = 0; at < inked;) {
    const char digit = digits[at];
    const std::size_t end = std::min(digits.find_first_not_of(digit, at), inked);
    const std::size_t run = end - at;
    if (run >= kShortestCountedRun) {
      append_count(out, run);
      out.push_back(digit);
    } else {
      out.append(run, digit);
    }
    at = end;
  }
  if (inked < digits.size()) out.push_back(',');
}

}  // namespace

std::string zpl_label(const BitImage& bits, ZplRows rows) {
  const auto row_bytes = static_cast<std::size_t>(bits.row_bytes());
  if (row_bytes == 0 || bits.height <= 0 ||
      bits.bits.size() != row_bytes * static_cast<std::size_t>(bits.height)) {
    return {};
  }
  const std::size_t sent_bytes = std::min<std::size_t>(row_bytes, kZplLargestField);
  const auto height = static_cast<std::size_t>(bits.height);
  const std::size_t field_rows = kZplLargestField / sent_bytes;
  const long long width = std::min<long long>(bits.width, 8LL * kZplLargestField);

  std::string out = "^XA\n^PW" + std::to_string(width) + "\n^LL" + std::to_string(height) + "\n";
  if (rows == ZplRows::plain) out.reserve(out.size() + 2 * height * sent_bytes + 64);
  for (std::size_t top = 0; top < height; top += field_rows) {
    const std::size_t count = std::min(field_rows, height - top);
    const std::string size = std::to_string(count * sent_bytes);
    out += "^FO0," + std::to_string(top) + "^GFA," + size + "," + size + "," +
           std::to_string(sent_bytes) + ",";
    Row previous;
    for (std::size_t y = top; y < top + count; ++y) {
      const Row row(bits.bits.data() + y * row_bytes, sent_bytes);
      if (rows == ZplRows::plain) {
        append_hex(out, row);
      } else {
        append_compressed(out, row, previous);
      }
      previous = row;
    }
    out += "^FS\n";
  }
  out += "^XZ";
  return out;
}

}  // namespace kavru::printing
