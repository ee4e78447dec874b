#include "printing/printer_job.h"

#include <gtest/gtest.h>

namespace kavru::printing {
namespace {

const std::string kEscP2("\x1bp\x00\x19\xfa", 5);
const std::string kEscP5("\x1bp\x01\x19\xfa", 5);
const std::string kRealtime2("\x10\x14\x01\x00\x01", 5);
const std::string kRealtime5("\x10\x14\x01\x01\x01", 5);

PrinterStatus status(Online online, Paper paper, Cover cover) {
  return PrinterStatus{online, paper, cover, Drawer::unknown};
}

// Every state a printer answers in: what a print sends, and the drawer's
// bytes on each pin. A print is held back from no paper or an open cover,
// whatever else is said; the drawer opens in every state, in real time
// exactly when a print is held back.
TEST(PrinterJob, TheDrawerOpensWhateverThePaperAndPrintsAreHeldBack) {
  struct Case {
    const char* name;
    PrinterStatus status;
    const char* refusal;  // nullptr: the print goes
    bool realtime;
  } cases[] = {
      {"not answered", PrinterStatus{}, nullptr, false},
      {"online, all fine", status(Online::online, Paper::ok, Cover::closed), nullptr, false},
      {"paper near its end", status(Online::online, Paper::near_end, Cover::closed), nullptr,
       false},
      {"offline, busy feeding", status(Online::offline, Paper::ok, Cover::closed), nullptr, false},
      {"offline, paper out", status(Online::offline, Paper::out, Cover::closed),
       "the receipt printer is out of paper", true},
      // A printer stopped by the paper end may answer the first query online.
      {"paper out, online said", status(Online::online, Paper::out, Cover::closed),
       "the receipt printer is out of paper", true},
      {"paper out, nothing else known", status(Online::unknown, Paper::out, Cover::unknown),
       "the receipt printer is out of paper", true},
      {"offline, cover open", status(Online::offline, Paper::ok, Cover::open),
       "the receipt printer's cover is open", true},
      {"cover open, nothing else known", status(Online::unknown, Paper::unknown, Cover::open),
       "the receipt printer's cover is open", true},
      {"paper out and cover open", status(Online::offline, Paper::out, Cover::open),
       "the receipt printer is out of paper", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto printed = bytes_for(print_job("\x1b@A\n"), c.status);
    if (c.refusal) {
      ASSERT_FALSE(printed);
      EXPECT_EQ(printed.error().message, c.refusal);
    } else {
      ASSERT_TRUE(printed);
      EXPECT_EQ(*printed, "\x1b@A\n");
    }
    auto pin2 = bytes_for(drawer_job(DrawerPin::pin2), c.status);
    auto pin5 = bytes_for(drawer_job(DrawerPin::pin5), c.status);
    ASSERT_TRUE(pin2);
    ASSERT_TRUE(pin5);
    EXPECT_EQ(*pin2, c.realtime ? kRealtime2 : kEscP2);
    EXPECT_EQ(*pin5, c.realtime ? kRealtime5 : kEscP5);
  }
}

// The states the printer's own answers give, through the parser: the bytes
// the e2e stand-ins answer with.
TEST(PrinterJob, TheDrawerBytesFollowThePrintersAnswers) {
  struct Case {
    std::string answers;
    const std::string& drawer;
  } cases[] = {
      {"", kEscP2},
      {"\x12\x12\x12", kEscP2},
      {"\x12\x32\x72", kRealtime2},  // paper end stopped it
      {"\x1a\x16\x12", kRealtime2},  // offline: the cover is open
      {"\x1a\x32\x7e", kRealtime2},  // out of paper, as the three queries say it
      {"\x12\x12\x1e", kEscP2},      // near its end, still printing
  };
  for (const Case& c : cases) {
    auto bytes = bytes_for(drawer_job(DrawerPin::pin2), parse_status_answers(c.answers));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, c.drawer) << testing::PrintToString(c.answers);
  }
}

}  // namespace
}  // namespace kavru::printing
