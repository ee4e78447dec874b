#pragma once
// A fleet till that an update replaced under it restarts into the new
// version when that is safe (policy/update_restart.h): it watches the files
// it runs from, the keys and the pointer, and what the page said of its
// sale. It restarts at once, whatever the sale, when the alternative is a
// web process started from the new engine's files, which this process cannot
// speak to: after the page's web process ended, or as the top document starts
// going to another origin, which may be given a web process of its own.
#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/test_observer.h"
#include "common/quiet_window.h"
#include "shell/gtk/glib/gobject_ptr.h"
#include "shell/gtk/glib/one_shot_timer.h"
#include "shell/gtk/glib/signal_connection.h"
#include "shell/program_restart.h"
#include "shell/update_watch.h"

namespace kavru::gtk {

class UpdateRestarter {
 public:
  struct Settings {
    std::string version;  // the running one
    std::string pos_address;
    std::optional<QuietWindow> quiet_window;
    UpdatePauses pauses;
    // A test program's observer, told each decision.
    TestObserver observer;
    // What the page last said of its sale (none: it never said).
    std::function<std::optional<bool>()> sale_open;
    // Winds the program down and restarts it as `restart` says.
    std::function<void(ProgramRestart restart)> restart;
  };

  static std::unique_ptr<UpdateRestarter> start(Settings settings, UpdateWatch watch);
  ~UpdateRestarter();
  UpdateRestarter(const UpdateRestarter&) = delete;
  UpdateRestarter& operator=(const UpdateRestarter&) = delete;

  // The main web view, whose page the till comes back on.
  void watch_view(WebKitWebView* view);

  // The page's web process ended: with the engine replaced, a new one could
  // not be spoken to, so the till restarts now. False when the crash is the
  // crash guard's to handle.
  bool restart_for_ended_web_process();

 private:
  UpdateRestarter(Settings settings, UpdateWatch watch);

  void on_file_changed(GFile* file, GFile* other, GFileMonitorEvent event);
  void on_tick();
  void on_load_changed(WebKitLoadEvent event);
  void on_address_changed(GParamSpec* property);
  static gboolean on_input(GSignalInvocationHint* hint, guint count, const GValue* values,
                           gpointer self);
  // False when no restart was started (one is under way, or the new version
  // cannot be started).
  bool restart_now(const std::string& reason, std::string resume_address);
  std::string resume_address() const;

  Settings settings_;
  UpdateWatch watch_;
  std::vector<GObjectPtr<GFileMonitor>> monitors_;
  std::vector<std::unique_ptr<SignalScope>> monitor_signals_;
  UpdateWatch::Clock::time_point last_input_;
  gulong input_hook_ = 0;
  guint event_signal_ = 0;
  OneShotTimer tick_;
  WebKitWebView* view_ = nullptr;
  std::string committed_;  // the top document's address
  std::unique_ptr<SignalScope> view_signals_;
  bool restarting_ = false;
};

}  // namespace kavru::gtk
