// The printer's status from arbitrary answer bytes and arbitrary CUPS
// reasons: each field comes from the answer that reports it, the CUPS reading
// never claims more than a queue can know, a refusal follows the fields, and
// whatever the state a print is refused exactly when the drawer's pulse
// goes in real time, which it always does on the pin asked.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "printing/printer_job.h"
#include "printing/printer_status.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using kavru::fuzz::require;
using kavru::printing::Cover;
using kavru::printing::Drawer;
using kavru::printing::Online;
using kavru::printing::Paper;
using kavru::printing::PrinterStatus;
using kavru::printing::to_string;

bool is_status_byte(std::string_view answers, std::size_t index) {
  // The mask looks at bits 0, 1, 4 and 7 only: bits 1 and 4 must be set, 0 and 7 clear. So 0x16
  // counts (0x16 & 0x93 is 0x12) and 0x92 does not, as bit 7 is set. An index past the end gives
  // false, so a missing answer is treated like a malformed one.
  return index < answers.size() && (static_cast<unsigned char>(answers[index]) & 0x93) == 0x12;
}

void check_words(const PrinterStatus& status) {
  static const std::set<std::string_view> words = {"unknown",  "online", "offline", "ok",
                                                   "near_end", "out",    "closed",  "open"};
  // One set serves all four fields, so this catches a word outside the vocabulary but not a word
  // on the wrong field: "open" for the paper would pass.
  for (std::string_view word : {to_string(status.online), to_string(status.paper),
                                to_string(status.cover), to_string(status.drawer)}) {
    require(words.contains(word), "every field reads as one of the page's words");
  }
}

void check_refusal(const PrinterStatus& status) {
  const auto why = kavru::printing::refusal(status);
  if (status.paper == Paper::out) {
    require(why == "the receipt printer is out of paper", "no paper refuses, first");
  } else if (status.cover == Cover::open) {
    require(why == "the receipt printer's cover is open", "an open cover refuses");
  } else {
    require(!why, "nothing else refuses");
  }
  const auto printed = kavru::printing::bytes_for(kavru::printing::print_job("A"), status);
  require(printed.ok() == !why, "a print goes exactly when nothing refuses it");
  for (auto pin : {kavru::printing::DrawerPin::pin2, kavru::printing::DrawerPin::pin5}) {
    const auto pulse = kavru::printing::bytes_for(kavru::printing::drawer_job(pin), status);
    require(pulse.ok(), "the drawer opens whatever the state");
    require(*pulse == (why ? kavru::printing::realtime_drawer_pulse(pin)
                           : kavru::printing::drawer_pulse(pin)),
            "in real time exactly when a print is refused");
  }
}

}  // namespace

// Bytes: how many answer bytes follow (0 to 7), the answers, the IPP
// printer-state (less 2), then printer-state-reasons, one a line. No field
// separator: every byte value may be an answer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::size_t answer_count = kavru::fuzz::take_choice(rest) % 8;
  const std::string_view answers = rest.substr(0, answer_count);
  // Removes what substr really took, not answer_count: a first byte of 0x0d asks for 5 answers,
  // but the input may hold only 2, and removing more than is left is undefined.
  rest.remove_prefix(answers.size());

  const PrinterStatus status = kavru::printing::parse_status_answers(answers);
  require(status == kavru::printing::parse_status_answers(answers.substr(0, 3)),
          "bytes after the third are ignored");
  require((status.drawer != Drawer::unknown) == is_status_byte(answers, 0),
          "the drawer comes from the first answer");
  require((status.cover != Cover::unknown) == is_status_byte(answers, 1),
          "the cover comes from the second answer");
  // Without a valid third answer the paper may only be unknown or out; ok or near_end would have
  // no source.
  require(
      status.paper == Paper::unknown || is_status_byte(answers, 2) || status.paper == Paper::out,
      "the paper comes from the third answer, or the second's paper end");
  // This holds one way only: a valid first answer may still leave the printer other than online.
  require(status.online != Online::online || is_status_byte(answers, 0),
          "online comes from the first answer");
  check_words(status);
  check_refusal(status);

  // A byte of 7 gives state 5, the stopped state checked below. The range is -2 to 253, so values
  // outside the IPP states are tried too, and an exhausted input gives -2.
  const int state = static_cast<int>(kavru::fuzz::take_choice(rest)) - 2;
  std::vector<std::string> reasons;
  for (std::string_view line : kavru::fuzz::split_lines(rest)) reasons.emplace_back(line);
  const PrinterStatus queue = kavru::printing::status_from_cups(state, reasons);
  require(queue.drawer == Drawer::unknown, "a queue never knows the drawer");
  require(queue.cover != Cover::closed && queue.paper != Paper::ok,
          "a queue tells of trouble only");
  require(state != 5 || queue.online == Online::offline, "a stopped queue is offline");
  // Reversing the list shows up any reading where the last or first reason wins over a graver one;
  // "none" is added even beside real reasons and must not clear them.
  std::vector<std::string> reordered(reasons.rbegin(), reasons.rend());
  reordered.push_back("none");
  require(kavru::printing::status_from_cups(state, reordered) == queue,
          "the reasons' order and none tell nothing");
  check_words(queue);
  check_refusal(queue);
  return 0;
}
