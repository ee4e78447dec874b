#pragma once
// The till's journal on this platform: entries go out through GLib's
// structured log, which hands them to the systemd journal when the program's
// stderr is the journal (a user unit) and writes them as text on stderr
// elsewhere. Only a shop build (a kiosk, a fleet build, or one with printers,
// devices or a customer display) keeps one; the default build writes no log
// of its own.
#include <memory>
#include <optional>
#include <string>

#include "bridge/groups/recent_errors.h"
#include "config/app_config.h"

namespace kavru::gtk {

class JournalWriter {
 public:
  // Installs the sink and writes the start entry (and, when the previous run
  // did not end normally, an entry that says so); nullptr when `config`'s
  // build keeps no journal. With `refusal`, the program is not starting:
  // only an entry that says why is written. Every entry of a till named in
  // the shop settings carries KAVRU_TILL. A start that an update restart
  // made names the version it replaced, `updated_from`. Called by the first
  // instance only.
  static std::unique_ptr<JournalWriter> start(const AppConfig& config,
                                              const std::optional<std::string>& refusal = {},
                                              const std::optional<std::string>& updated_from = {});
  ~JournalWriter();
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  // This run's last failures, as the sink got them: what the staff
  // diagnostics page shows.
  std::shared_ptr<const RecentErrors> recent_errors() const { return recent_errors_; }

  // The run ended with `status`: status 0 is a normal end, which the next
  // start does not report.
  void ended(int status);

 private:
  JournalWriter(std::string run_marker, std::shared_ptr<RecentErrors> recent_errors);

  // Present while a run is under way: found at start, it tells that the
  // run before ended without winding down (a crash, a kill, a power cut).
  std::string run_marker_;
  std::shared_ptr<RecentErrors> recent_errors_;
};

}  // namespace kavru::gtk
