/*
 * Converts URL text between UTF-8 and code points, replaces malformed UTF-8 and percent-encodes
 * what a component may not hold. Bytes outside ASCII are decoded by read_utf8, whose step length
 * moves the loops forward, and written back by append_utf8. The string overload of
 * append_percent_encoded copies plain runs and hands each other code point to the single-character
 * overload.
 */
#include "url/url_text.h"

#include <algorithm>

#include "common/text_decoding.h"

namespace kavru::url {

std::u32string to_code_points(std::string_view s) {
  // Never more code points than bytes; written by index, as long URLs make
  // this a hot loop.
  std::u32string out(s.size(), U'\0');
  std::size_t written = 0;
  for (std::size_t i = 0; i < s.size();) {
    // Where char is signed, 0xC3 would be negative and pass the ASCII test without this cast.
    const auto byte = static_cast<unsigned char>(s[i]);
    if (byte < 0x80) {
      out[written++] = byte;
      ++i;
      continue;
    }
    const Utf8Step step = read_utf8(s, i);
    out[written++] = step.code_point;
    i += step.length;
  }
  // "é" takes two bytes but yields one code point; the unused tail would otherwise remain as NULs.
  out.resize(written);
  return out;
}

// The view points into the caller's bytes or into `storage`, so both must outlive it.
std::string_view valid_utf8(std::string_view utf8, std::string& storage) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  for (std::size_t i = 0; i < utf8.size();) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      ++i;
      continue;
    }
    const Utf8Step step = read_utf8(utf8, i);
    // U+FFFD is either written as such or stands for an invalid sequence.
    if (step.code_point == 0xFFFD && utf8.substr(i, step.length) != kReplacement) {
      storage = utf8_lossy(utf8);
      return storage;
    }
    i += step.length;
  }
  return utf8;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // U+20AC gives E2 82 AC: the top 4 bits, then two groups of 6.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string to_utf8(std::u32string_view cps) {
  std::string out;
  out.reserve(cps.size());
  for (std::size_t i = 0; i < cps.size();) {
    // ASCII runs, most of any URL, are narrowed in one go.
    std::size_t end = i;
    while (end < cps.size() && cps[end] < 0x80) ++end;
    const std::size_t old = out.size();
    out.resize(old + (end - i));
    std::transform(cps.begin() + static_cast<long>(i), cps.begin() + static_cast<long>(end),
                   out.begin() + static_cast<long>(old),
                   [](char32_t c) { return static_cast<char>(c); });
    // Stepping past the non-ASCII code point keeps the loop advancing even when the run before it
    // was empty.
    if (end < cps.size()) append_utf8(out, cps[end++]);
    i = end;
  }
  return out;
}

void append_percent_encoded(std::string& out, char32_t c, EncodeSet set) {
  if (!in_encode_set(c, set)) {
    // The cast loses nothing, since in_encode_set is true for everything from 0x80 up.
    out.push_back(static_cast<char>(c));
    return;
  }
  std::string bytes;
  append_utf8(bytes, c);
  static const char* hex = "0123456789ABCDEF";
  // Unsigned bytes keep b >> 4 within 0 to 15; U+00E9 becomes %C3%A9.
  for (unsigned char b : bytes) {
    out.push_back('%');
    out.push_back(hex[b >> 4]);
    out.push_back(hex[b & 15]);
  }
}

void append_percent_encoded(std::string& out, std::string_view utf8, EncodeSet set) {
  for (std::size_t i = 0; i < utf8.size();) {
    // A run that needs no encoding, most of any URL, is copied in one go.
    std::size_t end = i;
    while (end < utf8.size() && !in_encode_set(static_cast<unsigned char>(utf8[end]), set)) ++end;
    out.append(utf8, i, end - i);
    if (end == utf8.size()) break;
    // Bytes from 0x80 up end a run, so `end` is at the start of a sequence or at an ASCII
    // character to encode.
    const Utf8Step step = read_utf8(utf8, end);
    append_percent_encoded(out, step.code_point, set);
    i = end + step.length;
  }
}

// Only EncodeSet::component encodes '%': it turns "%20" into "%2520", while the other sets leave
// it alone.
std::string percent_encode(std::string_view utf8, EncodeSet set) {
  std::string out;
  out.reserve(utf8.size());
  append_percent_encoded(out, utf8, set);
  return out;
}

}  // namespace kavru::url
