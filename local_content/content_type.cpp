/*
 * Picks a MIME type for a page from its path and bytes. choose_content_type tries the content
 * first through sniff_content_type, which tests binary signatures, then HTML openings, then XML
 * and script prefixes; when nothing matches, or the path ends in .svg, content_type_for_extension
 * decides from the name. That last step falls back to text/html, so a type is always returned. The
 * tables are constant and searched from the top, which makes the order of the signatures part of
 * the logic.
 */
#include "local_content/content_type.h"

#include <array>
#include <cctype>

namespace kavru {

namespace {

// A fixed byte pattern at an offset; '?' in `bytes` matches any byte when
// `any_marks` is set (used for the length fields of container formats).
struct Signature {
  // Counted from the start of the body. The ftyp patterns use 4 because an MP4-style file opens
  // with a four-byte box size, and the entries at 30 skip the fixed part of a ZIP local file
  // header.
  std::size_t offset;
  // The sv literals keep embedded zero bytes: "\0asm"sv has four bytes, where a view made from a
  // plain char pointer would be empty.
  std::string_view bytes;
  std::string_view type;
  bool any_marks = false;
};

using namespace std::string_view_literals;

// Order matters: more specific patterns stand before the ones they refine.
constexpr std::array kBinarySignatures{
    // executables and byte code
    Signature{0, "\x7F" "ELF"sv, "application/x-executable"},
    Signature{0, "\xFE\xED\xFA\xCE"sv, "application/x-mach-binary"},
    Signature{0, "\xFE\xED\xFA\xCF"sv, "application/x-mach-binary"},
    Signature{0, "\xCE\xFA\xED\xFE"sv, "application/x-mach-binary"},
    Signature{0, "\xCF\xFA\xED\xFE"sv, "application/x-mach-binary"},
    Signature{0, "MZ"sv, "application/vnd.microsoft.portable-executable"},
    Signature{0, "\0asm"sv, "application/wasm"},
    Signature{0, "dex\n"sv, "application/vnd.android.dex"},
    Signature{0, "\xCA\xFE\xBA\xBE"sv, "application/java"},
    // images
    Signature{0, "\x89PNG\r\n\x1A\n"sv, "image/png"},
    Signature{0, "\xFF\xD8\xFF"sv, "image/jpeg"},
    Signature{0, "GIF87a"sv, "image/gif"},
    Signature{0, "GIF89a"sv, "image/gif"},
    Signature{0, "RIFF????WEBP"sv, "image/webp", true},
    Signature{4, "ftypavif"sv, "image/avif"},
    Signature{4, "ftypheic"sv, "image/heif"},
    Signature{4, "ftypmif1"sv, "image/heif"},
    Signature{0, "\xFF\x0A"sv, "image/jxl"},
    Signature{0, "II*\0"sv, "image/tiff"},
    Signature{0, "MM\0*"sv, "image/tiff"},
    Signature{0, "BM"sv, "image/bmp"},
    Signature{0, "\0\0\1\0"sv, "image/vnd.microsoft.icon"},
    Signature{0, "8BPS"sv, "image/vnd.adobe.photoshop"},
    // video
    Signature{4, "ftypM4A "sv, "audio/m4a"},
    Signature{4, "ftypqt  "sv, "video/quicktime"},
    Signature{4, "ftyp"sv, "video/mp4"},
    Signature{0, "\x1A\x45\xDF\xA3"sv, "video/webm"},
    Signature{0, "RIFF????AVI "sv, "video/x-msvideo", true},
    Signature{0, "FLV\x01"sv, "video/x-flv"},
    Signature{0, "\0\0\1\xBA"sv, "video/mpeg"},
    Signature{0, "\0\0\1\xB3"sv, "video/mpeg"},
    // audio
    Signature{0, "ID3"sv, "audio/mpeg"},
    Signature{0, "\xFF\xFB"sv, "audio/mpeg"},
    Signature{0, "\xFF\xF3"sv, "audio/mpeg"},
    Signature{0, "\xFF\xF2"sv, "audio/mpeg"},
    Signature{0, "OggS"sv, "audio/ogg"},
    Signature{0, "fLaC"sv, "audio/x-flac"},
    Signature{0, "RIFF????WAVE"sv, "audio/x-wav", true},
    Signature{0, "FORM????AIFF"sv, "audio/aiff", true},
    Signature{0, "MThd"sv, "audio/midi"},
    Signature{0, "#!AMR"sv, "audio/amr"},
    // fonts
    Signature{0, "wOFF"sv, "font/woff"},
    Signature{0, "wOF2"sv, "font/woff2"},
    Signature{0, "\0\1\0\0\0"sv, "font/ttf"},
    Signature{0, "OTTO"sv, "font/otf"},
    // documents
    Signature{0, "%PDF-"sv, "application/pdf"},
    Signature{0, "{\\rtf"sv, "application/rtf"},
    Signature{0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, "application/x-ole-storage"},
    Signature{0, "PK\3\4????????????????????????[Content_Types].xml"sv,
              "application/vnd.openxmlformats-officedocument", true},
    Signature{30, "mimetypeapplication/epub+zip"sv, "application/epub+zip"},
    Signature{30, "mimetypeapplication/vnd.oasis.opendocument.text"sv,
              "application/vnd.oasis.opendocument.text"},
    Signature{30, "mimetypeapplication/vnd.oasis.opendocument.spreadsheet"sv,
              "application/vnd.oasis.opendocument.spreadsheet"},
    Signature{0, "SQLite format 3\0"sv, "application/vnd.sqlite3"},
    // archives
    Signature{0, "PK\3\4"sv, "application/zip"},
    Signature{0, "PK\5\6"sv, "application/zip"},
    Signature{0, "\x1F\x8B"sv, "application/gzip"},
    Signature{0, "BZh"sv, "application/x-bzip2"},
    Signature{0, "\xFD" "7zXZ\0"sv, "application/x-xz"},
    Signature{0, "7z\xBC\xAF\x27\x1C"sv, "application/x-7z-compressed"},
    Signature{0, "Rar!\x1A\x07"sv, "application/vnd.rar"},
    Signature{0, "\x28\xB5\x2F\xFD"sv, "application/zstd"},
    Signature{0, "LZIP"sv, "application/x-lzip"},
    Signature{0, "MSCF"sv, "application/vnd.ms-cab-compressed"},
    Signature{0, "!<arch>\ndebian"sv, "application/vnd.debian.binary-package"},
    Signature{0, "!<arch>\n"sv, "application/x-archive"},
    Signature{0, "\xED\xAB\xEE\xDB"sv, "application/x-rpm"},
    Signature{257, "ustar"sv, "application/x-tar"},
    Signature{0, "Cr24"sv, "application/x-chrome-extension"},
};

// Must be upper case, as starts_with_ignoring_case raises just the text, not the prefix.
constexpr std::array<std::string_view, 17> kHtmlOpenings{
    "<!DOCTYPE HTML", "<HTML", "<HEAD",  "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE",
    "<A",             "<STYLE", "<TITLE", "<B",     "<BODY",   "<BR", "<P",   "<!--"};

bool matches(const Signature& signature, std::string_view body) {
  // Without this check the loop could read past the end. The tar entry needs 257 + 5 = 262 bytes,
  // so a shorter body cannot match it.
  if (body.size() < signature.offset + signature.bytes.size()) return false;
  for (std::size_t i = 0; i < signature.bytes.size(); ++i) {
    const char expected = signature.bytes[i];
    if (signature.any_marks && expected == '?') continue;
    if (body[signature.offset + i] != expected) return false;
  }
  return true;
}

bool is_html_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

std::string_view skip_space(std::string_view body) {
  std::size_t start = 0;
  while (start < body.size() && is_html_space(body[start])) ++start;
  // An all-space body gives start == size, for which substr returns an empty view.
  return body.substr(start);
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // The cast matters, as toupper is undefined for negative char values, which bytes from 0x80 up
    // can be.
    if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

bool looks_like_html(std::string_view body) {
  const std::string_view text = skip_space(body);
  for (std::string_view opening : kHtmlOpenings) {
    // The byte after the opening must close or separate the tag name, so short names do not claim
    // longer ones: "<br>" fails "<B" because r follows, then matches "<BR". A body ending right
    // after the opening does not match.
    if (starts_with_ignoring_case(text, opening) && text.size() > opening.size() &&
        (text[opening.size()] == '>' || text[opening.size()] == ' ')) {
      return true;
    }
  }
  return false;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::optional<std::string> sniff_content_type(std::string_view body) {
  // First match wins. A body with ftypavif at offset 4 also fits the plain ftyp entry, and reads
  // as image/avif because that entry stands earlier.
  for (const Signature& signature : kBinarySignatures) {
    if (matches(signature, body)) return std::string(signature.type);
  }
  if (looks_like_html(body)) return "text/html";
  if (skip_space(body).starts_with("<?xml")) return "text/xml";
  // The body must open with these two bytes, with no space skipped; "#!AMR" has already been taken
  // by the audio signature.
  if (body.starts_with("#!")) return "text/x-shellscript";
  return std::nullopt;
}

std::string content_type_for_extension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  // Without a dot the whole path counts as the extension, so "/about" finds no entry and becomes
  // text/html. The comparison is case-sensitive, and the last dot may sit in a folder name:
  // "/v1.2/page" gives "2/page".
  const std::string_view extension = dot == std::string_view::npos ? path : path.substr(dot + 1);
  struct Entry {
    std::string_view extension;
    std::string_view type;
  };
  static constexpr std::array<Entry, 16> kTypes{{
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"bin", "application/octet-stream"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
  }};
  for (const Entry& entry : kTypes) {
    if (entry.extension == extension) return std::string(entry.type);
  }
  return "text/html";
}

std::string choose_content_type(std::string_view path, std::string_view body) {
  // An SVG file often opens with "<?xml", which sniffing would report as text/xml; going by the
  // name gives image/svg+xml.
  if (!ends_with(path, ".svg")) {
    if (auto sniffed = sniff_content_type(body); sniffed && *sniffed != "text/plain") {
      return *sniffed;
    }
  }
  return content_type_for_extension(path);
}

}  // namespace kavru
