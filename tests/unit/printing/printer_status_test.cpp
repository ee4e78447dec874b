/*
 * Checks the two sources of a PrinterStatus: the bytes a printer answers to the three status
 * queries, read by position, and the state number and reason words of a CUPS queue. Whatever a
 * source does not tell stays unknown. refusal then turns a status into a message, or into nothing
 * when there is no ground to refuse the job.
 */
#include "printing/printer_status.h"

#include <gtest/gtest.h>

namespace kavru::printing {
namespace {

constexpr Online kOn = Online::online;
constexpr Online kOff = Online::offline;

// Serves the failure messages only; gtest evaluates what is streamed after a comparison only when
// that comparison fails.
std::string describe(const PrinterStatus& s) {
  return std::string(to_string(s.online)) + " paper " + std::string(to_string(s.paper)) +
         " cover " + std::string(to_string(s.cover)) + " drawer " +
         std::string(to_string(s.drawer));
}

TEST(PrinterStatus, QueriesAskForPrinterOfflineCauseAndPaper) {
  // The three queries of three bytes differ only in their last byte. Their order here decides
  // which answer byte means what.
  EXPECT_EQ(kStatusQueries, std::string_view("\x10\x04\x01\x10\x04\x02\x10\x04\x04", 9));
}

TEST(PrinterStatus, AnswersReadInQueryOrder) {
  struct Case {
    std::string answers;
    PrinterStatus status;
  } cases[] = {
      {"", {}},
      {"\x12", {kOn, Paper::unknown, Cover::unknown, Drawer::closed}},
      {"\x16", {kOn, Paper::unknown, Cover::unknown, Drawer::open}},
      {"\x1a", {kOff, Paper::unknown, Cover::unknown, Drawer::closed}},
      {"\x12\x12", {kOn, Paper::unknown, Cover::closed, Drawer::closed}},
      {"\x12\x12\x12", {kOn, Paper::ok, Cover::closed, Drawer::closed}},
      // Extra bytes (a late answer to something else) are not read.
      {std::string("\x12\x12\x12\x00\xff", 5), {kOn, Paper::ok, Cover::closed, Drawer::closed}},
      // Offline because the cover is open.
      {"\x1a\x16\x12", {kOff, Paper::ok, Cover::open, Drawer::closed}},
      // Stopped by the paper end: out, even before the sensor byte.
      {"\x1a\x32", {kOff, Paper::out, Cover::closed, Drawer::closed}},
      {"\x1a\x32\x12", {kOff, Paper::out, Cover::closed, Drawer::closed}},
      // An error makes it offline though the first byte said online.
      {"\x12\x52\x12", {kOff, Paper::ok, Cover::closed, Drawer::closed}},
      {"\x12\x12\x1e", {kOn, Paper::near_end, Cover::closed, Drawer::closed}},
      {"\x12\x12\x72", {kOn, Paper::out, Cover::closed, Drawer::closed}},
      {"\x12\x12\x7e", {kOn, Paper::out, Cover::closed, Drawer::closed}},
      // Half of a sensor's pair of bits is not a reading of it.
      {"\x12\x12\x16", {kOn, Paper::ok, Cover::closed, Drawer::closed}},
      {"\x12\x12\x32", {kOn, Paper::ok, Cover::closed, Drawer::closed}},
  };
  // 0x12 is an answer with nothing to report, and the others add bits to it. In the first byte
  // 0x04 is an open drawer and 0x08 offline; in the second 0x04 is an open cover, 0x20 a stop for
  // lack of paper and 0x40 an error. In the third 0x0c is paper near its end and 0x60 paper out,
  // so 0x7e, which has both, reads as out.
  for (const auto& c : cases) {
    EXPECT_EQ(parse_status_answers(c.answers), c.status)
        << testing::PrintToString(c.answers) << ": " << describe(parse_status_answers(c.answers));
  }
}

TEST(PrinterStatus, AnAnswerWithoutTheFixedBitsLeavesItsFieldsUnknown) {
  // A valid answer has 0x02 and 0x10 set and 0x01 and 0x80 clear. 0x13 and 0x92 each set one bit
  // that must be clear, while 0x10 and 0x02 each lack one that must be set.
  for (char noise : {'\x00', '\xff', '\x13', '\x92', '\x10', '\x02', 'A', '\n'}) {
    const std::string first = std::string(1, noise) + "\x12\x12";
    // The bad byte still takes up its position, so the other two are read as usual. A second
    // answer without trouble does not make the printer online; only the first can.
    EXPECT_EQ(parse_status_answers(first),
              (PrinterStatus{Online::unknown, Paper::ok, Cover::closed, Drawer::unknown}))
        << int(noise);
    const std::string second = std::string("\x12") + noise + "\x12";
    // Only the cover is lost here, since online and drawer come from the first answer and paper
    // from the third.
    EXPECT_EQ(parse_status_answers(second),
              (PrinterStatus{kOn, Paper::ok, Cover::unknown, Drawer::closed}))
        << int(noise);
    const std::string third = std::string("\x12\x12") + noise;
    EXPECT_EQ(parse_status_answers(third),
              (PrinterStatus{kOn, Paper::unknown, Cover::closed, Drawer::closed}))
        << int(noise);
  }
}

TEST(PrinterStatus, CupsQueueStateAndReasons) {
  struct Case {
    int state;
    std::vector<std::string> reasons;
    PrinterStatus status;
  } cases[] = {
      {3, {}, {kOn}},
      {4, {"none"}, {kOn}},
      {5, {"none"}, {kOff}},
      {5, {"paused"}, {kOff}},
      {0, {}, {}},
      {6, {}, {}},
      {3, {"offline-report"}, {kOff}},
      {4, {"connecting-to-device"}, {kOff}},
      {0, {"shutdown"}, {kOff}},
      {3, {"timed-out-error"}, {kOff}},
      {3, {"media-empty-error"}, {kOn, Paper::out}},
      {3, {"media-needed"}, {kOn, Paper::out}},
      {3, {"media-low-report"}, {kOn, Paper::near_end}},
      {3, {"media-low-warning", "media-empty-error"}, {kOn, Paper::out}},
      {3, {"media-empty-error", "media-low-warning"}, {kOn, Paper::out}},
      {3, {"cover-open-error"}, {kOn, Paper::unknown, Cover::open}},
      {3, {"door-open-warning"}, {kOn, Paper::unknown, Cover::open}},
      {5, {"media-empty-error", "cover-open", "offline"}, {kOff, Paper::out, Cover::open}},
      // Other reasons, a vendor's, other cases and near misses say nothing.
      {3, {"toner-low", "com.example-media-empty", "Media-Empty", "media-empty-fatal"}, {kOn}},
      {3, {"media-emptyish", "-error", "", "cover-open-error-report"}, {kOn}},
  };
  // States 3 and 4, idle and processing in IPP, read as online, 5 as offline and others as
  // unknown, but an offline reason overrides the state. Reasons match as whole words after one
  // -report, -warning or -error ending is taken off: cover-open-error counts,
  // cover-open-error-report does not. Paper out wins over paper low in either order.
  for (const auto& c : cases) {
    EXPECT_EQ(status_from_cups(c.state, c.reasons), c.status)
        << c.state << " " << testing::PrintToString(c.reasons) << ": "
        << describe(status_from_cups(c.state, c.reasons));
  }
}

TEST(PrinterStatus, RefusedForNoPaperThenAnOpenCoverOnly) {
  const std::string no_paper = "the receipt printer is out of paper";
  const std::string cover = "the receipt printer's cover is open";
  struct Case {
    PrinterStatus status;
    std::optional<std::string> refusal;
  } cases[] = {
      {{}, std::nullopt},
      {{kOff, Paper::near_end, Cover::closed, Drawer::open}, std::nullopt},
      {{kOn, Paper::ok, Cover::closed, Drawer::closed}, std::nullopt},
      {{kOn, Paper::out}, no_paper},
      {{Online::unknown, Paper::unknown, Cover::open}, cover},
      {{kOff, Paper::out, Cover::open}, no_paper},
  };
  // Lack of paper is named first when the cover is open too. Being offline or near the end of the
  // roll is no ground for refusal, and neither is an unknown state, so a printer that tells
  // nothing about itself is not refused.
  for (const auto& c : cases) EXPECT_EQ(refusal(c.status), c.refusal) << describe(c.status);
}

TEST(PrinterStatus, WordsForThePage) {
  EXPECT_EQ(to_string(Online::unknown), "unknown");
  EXPECT_EQ(to_string(Online::online), "online");
  EXPECT_EQ(to_string(Online::offline), "offline");
  EXPECT_EQ(to_string(Paper::unknown), "unknown");
  EXPECT_EQ(to_string(Paper::ok), "ok");
  EXPECT_EQ(to_string(Paper::near_end), "near_end");
  EXPECT_EQ(to_string(Paper::out), "out");
  EXPECT_EQ(to_string(Cover::unknown), "unknown");
  EXPECT_EQ(to_string(Cover::closed), "closed");
  EXPECT_EQ(to_string(Cover::open), "open");
  EXPECT_EQ(to_string(Drawer::unknown), "unknown");
  EXPECT_EQ(to_string(Drawer::closed), "closed");
  EXPECT_EQ(to_string(Drawer::open), "open");
}

}  // namespace
}  // namespace kavru::printing
