/*
 * Turns percent-encoded or damaged byte strings into text in two separate layers. percent_decode
 * works on bytes alone and may yield bytes that are not UTF-8; utf8_lossy then walks such bytes,
 * copying ASCII runs directly and handing the rest to read_utf8 one sequence at a time.
 * percent_decode_lossy chains the two, and the functions share no mutable state.
 */
#include "common/text_decoding.h"

#include <cstdint>

namespace kavru {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr char32_t kReplacementCharacter = 0xFFFD;

// Length of the sequence a lead byte announces; 0 for a byte that cannot
// start one.
std::size_t sequence_length(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether `byte` may follow `lead` as the second byte; this excludes overlong
// forms, surrogates and values above U+10FFFF.
bool valid_second(std::uint8_t lead, std::uint8_t byte) {
  switch (lead) {
    case 0xE0:
      return byte >= 0xA0 && byte <= 0xBF;
    case 0xED:
      return byte >= 0x80 && byte <= 0x9F;
    case 0xF0:
      return byte >= 0x90 && byte <= 0xBF;
    case 0xF4:
      return byte >= 0x80 && byte <= 0x8F;
    default:
      return byte >= 0x80 && byte <= 0xBF;
  }
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a trailing "%4" is copied as it is. For "%41" the
    // test at i = 0 is 2 < 3, and 4 * 16 + 1 gives 65, the letter A.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// `at` must be below bytes.size(), since the lead byte is read unchecked.
Utf8Step read_utf8(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<std::uint8_t>(bytes[at]);
  const std::size_t length = sequence_length(lead);
  if (length == 1) return {lead, 1};
  if (length == 0) return {kReplacementCharacter, 1};
  // The shift keeps the lead's payload bits: masks 0x1F, 0x0F and 0x07 for lengths 2, 3 and 4.
  char32_t code_point = lead & (0x7F >> length);
  std::size_t valid = 1;
  while (valid < length && at + valid < bytes.size()) {
    const auto next = static_cast<std::uint8_t>(bytes[at + valid]);
    const bool ok = valid == 1 ? valid_second(lead, next) : (next >= 0x80 && next <= 0xBF);
    // The offending byte is not consumed, so the next step can read it as a lead: E2 82 41 gives
    // U+FFFD with length 2, then A.
    if (!ok) break;
    code_point = (code_point << 6) | (next & 0x3F);
    ++valid;
  }
  if (valid == length) return {code_point, length};
  return {kReplacementCharacter, valid};
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<std::uint8_t>(bytes[i]) < 0x80) {
      // A run of ASCII, most of a page, is copied whole.
      std::size_t end = i + 1;
      while (end < bytes.size() && static_cast<std::uint8_t>(bytes[end]) < 0x80) ++end;
      out.append(bytes.substr(i, end - i));
      i = end;
      continue;
    }
    const Utf8Step step = read_utf8(bytes, i);
    // A U+FFFD genuinely present in the input takes this branch too and comes out as the same
    // three bytes.
    if (step.code_point == kReplacementCharacter) {
      out += kReplacement;
    } else {
      out.append(bytes.substr(i, step.length));
    }
    i += step.length;
  }
  return out;
}

std::string percent_decode_lossy(std::string_view text) { return utf8_lossy(percent_decode(text)); }

}  // namespace kavru
