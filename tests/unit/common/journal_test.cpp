/*
 * Checks the journal's entries as plain values, and then the way they are written out. A function
 * for each kind of event builds an Entry with its event, severity, message and fields; write hands
 * it to the sink that set_sink installed. The message is made fit for one line, while the fields
 * keep the raw bytes.
 */
#include "common/journal.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace kavru::journal {
namespace {

// Kept by hand: a new kind of event is checked for an id and a name of its own only once it is
// added here.
const std::vector<Event> kEvents = {
    Event::started,
    Event::started_after_abnormal_end,
    Event::web_process_ended,
    Event::crash_page_shown,
    Event::hang_question_shown,
    Event::print_failed,
    Event::drawer_failed,
    Event::staff_close,
    Event::device_gone,
    Event::device_back,
    Event::start_refused,
    Event::update_noticed,
    Event::update_restart,
    Event::update_restart_failed,
    Event::started_after_update,
};

// Accepts the bytes from space to tilde, so line breaks, escapes and bytes above ASCII all fail,
// and so does an empty text.
bool one_printable_line(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c > 0x7e) return false;
  }
  return !text.empty();
}

TEST(Journal, EachKindHasAnIdAndANameOfItsOwn) {
  std::set<std::string_view> ids, names;
  for (Event event : kEvents) {
    std::string_view id = message_id(event);
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string_view::npos) << id;
    ids.insert(id);
    names.insert(event_name(event));
  }
  // A set drops duplicates, so two kinds that share an id would make it smaller than the list.
  EXPECT_EQ(ids.size(), kEvents.size());
  EXPECT_EQ(names.size(), kEvents.size());
}

TEST(Journal, TextFromElsewhereStaysOnOneLineAndWhole) {
  // A line break that would begin a false entry, a byte that is not valid UTF-8, and a terminal
  // colour sequence.
  const std::string hostile = "queue\nFAKE: entry\xff\x1b[31m";
  const std::vector<Entry> entries = {
      started("1.2.3", {{"KAVRU_RECEIPT_PRINTER", hostile}}),
      web_process_ended(hostile),
      print_failed("page", hostile, hostile),
      drawer_failed(hostile, hostile),
  };
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.message);
    EXPECT_TRUE(one_printable_line(entry.message));
    // The fields keep the bytes as they were, for the log to store.
    bool kept = false;
    // One field with the exact bytes is enough; the others may hold something else.
    for (const Field& field : entry.fields) kept = kept || field.value == hostile;
    EXPECT_TRUE(kept);
  }
}

TEST(Journal, TheStartNamesTheVersionAndEachSetting) {
  Entry entry = started("0.1.0", {{"KAVRU_KIOSK", "ON"}, {"KAVRU_RECEIPT_WIDTH_MM", "58"}});
  EXPECT_EQ(entry.event, Event::started);
  EXPECT_EQ(entry.severity, Severity::notice);
  EXPECT_EQ(entry.message, "Kavru POS 0.1.0 started (KAVRU_KIOSK=ON, KAVRU_RECEIPT_WIDTH_MM=58)");
  std::vector<std::string> names;
  for (const Field& field : entry.fields) names.push_back(field.name);
  // The version comes first and the settings follow in the order given.
  EXPECT_EQ(names,
            (std::vector<std::string>{"KAVRU_VERSION", "KAVRU_KIOSK", "KAVRU_RECEIPT_WIDTH_MM"}));
}

TEST(Journal, FailuresAreWarningsAndRoutineIsNotice) {
  EXPECT_EQ(print_failed("raw", "socket://127.0.0.1:9100", "paper out").severity,
            Severity::warning);
  EXPECT_EQ(drawer_failed("/dev/usb/lp0", "cover open").severity, Severity::warning);
  EXPECT_EQ(crash_page_shown().severity, Severity::warning);
  EXPECT_EQ(staff_close().severity, Severity::notice);
}

TEST(Journal, EntriesGoToTheInstalledSinkOnly) {
  write(staff_close());  // no sink: nowhere, and no harm
  std::vector<Event> seen;
  set_sink([&](const Entry& entry) { seen.push_back(entry.event); });
  write(hang_question_shown());
  write(staff_close());
  // The sink holds a reference to the local list, so it has to be removed before the test ends.
  // The entry written after this must not appear in the list.
  set_sink(nullptr);
  write(crash_page_shown());
  EXPECT_EQ(seen, (std::vector<Event>{Event::hang_question_shown, Event::staff_close}));
}

}  // namespace
}  // namespace kavru::journal
