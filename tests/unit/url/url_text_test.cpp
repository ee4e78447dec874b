/*
 * Runs well-formed and malformed UTF-8 through the URL decoder and the page decoder and requires
 * the same replacement characters from both.
 */
#include "url/url_text.h"

#include <gtest/gtest.h>

#include <string>

#include "common/text_decoding.h"

namespace kavru::url {
namespace {

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::u32string code_points;
};

TEST(Utf8Decoding, OneDecoderForUrlsAndPages) {
  // The number of U+FFFD matters: E2 82 is a valid start cut short and gives one, while 80 cannot
  // follow E0, so E0 80 AF gives three.
  const DecodeCase cases[] = {
      {"ascii", "ab", U"ab"},
      {"two bytes", "\xC3\xA9", U"\u00E9"},
      {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
      {"overlong slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
      {"lone surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"truncated", "a\xE2\x82", U"a\uFFFD"},
      {"stray continuation", "\x80z", U"\uFFFDz"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(url::to_code_points(c.bytes), c.code_points) << c.name;
    EXPECT_EQ(utf8_lossy(c.bytes), url::to_utf8(c.code_points)) << c.name;
  }
}

}  // namespace
}  // namespace kavru::url
