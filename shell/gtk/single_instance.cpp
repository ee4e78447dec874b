#include "shell/gtk/single_instance.h"

#include <fcntl.h>
#include <gtk/gtk.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace kavru::gtk {

namespace {

enum class LockResult { held, taken_by_other, unavailable };

// The descriptor stays open (and the lock held) until the process ends.
LockResult lock_data_folder(const std::string& identifier) {
  char* folder = g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr);
  char* path = g_build_filename(folder, "instance.lock", nullptr);
  LockResult result = LockResult::unavailable;
  if (g_mkdir_with_parents(folder, 0700) == 0) {
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
      if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        result = LockResult::held;
      } else {
        result = errno == EWOULDBLOCK ? LockResult::taken_by_other : LockResult::unavailable;
        close(fd);
      }
    }
  }
  g_free(path);
  g_free(folder);
  return result;
}

}  // namespace

InstanceRole claim_single_instance(GApplication* application, const std::string& identifier) {
  GError* error = nullptr;
  // Without a session bus this succeeds as an unregistered, lone instance.
  gboolean registered = g_application_register(application, nullptr, &error);
  g_clear_error(&error);
  if (registered && g_application_get_is_remote(application)) {
    // Runs the remote activation (the primary presents its window) and
    // flushes it to the bus before returning.
    g_application_run(application, 0, nullptr);
    return InstanceRole::secondary;
  }
  // A folder that cannot be locked at all (read-only, no home) is left to the
  // web view to report; only a lock held by another run stops this one.
  if (lock_data_folder(identifier) == LockResult::taken_by_other) return InstanceRole::secondary;
  return InstanceRole::primary;
}

bool present_running_window(GtkApplication* application) {
  GList* windows = gtk_application_get_windows(application);
  if (!windows) return false;
  gtk_window_present(GTK_WINDOW(windows->data));
  return true;
}

}  // namespace kavru::gtk
