/*
 * Builds the entries of the till's log and hands them to the one installed sink. The builder
 * functions only make an Entry; nothing is logged until the caller passes it to write, which drops
 * it while no sink is set. Reasons, printers, versions and the like go into the message escaped
 * but into the fields as they came, so the message stays on one line while the sink gets the exact
 * value. The sink is shared without a lock, which is why installing and writing belong on one
 * thread.
 */
#include "common/journal.h"

#include <array>
#include <utility>

#include "common/log_line.h"

namespace kavru::journal {

namespace {

// One row ties an event to its printed name and its log id, so that message_id and event_name
// cannot disagree about which event they describe.
struct Kind {
  Event event;
  std::string_view name;
  std::string_view id;
};

// Ids are never reused or changed: support's saved searches name them.
constexpr std::array kKinds = {
    Kind{Event::started, "started", "70905d8831ad49749032dba9d5a0147a"},
    Kind{Event::started_after_abnormal_end, "started-after-abnormal-end",
         "33879b319e714639815e8fcc68a067f8"},
    Kind{Event::web_process_ended, "web-process-ended", "40c14d9a13d445408c5e5f3f730fd52a"},
    Kind{Event::crash_page_shown, "crash-page-shown", "310ad67acd69442298f38650348e678d"},
    Kind{Event::hang_question_shown, "hang-question-shown", "883be37c9b67473bbc942af0e9642e71"},
    Kind{Event::print_failed, "print-failed", "292c0558ebde454fa05f9947883be7ae"},
    Kind{Event::drawer_failed, "drawer-failed", "888ebf4282fa4db886f2a71ca4737172"},
    Kind{Event::staff_close, "staff-close", "fd5b4fdb71fa41dfab0f69f2cdaced14"},
    Kind{Event::device_gone, "device-gone", "1f5dbad01ea744a0a0ab0ef3579166b5"},
    Kind{Event::device_back, "device-back", "e3c9d59efbef4d2f90e6d3339bb8806a"},
    Kind{Event::start_refused, "start-refused", "8ff3109f3ed744f0b510a91e8481f294"},
    Kind{Event::update_noticed, "update-noticed", "e46492f9690c4e40a9389b45c04d1c9e"},
    Kind{Event::update_restart, "update-restart", "4f3646c2428946108b3dc3782dfcdecc"},
    Kind{Event::update_restart_failed, "update-restart-failed", "4e4bcccd443b4623bba9e12381fa7ce3"},
    Kind{Event::started_after_update, "started-after-update", "2fc05c4e72a94bbbb48b994935a99181"},
};

// An event without a row falls back to the first one and would be logged under the name and id of
// "started", so a new Event value needs its row in the table as well.
const Kind& kind_of(Event event) {
  for (const Kind& kind : kKinds) {
    if (kind.event == event) return kind;
  }
  return kKinds.front();
}

// Built on first use, so it does not depend on the order in which static objects of other files
// are set up. It begins as an empty function, the state write tests for.
Sink& sink() {
  static Sink installed;
  return installed;
}

// Text that came from elsewhere (a print server's reason, a printer's
// address) stays on its line.
std::string shown(std::string_view text) { return escape_for_log_line(text); }

// Takes the message as finished text and escapes nothing, so each builder has to pass outside text
// through shown first.
Entry entry(Event event, Severity severity, std::string message, std::vector<Field> fields = {}) {
  return Entry{event, severity, std::move(message), std::move(fields)};
}

}  // namespace

std::string_view message_id(Event event) { return kind_of(event).id; }

std::string_view event_name(Event event) { return kind_of(event).name; }

// Replaces whatever sink was there; an empty function switches logging off again.
void set_sink(Sink installed) { sink() = std::move(installed); }

void write(const Entry& written) {
  // Calling an empty std::function throws, hence the test. The sink runs inside this call, so a
  // slow one holds up the caller.
  if (sink()) sink()(written);
}

// Version "1.4.0" with KAVRU_KIOSK set to "on" gives "Kavru POS 1.4.0 started (KAVRU_KIOSK=on)";
// without settings the brackets are left out. Each setting also becomes a field under its own
// name, and that name enters the message unescaped, so it must be plain text.
Entry started(std::string_view version, const std::vector<Setting>& settings) {
  std::string message = "Kavru POS " + shown(version) + " started";
  std::vector<Field> fields{{"KAVRU_VERSION", std::string(version)}};
  std::string listed;
  for (const Setting& setting : settings) {
    listed += (listed.empty() ? "" : ", ") + setting.name + "=" + shown(setting.value);
    fields.push_back({setting.name, setting.value});
  }
  if (!listed.empty()) message += " (" + listed + ")";
  return entry(Event::started, Severity::notice, std::move(message), std::move(fields));
}

Entry started_after_abnormal_end() {
  return entry(Event::started_after_abnormal_end, Severity::warning,
               "Kavru POS started again: its previous run did not end normally");
}

Entry web_process_ended(std::string_view reason) {
  return entry(Event::web_process_ended, Severity::warning,
               "The page's web process ended (" + shown(reason) + ")",
               {{"KAVRU_REASON", std::string(reason)}});
}

Entry crash_page_shown() {
  return entry(Event::crash_page_shown, Severity::warning,
               "The page's web process kept ending: the crash page is shown");
}

Entry hang_question_shown() {
  return entry(Event::hang_question_shown, Severity::warning,
               "The page stopped responding: the question to wait or reload is shown");
}

Entry print_failed(std::string_view kind, std::string_view printer, std::string_view reason) {
  return entry(
      Event::print_failed, Severity::warning,
      "A receipt (" + shown(kind) + ") was not printed on " + shown(printer) + ": " + shown(reason),
      {{"KAVRU_PRINT", std::string(kind)},
       {"KAVRU_PRINTER", std::string(printer)},
       {"KAVRU_REASON", std::string(reason)}});
}

Entry drawer_failed(std::string_view printer, std::string_view reason) {
  return entry(Event::drawer_failed, Severity::warning,
               "The cash drawer on " + shown(printer) + " did not open: " + shown(reason),
               {{"KAVRU_PRINTER", std::string(printer)}, {"KAVRU_REASON", std::string(reason)}});
}

Entry staff_close() {
  return entry(Event::staff_close, Severity::notice, "Kavru POS was closed by staff");
}

// Shares the KAVRU_DEVICE field with device_back, so a loss and the return that follows can be
// matched by the device's name.
Entry device_gone(std::string_view device, std::string_view reason) {
  return entry(Event::device_gone, Severity::warning,
               "The " + shown(device) + " went away: " + shown(reason),
               {{"KAVRU_DEVICE", std::string(device)}, {"KAVRU_REASON", std::string(reason)}});
}

Entry start_refused(std::string_view reason) {
  return entry(Event::start_refused, Severity::warning,
               "Kavru POS did not start: " + shown(reason), {{"KAVRU_REASON", std::string(reason)}});
}

Entry device_back(std::string_view device) {
  return entry(Event::device_back, Severity::notice, "The " + shown(device) + " is back",
               {{"KAVRU_DEVICE", std::string(device)}});
}

Entry update_noticed(std::string_view version, const std::vector<std::string>& files) {
  std::string listed;
  // Names are joined as they are and the whole list is escaped once for the message; escaping each
  // name here too would double its backslashes and alter KAVRU_REPLACED.
  for (const std::string& file : files) listed += (listed.empty() ? "" : ", ") + file;
  return entry(Event::update_noticed, Severity::notice,
               "An update replaced Kavru POS " + shown(version) + " or its engine (" +
                   shown(listed) + "): it restarts once no sale is open",
               {{"KAVRU_VERSION", std::string(version)}, {"KAVRU_REPLACED", listed}});
}

// KAVRU_VERSION is the version still running, the one being left, whereas started_after_update
// puts the newly started version in that field and the old one in KAVRU_UPDATED_FROM.
Entry update_restart(std::string_view version, std::string_view reason) {
  return entry(Event::update_restart, Severity::notice,
               "Kavru POS " + shown(version) + " restarts into its new version: " + shown(reason),
               {{"KAVRU_VERSION", std::string(version)}, {"KAVRU_REASON", std::string(reason)}});
}

Entry update_restart_failed(std::string_view reason) {
  return entry(Event::update_restart_failed, Severity::warning,
               "Kavru POS could not start its new version: " + shown(reason),
               {{"KAVRU_REASON", std::string(reason)}});
}

Entry started_after_update(std::string_view from, std::string_view version) {
  return entry(Event::started_after_update, Severity::notice,
               "Kavru POS was updated from " + shown(from) + " to " + shown(version),
               {{"KAVRU_UPDATED_FROM", std::string(from)}, {"KAVRU_VERSION", std::string(version)}});
}

}  // namespace kavru::journal
