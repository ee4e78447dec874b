#include "devices/pole_display.h"

#include <algorithm>
#include <cstddef>

#include "common/text_decoding.h"

namespace kavru::devices {

namespace {

using namespace std::string_literals;

Error not_one_of(std::string_view what, std::string_view text) {
  return Error{std::string(what) + ", not \"" + std::string(text) + "\""};
}

// The CP866 byte of a Cyrillic letter or sign, or 0 when it has none.
unsigned char cp866_byte(char32_t c) {
  if (c >= U'А' && c <= U'п') return static_cast<unsigned char>(0x80 + (c - U'А'));
  if (c >= U'р' && c <= U'я') return static_cast<unsigned char>(0xe0 + (c - U'р'));
  switch (c) {
    case U'Ё':
      return 0xf0;
    case U'ё':
      return 0xf1;
    case U'Є':
      return 0xf2;
    case U'є':
      return 0xf3;
    case U'Ї':
      return 0xf4;
    case U'ї':
      return 0xf5;
    case U'Ў':
      return 0xf6;
    case U'ў':
      return 0xf7;
    case U'№':
      return 0xfc;
    // Uzbek's Қ, Ғ and Ҳ are not in CP866: the plain letter they are made
    // from reads right to an Uzbek customer, where '?' would not.
    case U'Қ':
      return cp866_byte(U'К');
    case U'қ':
      return cp866_byte(U'к');
    case U'Ғ':
      return cp866_byte(U'Г');
    case U'ғ':
      return cp866_byte(U'г');
    case U'Ҳ':
      return cp866_byte(U'Х');
    case U'ҳ':
      return cp866_byte(U'х');
    default:
      return 0;
  }
}

char shown_as(CodePage page, char32_t c) {
  switch (c) {
    // Uzbek Latin writes oʻ and gʻ with a turned comma, and keyboards and
    // typists give any of these for it; one apostrophe reads the same.
    case U'`':
    case U'\u02bb':
    case U'\u02bc':
    case U'\u2018':
    case U'\u2019':
      return '\'';
    // Number formatting for ru and uz puts these between the thousands.
    case U'\u00a0':
    case U'\u202f':
      return ' ';
    default:
      break;
  }
  if (c >= 0x20 && c < 0x7f) return static_cast<char>(c);
  if (page == CodePage::cp866) {
    if (const unsigned char byte = cp866_byte(c); byte != 0) return static_cast<char>(byte);
  }
  return '?';
}

// ESC t n. Epson documents 17 as PC866 on its printers, and the display's
// pages as the printers' ones, but lists 17 among the display's pages
// without naming it: CP866 as 17 is the best reading, not confirmed on a
// DM-D itself.
std::string escpos_code_table(CodePage page) {
  switch (page) {
    case CodePage::cp866:
      return "\x1b\x74\x11"s;
    case CodePage::pc437:
      return "\x1b\x74\x00"s;
  }
  return {};
}

// The text of one line, exactly `columns` characters.
std::string fitted(CodePage page, int columns, std::string_view utf8) {
  std::string shown = map_text(page, utf8);
  shown.resize(static_cast<std::size_t>(columns), ' ');
  return shown;
}

}  // namespace

Result<PoleCommands> parse_pole_commands(std::string_view text) {
  if (text == "escpos") return PoleCommands::escpos;
  if (text == "cd5220") return PoleCommands::cd5220;
  return not_one_of("escpos or cd5220", text);
}

Result<CodePage> parse_code_page(std::string_view text) {
  if (text == "cp866") return CodePage::cp866;
  if (text == "pc437") return CodePage::pc437;
  return not_one_of("cp866 or pc437", text);
}

std::string map_text(CodePage page, std::string_view utf8) {
  std::string shown;
  shown.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const Utf8Step step = read_utf8(utf8, at);
    shown.push_back(shown_as(page, step.code_point));
    at += step.length;
  }
  return shown;
}

std::string clear_bytes(PoleCommands commands) {
  switch (commands) {
    // ESC @ clears the screen, homes the cursor and resets the modes.
    case PoleCommands::escpos:
      return "\x1b\x40";
    // A CD5220 left in its string mode by another program ignores every
    // command until FF or CAN: FF first, then ESC @.
    case PoleCommands::cd5220:
      return "\x0c\x1b\x40";
  }
  return {};
}

std::string show_bytes(PoleCommands commands, CodePage page, int columns,
                       const std::vector<std::string>& lines) {
  columns = std::clamp(columns, 0, kPoleMostColumns);
  const std::string first = fitted(page, columns, !lines.empty() ? lines[0] : "");
  const std::string second = fitted(page, columns, lines.size() > 1 ? lines[1] : "");
  // Overwrite mode, so that a full second line does not scroll the screen
  // up; the cursor off, so that no block blinks after the text; VT homes the
  // cursor to line 1 column 1.
  switch (commands) {
    case PoleCommands::escpos:
      return clear_bytes(commands) + "\x1f\x01" + "\x1f\x43\x00"s + escpos_code_table(page) +
             "\x0b" + first + "\x1f\x24\x01\x02" + second;
    // No command of the CD5220 set is known to choose the character table
    // (ESC c n chooses a font on some), so it stays the one the display is
    // set up with.
    case PoleCommands::cd5220:
      return clear_bytes(commands) + "\x1b\x11" + "\x1b\x5f\x00"s + "\x0b" + first +
             "\x1b\x6c\x01\x02" + second;
  }
  return {};
}

}  // namespace kavru::devices
