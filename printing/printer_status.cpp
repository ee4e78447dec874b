/*
 * Builds a PrinterStatus from one of two sources: parse_status_answers reads raw status bytes by
 * their position, status_from_cups a state number and reason keywords. Both start with every field
 * unknown and set a field only when the input speaks of it. Where two inputs bear on one field,
 * the worse news wins, whatever order it came in. refusal and the to_string functions then read
 * the finished value.
 */
#include "printing/printer_status.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kavru::printing {

namespace {

// The bits every status byte has, whichever query it answers.
constexpr unsigned kFixedMask = 0x93;
constexpr unsigned kFixedBits = 0x12;

// DLE EOT 1: the printer.
constexpr unsigned kDrawerPinHigh = 0x04;
constexpr unsigned kOffline = 0x08;
// DLE EOT 2: why it is offline.
constexpr unsigned kCoverOpen = 0x04;
// A mask belongs to one answer: 0x20 here means a stop, but in the third answer it is half of
// kEndSensor.
constexpr unsigned kStoppedByPaperEnd = 0x20;
constexpr unsigned kErrorOccurred = 0x40;
// DLE EOT 4: the roll's sensors, each reported in two bits.
constexpr unsigned kNearEndSensor = 0x0c;
constexpr unsigned kEndSensor = 0x60;

constexpr int kStateIdle = 3;
constexpr int kStateProcessing = 4;
constexpr int kStateStopped = 5;

// The answer to the query at `index`, when it came and is a status byte.
std::optional<unsigned> answer(std::string_view answers, std::size_t index) {
  if (index >= answers.size()) return std::nullopt;
  const unsigned byte = static_cast<unsigned char>(answers[index]);
  // 0x1a passes, as 0x1a & 0x93 is 0x12; 0x92 has bit 7 set and is dropped.
  if ((byte & kFixedMask) != kFixedBits) return std::nullopt;
  return byte;
}

// Asks for both bits of a sensor: 0x32 & 0x60 is 0x20, which does not count as paper end.
bool all_set(unsigned byte, unsigned bits) { return (byte & bits) == bits; }

// "media-empty-error" and "media-empty-report" are both "media-empty".
std::string_view keyword(std::string_view reason) {
  // Cuts one ending at most. The result is a view into `reason`, so it must not outlive that text.
  for (std::string_view ending : {"-error", "-warning", "-report"}) {
    if (reason.ends_with(ending)) return reason.substr(0, reason.size() - ending.size());
  }
  return reason;
}

template <std::size_t N>
bool is_one_of(std::string_view word, const std::array<std::string_view, N>& words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// These lists are compared with what keyword() returns, so their words are written without an
// ending.
constexpr std::array<std::string_view, 2> kPaperOut = {"media-empty", "media-needed"};
constexpr std::array<std::string_view, 1> kPaperLow = {"media-low"};
constexpr std::array<std::string_view, 3> kCoverOpenReasons = {"cover-open", "door-open",
                                                               "interlock-open"};
constexpr std::array<std::string_view, 5> kOfflineReasons = {"offline", "connecting-to-device",
                                                             "paused", "shutdown", "timed-out"};

}  // namespace

PrinterStatus parse_status_answers(std::string_view answers) {
  PrinterStatus status;
  if (auto printer = answer(answers, 0)) {
    status.online = (*printer & kOffline) ? Online::offline : Online::online;
    status.drawer = (*printer & kDrawerPinHigh) ? Drawer::open : Drawer::closed;
  }
  if (auto cause = answer(answers, 1)) {
    status.cover = (*cause & kCoverOpen) ? Cover::open : Cover::closed;
    // Can only turn online to offline: 0x12 then 0x52 ends offline, though the first byte alone
    // said online.
    if (*cause & kErrorOccurred) status.online = Online::offline;
    if (*cause & kStoppedByPaperEnd) status.paper = Paper::out;
  }
  // A paper stop in the second answer stands; without this test a third byte of 0x12 would set the
  // paper back to ok.
  if (auto roll = answer(answers, 2); roll && status.paper != Paper::out) {
    // The end comes before the near end because a byte such as 0x7e sets both pairs, and must read
    // as out.
    if (all_set(*roll, kEndSensor)) {
      status.paper = Paper::out;
    } else if (all_set(*roll, kNearEndSensor)) {
      status.paper = Paper::near_end;
    } else {
      status.paper = Paper::ok;
    }
  }
  return status;
}

PrinterStatus status_from_cups(int printer_state, const std::vector<std::string>& reasons) {
  PrinterStatus status;
  // Any other state number leaves `online` unknown, unless a reason below makes it offline.
  if (printer_state == kStateIdle || printer_state == kStateProcessing) {
    status.online = Online::online;
  } else if (printer_state == kStateStopped) {
    status.online = Online::offline;
  }
  // Held back until every reason is read, so that "media-low" and "media-empty" give out in either
  // order.
  bool paper_low = false;
  for (const std::string& reason : reasons) {
    const std::string_view word = keyword(reason);
    if (is_one_of(word, kPaperOut)) status.paper = Paper::out;
    if (is_one_of(word, kPaperLow)) paper_low = true;
    if (is_one_of(word, kCoverOpenReasons)) status.cover = Cover::open;
    if (is_one_of(word, kOfflineReasons)) status.online = Online::offline;
  }
  if (paper_low && status.paper != Paper::out) status.paper = Paper::near_end;
  return status;
}

std::optional<std::string> refusal(const PrinterStatus& status) {
  // When the paper is out and the cover open, the paper is the one named.
  if (status.paper == Paper::out) return "the receipt printer is out of paper";
  if (status.cover == Cover::open) return "the receipt printer's cover is open";
  return std::nullopt;
}

// With no default case, compilers can warn when a new enumerator is left out; a value outside the
// enumerators also ends as "unknown".
std::string_view to_string(Online online) {
  switch (online) {
    case Online::online:
      return "online";
    case Online::offline:
      return "offline";
    case Online::unknown:
      break;
  }
  return "unknown";
}

std::string_view to_string(Paper paper) {
  switch (paper) {
    case Paper::ok:
      return "ok";
    case Paper::near_end:
      return "near_end";
    case Paper::out:
      return "out";
    case Paper::unknown:
      break;
  }
  return "unknown";
}

// A CUPS status gives "open" or "unknown" here; "closed" takes a second status byte.
std::string_view to_string(Cover cover) {
  switch (cover) {
    case Cover::closed:
      return "closed";
    case Cover::open:
      return "open";
    case Cover::unknown:
      break;
  }
  return "unknown";
}

// Comes from the first status byte alone, so it is "unknown" whenever that byte is missing or
// malformed.
std::string_view to_string(Drawer drawer) {
  switch (drawer) {
    case Drawer::closed:
      return "closed";
    case Drawer::open:
      return "open";
    case Drawer::unknown:
      break;
  }
  return "unknown";
}

}  // namespace kavru::printing
