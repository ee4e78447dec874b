/*
 * Sends journal entries to GLib's structured log and tracks whether the previous run ended
 * normally. start() installs the sink before it writes anything, because the start entries go
 * through that sink too. It also leaves a marker file, which ended() removes on status 0; a marker
 * found at the next start counts as an abnormal end.
 */
#include "shell/gtk/journal_writer.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <string>
#include <utility>
#include <vector>

#include "common/journal.h"
#include "shell/journal_settings.h"
#include "shop/shop_settings.h"

namespace kavru::gtk {

namespace {

// The name support looks for: journalctl --user -t kavru-pos.
constexpr const char* kIdentifier = "kavru-pos";

void send(const journal::Entry& entry) {
  const bool warning = entry.severity == journal::Severity::warning;
  const std::string id(journal::message_id(entry.event));
  const std::string name(journal::event_name(entry.event));
  // GLogField holds bare pointers, so `id` and `name` are locals that live until the log call
  // returns. A length of -1 means the text ends at its first NUL.
  std::vector<GLogField> fields = {
      {"MESSAGE", entry.message.c_str(), -1},
      {"MESSAGE_ID", id.c_str(), -1},
      // syslog's warning and notice
      {"PRIORITY", warning ? "4" : "5", -1},
      {"SYSLOG_IDENTIFIER", kIdentifier, -1},
      {"GLIB_DOMAIN", kIdentifier, -1},
      {"KAVRU_EVENT", name.c_str(), -1},
  };
  // These values carry their size, so one with a NUL inside is sent whole.
  for (const journal::Field& field : entry.fields) {
    fields.push_back(
        {field.name.c_str(), field.value.data(), static_cast<gssize>(field.value.size())});
  }
  // The level goes to GLib's log writer and PRIORITY is a field of the entry; both must follow
  // from the same severity.
  g_log_structured_array(warning ? G_LOG_LEVEL_WARNING : G_LOG_LEVEL_MESSAGE, fields.data(),
                         fields.size());
}

// Only emptiness is tested: shop settings that do not parse still turn the journal on, but their
// entries carry no till name.
bool keeps_journal(const AppConfig& config) {
  return config.kiosk == KioskMode::on || !config.receipt_printer.address.empty() ||
         !config.customer_display.path.empty() || !config.shop_settings.empty() ||
         config.fleet == FleetMode::on;
}

std::string marker_path(const std::string& identifier) {
  char* path = g_build_filename(g_get_user_cache_dir(), identifier.c_str(), "running", nullptr);
  std::string out(path);
  g_free(path);
  return out;
}

}  // namespace

std::unique_ptr<JournalWriter> JournalWriter::start(const AppConfig& config,
                                                    const std::optional<std::string>& refusal,
                                                    const std::optional<std::string>& updated_from) {
  // A refusal is written even by a build that otherwise keeps no journal.
  if (!keeps_journal(config) && !refusal) return nullptr;
  // Every entry names the till, so that a chain's journal server tells its
  // tills apart.
  std::string till;
  if (auto shop = shop::parse_shop_settings(config.shop_settings)) till = shop->till;
  // Shared by the sink and the writer, so what the sink records can be read through
  // recent_errors().
  auto recent = std::make_shared<RecentErrors>();
  journal::set_sink([till, recent](const journal::Entry& entry) {
    // Microseconds to milliseconds: 2,500,999 becomes 2,500. The entry is recorded before the
    // till's name is added, so the recorded one lacks KAVRU_TILL.
    recent->add(entry, g_get_real_time() / 1000);
    if (till.empty()) return send(entry);
    journal::Entry named = entry;
    named.fields.push_back({"KAVRU_TILL", till});
    send(named);
  });
  if (refusal) {
    journal::write(journal::start_refused(*refusal));
    // With an empty marker path, ended() leaves alone any marker from an earlier run.
    return std::unique_ptr<JournalWriter>(new JournalWriter("", std::move(recent)));
  }
  std::vector<journal::Setting> settings = journal_settings(config);
  if (!config.shop_settings.empty()) {
    // Which settings are in force, so that support sees a till whose file
    // differs from the chain's; never the file itself.
    gchar* digest = g_compute_checksum_for_data(
        G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(config.shop_settings.data()),
        config.shop_settings.size());
    settings.push_back({"KAVRU_SETTINGS_SHA256", digest});
    g_free(digest);
    settings.push_back({"KAVRU_SETTINGS_SOURCE", config.shop_settings_source});
  }
  if (updated_from) settings.push_back({"KAVRU_UPDATED_FROM", *updated_from});
  journal::write(journal::started(config.identity.version, settings));
  if (updated_from) {
    journal::write(journal::started_after_update(*updated_from, config.identity.version));
  }
  std::string marker = marker_path(config.identity.identifier);
  // The test must come before the file is made, or every start would report an abnormal end. If a
  // run crashes, the next one reports it and keeps the same file; once that run ends with status
  // 0, the start after it reports nothing.
  if (g_file_test(marker.c_str(), G_FILE_TEST_EXISTS)) {
    journal::write(journal::started_after_abnormal_end());
  } else {
    char* folder = g_path_get_dirname(marker.c_str());
    g_mkdir_with_parents(folder, 0700);
    g_free(folder);
    // Nothing to say if it cannot be made: the next start just cannot tell.
    g_file_set_contents(marker.c_str(), "", 0, nullptr);
  }
  return std::unique_ptr<JournalWriter>(new JournalWriter(std::move(marker), std::move(recent)));
}

JournalWriter::JournalWriter(std::string run_marker, std::shared_ptr<RecentErrors> recent_errors)
    : run_marker_(std::move(run_marker)), recent_errors_(std::move(recent_errors)) {}

// This clears whichever sink is installed, so a second writer alive at the same time would lose
// its own.
JournalWriter::~JournalWriter() { journal::set_sink(nullptr); }

void JournalWriter::ended(int status) {
  // Any other status, or never calling this, leaves the marker for the next start to report.
  if (status == 0 && !run_marker_.empty()) g_unlink(run_marker_.c_str());
}

}  // namespace kavru::gtk
