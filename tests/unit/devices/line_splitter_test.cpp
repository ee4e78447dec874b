/*
 * Feeds bytes to a LineSplitter and checks which codes come out. Most cases go through
 * fed_in_pieces, which cuts the same bytes at several sizes, because the codes must not depend on
 * where a read stops. A splitter carries an unfinished code from one feed to the next, so each run
 * starts with a new one.
 */
#include "devices/line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavru::devices {
namespace {

using namespace std::string_literals;
using Codes = std::vector<std::string>;

// Every code `splitter` gives for `bytes` fed in pieces of `piece` bytes.
Codes fed_in_pieces(LineSplitter& splitter, std::string_view bytes, std::size_t piece) {
  // `piece` must be above zero, or `at` never advances. The last piece may be shorter, as substr
  // stops at the end of `bytes`.
  Codes codes;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    for (auto& code : splitter.feed(bytes.substr(at, piece))) codes.push_back(std::move(code));
  }
  return codes;
}

TEST(LineSplitter, CodesEndAtCrOrLfInAnyPieces) {
  struct Case {
    const char* what;
    std::string bytes;
    Codes codes;
  } cases[] = {
      {"CR LF", "4780201379629\r\n5901234123457\r\n", {"4780201379629", "5901234123457"}},
      {"LF only", "4780201379629\n5901234123457\n", {"4780201379629", "5901234123457"}},
      {"CR only", "4780201379629\r5901234123457\r", {"4780201379629", "5901234123457"}},
      {"LF CR is one end too", "A1\n\rB2\n\r", {"A1", "B2"}},
      {"empty lines are dropped", "\r\n\r\n\n\rA1\r\r\r\nB2\n\n", {"A1", "B2"}},
      {"a code not ended yet is kept back", "A1\r\nB2", {"A1"}},
      {"spaces and GS1's group separator stay", "(01)4780\x1d(10)AB 7\r", {"(01)4780\x1d(10)AB 7"}},
      {"UTF-8 stays", "Ўзбек 😀\r\n", {"Ўзбек 😀"}},
      {"invalid UTF-8 is U+FFFD", "a\xffz\xd0\r\n\xc0\xaf\n", {"a\uFFFDz\uFFFD", "\uFFFD\uFFFD"}},
      {"a NUL stays", "a\0b\n"s, {"a\0b"s}},
  };
  for (const auto& c : cases) {
    // Small pieces split a pair of end bytes or a UTF-8 character between feeds: in threes, the LF
    // CR case arrives as "A1" LF, then CR "B2", then LF CR.
    for (std::size_t piece : {c.bytes.size(), std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
      LineSplitter splitter;
      EXPECT_EQ(fed_in_pieces(splitter, c.bytes, piece), c.codes) << c.what << ", " << piece;
    }
  }
}

TEST(LineSplitter, ManyCodesInOneFeed) {
  std::string bytes;
  Codes codes;
  for (int i = 0; i < 50; ++i) {
    codes.push_back("code" + std::to_string(i));
    // The ends take turns: code0 CR LF, code1 LF, code2 CR. The last, code49, gets an LF, so
    // nothing is left pending for the empty feed below.
    bytes += codes.back() + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
  }
  LineSplitter splitter;
  EXPECT_EQ(splitter.feed(bytes), codes);
  EXPECT_EQ(splitter.feed(""), Codes{});
}

TEST(LineSplitter, AnOverlongCodeKeepsItsFirstBytesAndDropsTheRest) {
  struct Case {
    const char* what;
    // Counted in bytes, not characters: with 2, "aИ" (61 D0 98) keeps 61 D0, and the lone D0
    // becomes U+FFFD.
    std::size_t longest;
    std::string bytes;
    Codes codes;
  } cases[] = {
      {"exactly the longest", 8, "12345678\r\nab\r\n", {"12345678", "ab"}},
      {"one more", 8, "123456789\r\nab\r\n", {"12345678", "ab"}},
      {"far more", 4, std::string(10000, 'x') + "\nab\n", {"xxxx", "ab"}},
      {"cut inside a character", 2, "aИ\n", {"a\uFFFD"}},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {c.bytes.size(), std::size_t{1}, std::size_t{5}}) {
      LineSplitter splitter(c.longest);
      EXPECT_EQ(fed_in_pieces(splitter, c.bytes, piece), c.codes) << c.what << ", " << piece;
    }
  }
  LineSplitter by_default;
  EXPECT_EQ(by_default.feed(std::string(300, '7') + "\r"), Codes{std::string(256, '7')});
}

}  // namespace
}  // namespace kavru::devices
