#pragma once
// A two-line customer pole display on a serial line: the bytes that show the
// page's lines on it, and the one-byte-per-character text those lines become.
// The display draws single bytes from its character table, so the page's
// UTF-8 is mapped here to that table and never reaches the display as it is:
// a stray byte would show as a wrong glyph, or be read as a command.
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace kavru::devices {

// The display's command set: Epson's DM-D (ESC/POS for displays) or the
// CD5220 set most other pole displays speak.
enum class PoleCommands { escpos, cd5220 };

// "escpos" or "cd5220".
Result<PoleCommands> parse_pole_commands(std::string_view text);

// The display's character table. `cp866` (DOS Cyrillic) shows Russian and
// Uzbek Cyrillic, and is the default; `pc437` is for displays that show
// ASCII only: every other character becomes '?'.
enum class CodePage { cp866, pc437 };

// "cp866" or "pc437".
Result<CodePage> parse_code_page(std::string_view text);

// The widest line show_bytes lays out; pole displays have 20 columns, a few
// 40.
inline constexpr int kPoleMostColumns = 80;

// The page's text as the display's bytes, one byte per character shown:
// printable ASCII as it is; the Uzbek Latin apostrophes (U+02BB, U+02BC,
// U+2018, U+2019 and the backquote) as '\''; the no-break spaces a number
// formatter puts between thousands (U+00A0, U+202F) as ' '; with cp866,
// Russian and Uzbek Cyrillic and the numero sign as their CP866 bytes (Uzbek
// Қ, Ғ and Ҳ, which CP866 lacks, as К, Г and Х); every other character,
// control characters included, and each invalid UTF-8 sequence as '?'.
std::string map_text(CodePage page, std::string_view utf8);

// Everything that shows `lines` on a display `columns` wide, redrawn from an
// initialised, empty screen so that nothing is added to what it showed
// before: the set-up (overwrite mode, cursor off and, for escpos, the
// character table), the first line at line 1 column 1, the second at line 2
// column 1. Each line is mapped with map_text, then cut or padded with
// spaces to exactly `columns` characters; lines past the second are not
// shown, and a missing line is blank. `columns` is taken between 0 and
// kPoleMostColumns.
std::string show_bytes(PoleCommands commands, CodePage page, int columns,
                       const std::vector<std::string>& lines);

// An empty screen, whatever mode the display was left in.
std::string clear_bytes(PoleCommands commands);

}  // namespace kavru::devices
