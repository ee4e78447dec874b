// Any text as a pole display's lines: each character must become exactly one
// byte, printable ASCII or the CP866 byte of that very letter (read back here
// through CP866's own layout), never a control byte or a UTF-8 byte copied;
// and the screen must be the set's fixed commands around both lines, each
// exactly the width.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_decoding.h"
#include "devices/pole_display.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using kavru::devices::CodePage;
using kavru::devices::PoleCommands;
using kavru::fuzz::require;
using kavru::fuzz::take_choice;
using namespace std::string_literals;

// The letter a CP866 byte at 0x80 or above stands for, from the code page's
// layout; 0 for the bytes map_text must never give.
char32_t cp866_letter(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0xaf) return U'\u0410' + (byte - 0x80);  // А to п
  if (byte >= 0xe0 && byte <= 0xef) return U'\u0440' + (byte - 0xe0);  // р to я
  switch (byte) {
    case 0xf0:
      return U'\u0401';  // Ё
    case 0xf1:
      return U'\u0451';  // ё
    case 0xf2:
      return U'\u0404';  // Є
    case 0xf3:
      return U'\u0454';  // є
    case 0xf4:
      return U'\u0407';  // Ї
    case 0xf5:
      return U'\u0457';  // ї
    case 0xf6:
      return U'\u040e';  // Ў
    case 0xf7:
      return U'\u045e';  // ў
    case 0xfc:
      return U'\u2116';  // №
    default:
      return 0;
  }
}

// Uzbek's letters with a descender or hook, shown as the plain letter.
char32_t plain_letter(char32_t c) {
  switch (c) {
    case U'\u049a':
      return U'\u041a';  // Қ К
    case U'\u049b':
      return U'\u043a';  // қ к
    case U'\u0492':
      return U'\u0413';  // Ғ Г
    case U'\u0493':
      return U'\u0433';  // ғ г
    case U'\u04b2':
      return U'\u0425';  // Ҳ Х
    case U'\u04b3':
      return U'\u0445';  // ҳ х
    default:
      return c;
  }
}

bool is_apostrophe(char32_t c) {
  return c == U'\'' || c == U'`' || c == U'\u02bb' || c == U'\u02bc' || c == U'\u2018' ||
         c == U'\u2019';
}

void check_mapped(CodePage page, std::string_view utf8, const std::string& shown) {
  std::size_t characters = 0;
  for (std::size_t at = 0; at < utf8.size(); ++characters) {
    const kavru::Utf8Step step = kavru::read_utf8(utf8, at);
    at += step.length;
    require(characters < shown.size(), "one byte shown per character");
    const char32_t c = step.code_point;
    const auto byte = static_cast<unsigned char>(shown[characters]);
    require(byte >= 0x20 && byte != 0x7f, "no control byte is shown");
    if (byte >= 0x80) {
      require(page == CodePage::cp866, "an ASCII display gets ASCII only");
      require(cp866_letter(byte) != 0 && cp866_letter(byte) == plain_letter(c),
              "a byte above ASCII is the CP866 byte of the character");
    } else if (byte == '\'') {
      require(is_apostrophe(c), "an apostrophe is shown for an apostrophe");
    } else if (byte == ' ') {
      require(c == U' ' || c == U'\u00a0' || c == U'\u202f', "a space is shown for a space");
    } else if (byte != '?') {
      require(c == byte, "printable ASCII is shown as it is");
    }
    if (c >= 0x20 && c < 0x7f && c != U'`') require(byte == c, "printable ASCII stays");
  }
  require(characters == shown.size(), "no byte is shown for nothing");
}

// The fixed commands around the lines, as the displays' manuals give them.
std::string before_first(PoleCommands commands, CodePage page) {
  if (commands == PoleCommands::cd5220) return "\x0c\x1b\x40\x1b\x11\x1b\x5f\x00\x0b"s;
  return "\x1b\x40\x1f\x01\x1f\x43\x00\x1b\x74"s + (page == CodePage::cp866 ? '\x11' : '\x00') +
         "\x0b";
}

std::string before_second(PoleCommands commands) {
  return commands == PoleCommands::cd5220 ? "\x1b\x6c\x01\x02" : "\x1f\x24\x01\x02";
}

}  // namespace

// Fields: the choices (command set and code page, then the columns as a
// signed byte), then up to three lines.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto fields = kavru::fuzz::split_fields(data, size, 5);
  std::string_view choices = fields[0];
  const unsigned kinds = take_choice(choices);
  const auto commands = kinds & 1 ? PoleCommands::cd5220 : PoleCommands::escpos;
  const auto page = kinds & 2 ? CodePage::pc437 : CodePage::cp866;
  int columns = static_cast<int>(take_choice(choices));
  if (columns >= 128) columns -= 256;
  const std::size_t line_count = take_choice(choices) % 4;
  std::vector<std::string> lines(fields.begin() + 1, fields.begin() + 1 + line_count);

  for (const auto& line : lines) {
    check_mapped(CodePage::cp866, line, kavru::devices::map_text(CodePage::cp866, line));
    check_mapped(CodePage::pc437, line, kavru::devices::map_text(CodePage::pc437, line));
  }

  const std::string sent = kavru::devices::show_bytes(commands, page, columns, lines);
  const auto width =
      static_cast<std::size_t>(std::clamp(columns, 0, kavru::devices::kPoleMostColumns));
  const std::string first = before_first(commands, page);
  const std::string second = before_second(commands);
  require(sent.size() == first.size() + width + second.size() + width,
          "the screen is the commands and two lines the width");
  require(sent.starts_with(first), "the screen starts afresh");
  require(sent.compare(first.size() + width, second.size(), second) == 0,
          "the second line starts at line 2 column 1");
  for (std::size_t index = 0; index < 2; ++index) {
    const std::string shown = sent.substr(index == 0 ? first.size() : sent.size() - width, width);
    std::string expected = index < lines.size() ? kavru::devices::map_text(page, lines[index]) : "";
    expected.resize(width, ' ');
    require(shown == expected, "a line is its text cut or padded to the width");
  }
  return 0;
}
