#include "local_content/content_type.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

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

}  // namespace
}  // namespace kavru
