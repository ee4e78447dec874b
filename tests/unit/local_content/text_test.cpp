#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/text_decoding.h"
#include "local_content/content_type.h"
#include "url/origin.h"

namespace kavru {
namespace {

struct SniffCase {
  std::string body;
  std::optional<std::string> type;
};

void PrintTo(const SniffCase& c, std::ostream* os) { *os << c.type.value_or("none"); }

class Sniffer : public ::testing::TestWithParam<SniffCase> {};

TEST_P(Sniffer, ReportsTheFirstMatchingSignature) {
  EXPECT_EQ(sniff_content_type(GetParam().body), GetParam().type) << GetParam().body;
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Bodies, Sniffer,
    ::testing::Values(
        SniffCase{"\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "image/png"},
        SniffCase{"\xFF\xD8\xFF\xE0\0\x10JFIF"s, "image/jpeg"},
        SniffCase{"GIF89a\x01\0"s, "image/gif"}, SniffCase{"RIFF\x10\0\0\0WEBPVP8 "s, "image/webp"},
        SniffCase{"RIFF\x10\0\0\0WAVEfmt "s, "audio/x-wav"},
        SniffCase{"\0\0\0\x20"
                  "ftypisom"s,
                  "video/mp4"},
        SniffCase{"OggS\0\x02"s, "audio/ogg"}, SniffCase{"ID3\x04\0"s, "audio/mpeg"},
        SniffCase{"wOF2\0\x01"s, "font/woff2"}, SniffCase{"%PDF-1.7\n"s, "application/pdf"},
        SniffCase{"PK\3\4\x14\0"s, "application/zip"},
        SniffCase{"\x1F\x8B\x08\0"s, "application/gzip"},
        SniffCase{"\x7F"
                  "ELF\x02\x01"s,
                  "application/x-executable"},
        SniffCase{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0"s, "application/x-ole-storage"},
        SniffCase{"<!DOCTYPE html>\n<html>"s, "text/html"},
        SniffCase{" \t\r\n\f<!doctype HTML>"s, "text/html"}, SniffCase{"<p>hi"s, "text/html"},
        SniffCase{"<a href=\"x\">"s, "text/html"}, SniffCase{"<!-- note -->"s, "text/html"},
        SniffCase{"<BR>"s, "text/html"}, SniffCase{"<pre>"s, std::nullopt},
        SniffCase{"<html"s, std::nullopt}, SniffCase{"<?xml version=\"1.0\"?>"s, "text/xml"},
        SniffCase{"#!/bin/sh\necho"s, "text/x-shellscript"},
        SniffCase{"document.getElementById(\"retry\")"s, std::nullopt},
        SniffCase{""s, std::nullopt}));

struct TypeCase {
  const char* path;
  std::string body;
  const char* type;
};

void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.path; }

class ContentType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ContentType, SniffsThenFallsBackToTheExtension) {
  EXPECT_EQ(choose_content_type(GetParam().path, GetParam().body), GetParam().type)
      << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ContentType,
    ::testing::Values(TypeCase{"retry.js", "document.x();\n", "text/javascript"},
                      TypeCase{"missing.js", "<!DOCTYPE html>\n", "text/html"},
                      TypeCase{"missing.svg", "<!DOCTYPE html>\n", "image/svg+xml"},
                      TypeCase{"logo.svg", "\x89PNG\r\n\x1A\n"s, "image/svg+xml"},
                      TypeCase{"picture.txt", "\x89PNG\r\n\x1A\n"s, "image/png"},
                      TypeCase{"a.css", "body{}", "text/css"}, TypeCase{"a.styl", "", "text/css"},
                      TypeCase{"a.mjs", "", "text/javascript"},
                      TypeCase{"a.json", "{}", "application/json"},
                      TypeCase{"a.jsonld", "{}", "application/ld+json"},
                      TypeCase{"a.ico", "x", "image/vnd.microsoft.icon"},
                      TypeCase{"a.txt", "plain", "text/plain"},
                      TypeCase{"a.bin", "x", "application/octet-stream"},
                      TypeCase{"a.JS", "x", "text/html"}, TypeCase{"a/b/c", "x", "text/html"},
                      TypeCase{"v1.2/readme", "x", "text/html"}));

TEST(PercentDecode, DecodesOnlyPercentWithTwoHexDigits) {
  EXPECT_EQ(percent_decode("retry%2Ejs"), "retry.js");
  EXPECT_EQ(percent_decode("%2e%2E"), "..");
  EXPECT_EQ(percent_decode("a+b%20c"), "a+b c");
  EXPECT_EQ(percent_decode("%zz%4%"), "%zz%4%");
  EXPECT_EQ(percent_decode("%41%"), "A%");
  EXPECT_EQ(percent_decode("%00"), std::string(1, '\0'));
}

TEST(Utf8Lossy, ReplacesEachInvalidSequence) {
  EXPECT_EQ(utf8_lossy("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(utf8_lossy("a\xFF"
                       "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(utf8_lossy("\xE2\x82"), "\xEF\xBF\xBD");                              // truncated
  EXPECT_EQ(utf8_lossy("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");                  // overlong
  EXPECT_EQ(utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
  EXPECT_EQ(utf8_lossy("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
}

struct OriginCase {
  const char* address;
  const char* origin;
};

void PrintTo(const OriginCase& c, std::ostream* os) { *os << c.address; }

class AllowedOrigin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(AllowedOrigin, FollowsTheStartAddress) {
  EXPECT_EQ(allowed_origin(GetParam().address), GetParam().origin) << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, AllowedOrigin,
    ::testing::Values(OriginCase{"https://pos.kavru.uz/", "https://pos.kavru.uz"},
                      OriginCase{"https://pos.kavru.uz", "https://pos.kavru.uz"},
                      OriginCase{"https://pos.kavru.uz:443/x", "https://pos.kavru.uz"},
                      OriginCase{"https://pos.kavru.uz:8443/x?y#z", "https://pos.kavru.uz:8443"},
                      OriginCase{"http://127.0.0.1:18775/", "http://127.0.0.1:18775"},
                      OriginCase{"http://example.com:80/", "http://example.com"},
                      OriginCase{"HTTPS://POS.Kavru.UZ/", "https://pos.kavru.uz"},
                      OriginCase{"https://user:secret@pos.kavru.uz/", "https://pos.kavru.uz"},
                      OriginCase{"http://[::1]:8080/", "http://[::1]:8080"},
                      OriginCase{"kavru://localhost/index.html", "kavru://localhost"},
                      OriginCase{"data:text/html,<p>hi</p>", "null"},
                      OriginCase{"DATA:text/plain,x", "null"}, OriginCase{"about:blank", "null"},
                      OriginCase{"file:///tmp/a.html", "null"}, OriginCase{"index.html", "null"},
                      OriginCase{"", "null"}, OriginCase{"https://pos.kavru.uz:99999/", "null"}));

}  // namespace
}  // namespace kavru
