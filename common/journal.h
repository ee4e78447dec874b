#pragma once
// What the till did, for support: a shop build writes an entry at start, at
// each web-process end, the crash page, the hang question, each print or
// drawer failure and the staff close. An entry carries our own words and
// settings only, never page content or key material. The platform installs
// the sink that sends entries to the system's log; with no sink (the default
// build, which keeps no log of its own) an entry goes nowhere.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kavru::journal {

enum class Event {
  started,
  started_after_abnormal_end,
  web_process_ended,
  crash_page_shown,
  hang_question_shown,
  print_failed,
  drawer_failed,
  staff_close,
  device_gone,
  device_back,
  start_refused,
  update_noticed,
  update_restart,
  update_restart_failed,
  started_after_update,
};

enum class Severity { notice, warning };

struct Field {
  std::string name;  // upper case, as the system log names fields
  std::string value;
};

struct Entry {
  Event event = Event::started;
  Severity severity = Severity::notice;
  std::string message;        // one line of printable ASCII
  std::vector<Field> fields;  // besides the message, its id and the event's name
};

// The system log's id of each kind of entry: 32 hex digits, fixed for good,
// so that support can look for one kind whatever the message says.
std::string_view message_id(Event event);

// The event's name, as the KAVRU_EVENT field carries it.
std::string_view event_name(Event event);

using Sink = std::function<void(const Entry&)>;

// Installed once at start, on the main thread; entries are written there too.
void set_sink(Sink sink);
void write(const Entry& entry);

// A build setting as the start entry names it.
struct Setting {
  std::string name;  // e.g. "KAVRU_KIOSK"
  std::string value;
};

Entry started(std::string_view version, const std::vector<Setting>& settings);
// The start of a version that an update restart started from `from`.
Entry started_after_update(std::string_view from, std::string_view version);
Entry started_after_abnormal_end();
// `reason`: what ended it, in words ("crashed", "exceeded its memory limit").
Entry web_process_ended(std::string_view reason);
Entry crash_page_shown();
Entry hang_question_shown();
// `kind`: "page", "raw" or "html"; `reason`: the text the page was given.
Entry print_failed(std::string_view kind, std::string_view printer, std::string_view reason);
Entry drawer_failed(std::string_view printer, std::string_view reason);
Entry staff_close();
// A device of the counter went away (unplugged, an I/O error, its
// connection refused), and came back; `device` is its settings name.
Entry device_gone(std::string_view device, std::string_view reason);
Entry device_back(std::string_view device);
// The program did not start: `reason` names the file and what is wrong.
Entry start_refused(std::string_view reason);
// An update replaced `files` (the program, the engine's libraries or
// programs) under the running till, whose `version` it is.
Entry update_noticed(std::string_view version, const std::vector<std::string>& files);
// The till restarts into its new version; `reason` says why now ("no sale
// open", "quiet window", or what would have started the new engine).
Entry update_restart(std::string_view version, std::string_view reason);
// The new version could not be started; the till keeps the old one.
Entry update_restart_failed(std::string_view reason);

}  // namespace kavru::journal
