/*
 * Turns the host of an address into the text a Url stores, or refuses it with nullopt. A bracketed
 * host is read as IPv6 and written back in its shortest form, and an opaque one is checked for
 * forbidden characters and percent-encoded. Any other host is percent-decoded, mapped to an ASCII
 * domain, checked again, and read as IPv4 when its last label is a number. That order matters,
 * because decoding and mapping can bring in dots, digits and forbidden characters that the raw
 * text did not show.
 */
#include "url/url_host.h"

#include <idn2.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/text_decoding.h"
#include "url/url_text.h"

namespace kavru::url {
namespace {

bool is_forbidden_host(char32_t c) {
  switch (c) {
    case 0:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// Stricter than for opaque hosts: a "%" left after decoding, as from "%25", is refused, and so are
// the control characters.
bool is_forbidden_domain(char32_t c) {
  return is_forbidden_host(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// The result always has at least one part, so back() is valid even for empty input. Neighbouring
// separators give empty parts: "a..b" has three.
std::vector<std::u32string> split(std::u32string_view s, char32_t sep) {
  std::vector<std::u32string> parts(1);
  for (char32_t c : s) {
    if (c == sep)
      parts.emplace_back();
    else
      parts.back().push_back(c);
  }
  return parts;
}

// Parses one IPv4 part in decimal, octal (leading 0) or hex (0x).
std::optional<std::uint64_t> parse_ipv4_number(std::u32string_view in) {
  // An empty part is no number, but "0x" alone is: its prefix is removed, no digits remain, and
  // the value is 0.
  if (in.empty()) return std::nullopt;
  int radix = 10;
  if (in.size() >= 2 && in[0] == '0' && (in[1] == 'x' || in[1] == 'X')) {
    in.remove_prefix(2);
    radix = 16;
  } else if (in.size() >= 2 && in[0] == '0') {
    in.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char32_t c : in) {
    int d = is_ascii_digit(c)        ? int(c - '0')
            : (c >= 'a' && c <= 'f') ? int(c - 'a' + 10)
            : (c >= 'A' && c <= 'F') ? int(c - 'A' + 10)
                                     : 99;
    // The digit is checked against the radix, so "08" fails, being octal with an 8 in it.
    if (d >= radix) return std::nullopt;
    value = value * radix + d;
    // Capping keeps the next multiplication within 64 bits however many digits follow, and the
    // result stays above every limit parse_ipv4() tests.
    if (value > (1ull << 40)) value = 1ull << 40;  // far beyond any valid part
  }
  return value;
}

bool ends_in_a_number(std::u32string_view in) {
  auto parts = split(in, '.');
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    // One trailing dot is allowed, so "1.2.3.4." is still judged by its "4".
    parts.pop_back();
  }
  const auto& last = parts.back();
  if (!last.empty()) {
    bool digits = true;
    for (char32_t c : last) digits = digits && is_ascii_digit(c);
    // Digits alone decide it, even where the number is invalid. "a.09" counts as a number here, so
    // parse_host() sends it to parse_ipv4(), which refuses it, instead of keeping it as a domain.
    if (digits) return true;
  }
  return parse_ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::u32string_view in) {
  auto parts = split(in, '.');
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (const auto& part : parts) {
    auto n = parse_ipv4_number(part);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::nullopt;
  std::uint64_t limit = 1ull << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::nullopt;
  std::uint64_t ipv4 = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) ipv4 += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((ipv4 >> shift) & 0xFF);
    if (shift) out += '.';
  }
  return out;
}

// Every character an address may hold is ASCII, so it is read byte by byte:
// a byte of a longer UTF-8 sequence fails the same checks its character would.
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view in) {
  std::array<std::uint16_t, 8> address{};
  int piece = 0;
  // The piece index just after the "::", or -1 while none has been seen. A second "::" is refused
  // because the length of each gap would be unknown.
  int compress = -1;
  std::size_t p = 0;
  auto at = [&](std::size_t i) -> char32_t {
    return i < in.size() ? static_cast<unsigned char>(in[i]) : 0xFFFFFFFF;
  };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    // The gap counts as one piece, since "::" stands for at least one zero piece.
    compress = ++piece;
  }
  while (at(p) != 0xFFFFFFFF) {
    if (piece == 8) return std::nullopt;
    if (at(p) == ':') {
      if (compress != -1) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0, length = 0;
    while (length < 4 && is_ascii_hex(at(p))) {
      char32_t c = ascii_lower(at(p));
      value = value * 16 + (is_ascii_digit(c) ? c - '0' : c - 'a' + 10);
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return std::nullopt;
      // The digits were read as hex, so they are read again as decimal. The IPv4 tail fills two
      // pieces, which is why it can't start after piece 6.
      p -= length;
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(p) != 0xFFFFFFFF) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4)
            ++p;
          else
            return std::nullopt;
        }
        if (!is_ascii_digit(at(p))) return std::nullopt;
        while (is_ascii_digit(at(p))) {
          int number = int(at(p) - '0');
          if (ipv4_piece == -1)
            ipv4_piece = number;
          else if (ipv4_piece == 0)
            return std::nullopt;
          else
            ipv4_piece = ipv4_piece * 10 + number;
          if (ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single colon must have a piece after it, so "1:" fails, while "1::" passes because the
      // second colon is still there to be read.
      if (at(p) == 0xFFFFFFFF) return std::nullopt;
    } else if (at(p) != 0xFFFFFFFF) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress != -1) {
    // The pieces read after the "::" move to the end, last one first, and zeros take their place.
    // For "::1" the 1 sits at index 1 with `compress` 1, so one swap puts it at index 7.
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& a) {
  // Starting at 1 leaves a single zero piece written out, and the strict comparison below keeps
  // the first of two equally long runs.
  int best = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    int j = i;
    while (j < 8 && a[j] == 0) ++j;
    if (j - i > best_len) {
      best = i;
      best_len = j - i;
    }
    i = j == i ? i + 1 : j;
  }
  std::string out = "[";
  static const char* hex = "0123456789abcdef";
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && a[i] == 0) continue;
    ignore0 = false;
    if (best == i) {
      // The piece before the run has already written one colon, so a second completes the "::".
      // Pieces 1,0,0,0,0,0,0,2 give "1:", ":" and "2", that is "1::2".
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    std::string piece;
    std::uint16_t v = a[i];
    do {
      piece.insert(piece.begin(), hex[v & 15]);
      v >>= 4;
    } while (v);
    out += piece;
    if (i != 7) out += ':';
  }
  return out + "]";
}

bool starts_with_ace_prefix(std::u32string_view label) {
  return label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' &&
         label[2] == '-' && label[3] == '-';
}

// Domains that are plain ASCII with no punycode label only need lowercasing;
// this keeps them free of the DNS length limits that IDNA processing applies.
bool needs_idna(std::u32string_view domain) {
  for (char32_t c : domain)
    if (c >= 0x80) return true;
  for (const auto& label : split(domain, '.'))
    if (starts_with_ace_prefix(label)) return true;
  return false;
}

using IdnaOutput = std::unique_ptr<char, decltype(&idn2_free)>;

// UTS #46 non-transitional processing with Bidi and joiner checks, hyphens
// and STD3 rules unchecked: how browsers turn a domain into its ASCII form.
std::optional<std::string> domain_to_ascii(std::u32string_view domain) {
  if (!needs_idna(domain)) {
    std::string out;
    out.reserve(domain.size());
    for (char32_t c : domain) out.push_back(static_cast<char>(ascii_lower(c)));
    // Refuses an empty domain, so a host of a special scheme can't come out empty.
    if (out.empty()) return std::nullopt;
    return out;
  }
  // The library reads up to the first NUL, which would cut the domain short
  // instead of refusing it.
  if (domain.find(U'\0') != std::u32string_view::npos) return std::nullopt;
  char* raw = nullptr;
  const int rc =
      idn2_to_ascii_8z(to_utf8(domain).c_str(), &raw, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
  // Takes ownership before the result is checked, so a buffer the library has set is freed on the
  // failure path too.
  IdnaOutput ascii(raw, &idn2_free);
  if (rc != IDN2_OK || !ascii || *ascii == '\0') return std::nullopt;
  return std::string(ascii.get());
}

}  // namespace

std::optional<std::string> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input[0] == '[') {
    // Also refuses a lone "[", whose last character is not "]", so the size - 2 below can't wrap.
    if (input.back() != ']') return std::nullopt;
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return serialize_ipv6(*address);
  }
  if (is_opaque) {
    // Forbidden characters are all ASCII; no byte of a longer sequence is one.
    for (char c : input)
      if (c != '%' && is_forbidden_host(static_cast<unsigned char>(c))) return std::nullopt;
    return percent_encode(input, EncodeSet::c0_control);
  }
  auto domain = to_code_points(kavru::percent_decode(input));
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return std::nullopt;
  auto ascii_cps = to_code_points(*ascii);
  // Checked on the final text, because "a%2Fb" hides its "/" until it is decoded.
  for (char32_t c : ascii_cps)
    if (is_forbidden_domain(c)) return std::nullopt;
  if (ends_in_a_number(ascii_cps)) return parse_ipv4(ascii_cps);
  return ascii;
}

}  // namespace kavru::url
