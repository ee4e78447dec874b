#include "shell/gtk/journal_writer.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <string>
#include <utility>
#include <vector>

#include "common/journal.h"
#include "shell/journal_settings.h"

namespace kavru::gtk {

namespace {

// The name support looks for: journalctl --user -t kavru-pos.
constexpr const char* kIdentifier = "kavru-pos";

void send(const journal::Entry& entry) {
  const bool warning = entry.severity == journal::Severity::warning;
  const std::string id(journal::message_id(entry.event));
  const std::string name(journal::event_name(entry.event));
  std::vector<GLogField> fields = {
      {"MESSAGE", entry.message.c_str(), -1},
      {"MESSAGE_ID", id.c_str(), -1},
      // syslog's warning and notice
      {"PRIORITY", warning ? "4" : "5", -1},
      {"SYSLOG_IDENTIFIER", kIdentifier, -1},
      {"GLIB_DOMAIN", kIdentifier, -1},
      {"KAVRU_EVENT", name.c_str(), -1},
  };
  for (const journal::Field& field : entry.fields) {
    fields.push_back(
        {field.name.c_str(), field.value.data(), static_cast<gssize>(field.value.size())});
  }
  g_log_structured_array(warning ? G_LOG_LEVEL_WARNING : G_LOG_LEVEL_MESSAGE, fields.data(),
                         fields.size());
}

bool keeps_journal(const AppConfig& config) {
  return config.kiosk == KioskMode::on || !config.receipt_printer.address.empty() ||
         !config.customer_display.path.empty() || !config.shop_settings.empty();
}

std::string marker_path(const std::string& identifier) {
  char* path = g_build_filename(g_get_user_cache_dir(), identifier.c_str(), "running", nullptr);
  std::string out(path);
  g_free(path);
  return out;
}

}  // namespace

std::unique_ptr<JournalWriter> JournalWriter::start(const AppConfig& config) {
  if (!keeps_journal(config)) return nullptr;
  journal::set_sink(send);
  journal::write(journal::started(config.identity.version, journal_settings(config)));
  std::string marker = marker_path(config.identity.identifier);
  if (g_file_test(marker.c_str(), G_FILE_TEST_EXISTS)) {
    journal::write(journal::started_after_abnormal_end());
  } else {
    char* folder = g_path_get_dirname(marker.c_str());
    g_mkdir_with_parents(folder, 0700);
    g_free(folder);
    // Nothing to say if it cannot be made: the next start just cannot tell.
    g_file_set_contents(marker.c_str(), "", 0, nullptr);
  }
  return std::unique_ptr<JournalWriter>(new JournalWriter(std::move(marker)));
}

JournalWriter::JournalWriter(std::string run_marker) : run_marker_(std::move(run_marker)) {}

JournalWriter::~JournalWriter() { journal::set_sink(nullptr); }

void JournalWriter::ended(int status) {
  if (status == 0) g_unlink(run_marker_.c_str());
}

}  // namespace kavru::gtk
