/*
 * Checks the exact bytes sent to a customer pole display, for two command sets and two code pages.
 * Text goes from UTF-8 to one byte per character through map_text; show_bytes then fits each line
 * to the width and puts the command set's bytes before and between the two lines. The expected
 * strings are built from the constants below plus the visible text, so a changed command shows up
 * in every case that uses it. Setting names and the clear command are checked on their own.
 */
#include "devices/pole_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavru::devices {
namespace {

using namespace std::string_literals;

// What comes before the first line, and between the two, in each set.
const std::string kEscposCp866 = "\x1b\x40\x1f\x01\x1f\x43\x00\x1b\x74\x11\x0b"s;
// Differs from the CP866 start in one byte, the tenth: 00 in place of 11. The `s` suffix matters
// wherever a command holds a 00, since a plain literal turned into a string would end there, here
// after six bytes.
const std::string kEscposPc437 = "\x1b\x40\x1f\x01\x1f\x43\x00\x1b\x74\x00\x0b"s;
const std::string kEscposLine2 = "\x1f\x24\x01\x02"s;
// One start serves both code pages: the PC437 case on a CD5220 expects these same bytes.
const std::string kCd5220Start = "\x0c\x1b\x40\x1b\x11\x1b\x5f\x00\x0b"s;
const std::string kCd5220Line2 = "\x1b\x6c\x01\x02"s;

// Takes unsigned char because values such as 0xe2 do not fit a signed char and would be refused in
// a braced list of char.
std::string bytes(std::initializer_list<unsigned char> list) { return {list.begin(), list.end()}; }

TEST(PoleDisplay, CommandSetsAndCodePagesAreParsedByName) {
  EXPECT_EQ(*parse_pole_commands("escpos"), PoleCommands::escpos);
  EXPECT_EQ(*parse_pole_commands("cd5220"), PoleCommands::cd5220);
  EXPECT_EQ(*parse_code_page("cp866"), CodePage::cp866);
  EXPECT_EQ(*parse_code_page("pc437"), CodePage::pc437);
  for (const char* wrong : {"", "ESCPOS", "cd 5220", "escpos "}) {
    // Names match exactly: case, inner spaces and a trailing space all count. The ASSERT has to
    // come before error() is read, as only a failed parse has a message, and that message quotes
    // the wrong word unchanged.
    const auto parsed = parse_pole_commands(wrong);
    ASSERT_FALSE(parsed.ok()) << wrong;
    EXPECT_EQ(parsed.error().message, "escpos or cd5220, not \""s + wrong + "\"");
  }
  for (const char* wrong : {"", "CP866", "cp437", "utf-8"}) {
    const auto parsed = parse_code_page(wrong);
    ASSERT_FALSE(parsed.ok()) << wrong;
    EXPECT_EQ(parsed.error().message, "cp866 or pc437, not \""s + wrong + "\"");
  }
}

// Whatever the page cannot show becomes a single '?', so the columns can be counted in bytes
// afterwards. Control characters are replaced too, which keeps text from carrying commands to the
// display. Malformed UTF-8 gives one '?' for each U+FFFD a decoder would report: E2 82 cut short
// is one, the overlong C0 AF two, the surrogate ED A0 80 three.
TEST(PoleDisplay, TextIsOneByteOfTheCodePagePerCharacter) {
  struct Case {
    const char* what;
    CodePage page;
    std::string utf8;
    std::string shown;
  } cases[] = {
      {"ASCII as it is", CodePage::cp866, "Rahmat! 100%", "Rahmat! 100%"},
      {"Uzbek Latin", CodePage::cp866, "Jami: 12 000 soʻm", "Jami: 12 000 so'm"},
      {"every apostrophe of oʻ and gʻ", CodePage::pc437, "oʻ gʼ o‘ g’ o`", "o' g' o' g' o'"},
      {"Russian", CodePage::cp866, "Итого: 12 000 сум",
       bytes({0x88, 0xe2, 0xae, 0xa3, 0xae}) + ": 12 000 " + bytes({0xe1, 0xe3, 0xac})},
      {"the ends of each run of the alphabet", CodePage::cp866, "АЯапря",
       bytes({0x80, 0x9f, 0xa0, 0xaf, 0xe0, 0xef})},
      {"Ё, ё and the numero sign", CodePage::cp866, "Ёё №5", bytes({0xf0, 0xf1, ' ', 0xfc, '5'})},
      {"Uzbek Cyrillic", CodePage::cp866, "Ўзбекистон ўқувчи",
       bytes({0xf6, 0xa7, 0xa1, 0xa5, 0xaa, 0xa8, 0xe1, 0xe2, 0xae, 0xad, ' ', 0xf7, 0xaa, 0xe3,
              0xa2, 0xe7, 0xa8})},
      {"Қ, Ғ and Ҳ as К, Г and Х", CodePage::cp866, "ҚқҒғҲҳ",
       bytes({0x8a, 0xaa, 0x83, 0xa3, 0x95, 0xe5})},
      {"no-break spaces between thousands", CodePage::cp866, "12\u00a0000 12\u202f000",
       "12 000 12 000"},
      {"Cyrillic on an ASCII display", CodePage::pc437, "Итого: №1", "?????: ?1"},
      {"emoji", CodePage::cp866, "ok 😀!", "ok ?!"},
      {"CJK", CodePage::cp866, "中文", "??"},
      {"Latin letters neither page has here", CodePage::pc437, "café", "caf?"},
      {"control characters", CodePage::cp866, "a\tb\nc\x1b@\x0c\x7f\u0085", "a?b?c?@???"},
      {"a NUL", CodePage::cp866, "a\0b"s, "a?b"},
      {"a byte that starts nothing", CodePage::cp866, "a\xffz", "a?z"},
      {"a sequence cut short", CodePage::cp866, "\xd0\x98\xd0", bytes({0x88, '?'})},
      {"a three-byte sequence cut short is one", CodePage::cp866, "\xe2\x82x", "?x"},
      {"an overlong form", CodePage::cp866, "\xc0\xaf", "??"},
      {"a surrogate", CodePage::cp866, "\xed\xa0\x80", "???"},
      {"U+FFFD itself", CodePage::cp866, "\uFFFD", "?"},
  };
  for (const auto& c : cases) EXPECT_EQ(map_text(c.page, c.utf8), c.shown) << c.what;
}

// Each line is mapped first, then cut or padded with spaces, so old text is overwritten to the
// last column. "Jami: 12 000 soʻm" is 17 characters and gets 3 spaces at 20 columns; "Итого: 12
// 000 сум" at 5 columns keeps "Итого", 5 bytes on the display though 10 in UTF-8.
TEST(PoleDisplay, ShowRedrawsBothLinesExactlyTheWidth) {
  const std::string kBlank(20, ' ');
  struct Case {
    const char* what;
    PoleCommands commands;
    CodePage page;
    // Zero or less sends the commands with no text at all, and 1000 is brought down to
    // kPoleMostColumns.
    int columns;
    // Any number of lines is accepted: missing ones are drawn blank, and those after the second
    // are ignored.
    std::vector<std::string> lines;
    std::string sent;
  } cases[] = {
      {"two lines, Epson",
       PoleCommands::escpos,
       CodePage::cp866,
       20,
       {"Jami: 12 000 soʻm", "Rahmat!"},
       kEscposCp866 + "Jami: 12 000 so'm   " + kEscposLine2 + "Rahmat!             "},
      {"two lines, CD5220",
       PoleCommands::cd5220,
       CodePage::cp866,
       20,
       {"Jami: 12 000 soʻm", "Rahmat!"},
       kCd5220Start + "Jami: 12 000 so'm   " + kCd5220Line2 + "Rahmat!             "},
      {"PC437 chosen on an Epson",
       PoleCommands::escpos,
       CodePage::pc437,
       20,
       {"Total", "5.00"},
       kEscposPc437 + "Total               " + kEscposLine2 + "5.00                "},
      {"no table command on a CD5220",
       PoleCommands::cd5220,
       CodePage::pc437,
       20,
       {"Total", "5.00"},
       kCd5220Start + "Total               " + kCd5220Line2 + "5.00                "},
      {"a third line is not shown",
       PoleCommands::escpos,
       CodePage::cp866,
       20,
       {"one", "two", "three"},
       kEscposCp866 + "one                 " + kEscposLine2 + "two                 "},
      {"a long line is cut",
       PoleCommands::cd5220,
       CodePage::cp866,
       20,
       {"123456789012345678901234", "x"},
       kCd5220Start + "12345678901234567890" + kCd5220Line2 + "x                   "},
      {"cut by characters, not UTF-8 bytes",
       PoleCommands::escpos,
       CodePage::cp866,
       5,
       {"Итого: 12 000 сум", "сумма"},
       kEscposCp866 + bytes({0x88, 0xe2, 0xae, 0xa3, 0xae}) + kEscposLine2 +
           bytes({0xe1, 0xe3, 0xac, 0xac, 0xa0})},
      {"one line: the second blank",
       PoleCommands::escpos,
       CodePage::cp866,
       20,
       {"Salom"},
       kEscposCp866 + "Salom               " + kEscposLine2 + kBlank},
      {"no lines: both blank",
       PoleCommands::cd5220,
       CodePage::cp866,
       20,
       {},
       kCd5220Start + kBlank + kCd5220Line2 + kBlank},
      {"a 40-column display",
       PoleCommands::escpos,
       CodePage::cp866,
       40,
       {"a", "b"},
       kEscposCp866 + "a" + std::string(39, ' ') + kEscposLine2 + "b" + std::string(39, ' ')},
      {"a line's commands are shown as '?'",
       PoleCommands::escpos,
       CodePage::cp866,
       6,
       {"\x1b@\x0c\x1f$\x01\x02", "ok\r\n"},
       kEscposCp866 + "?@??$?" + kEscposLine2 + "ok??  "},
      {"no columns",
       PoleCommands::escpos,
       CodePage::cp866,
       0,
       {"a", "b"},
       kEscposCp866 + kEscposLine2},
      {"fewer than none",
       PoleCommands::cd5220,
       CodePage::cp866,
       -3,
       {"a", "b"},
       kCd5220Start + kCd5220Line2},
      {"more than the widest",
       PoleCommands::cd5220,
       CodePage::cp866,
       1000,
       {"a", ""},
       kCd5220Start + "a" + std::string(kPoleMostColumns - 1, ' ') + kCd5220Line2 +
           std::string(kPoleMostColumns, ' ')},
  };
  for (const auto& c : cases) {
    // Compares whole strings, lengths included, so the bytes after a 00 in a command are checked
    // as well.
    EXPECT_EQ(show_bytes(c.commands, c.page, c.columns, c.lines), c.sent) << c.what;
  }
}

// The same bytes open the start sequences above: 1B 40 for escpos, 0C 1B 40 for cd5220. Clearing
// sends no text and chooses no code page.
TEST(PoleDisplay, ClearInitialisesTheDisplay) {
  EXPECT_EQ(clear_bytes(PoleCommands::escpos), "\x1b\x40");
  // FF first: a CD5220 in its string mode takes no other command.
  EXPECT_EQ(clear_bytes(PoleCommands::cd5220), "\x0c\x1b\x40");
}

}  // namespace
}  // namespace kavru::devices
