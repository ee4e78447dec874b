#pragma once
// Raises `scale-change` when the scale the window is drawn at changes (see
// policy/scale_factor_changes.h): GTK's whole-number scale of the window, times the
// text scaling through which X11 reports a fractional scale.
#include <gtk/gtk.h>

#include <memory>

#include "policy/scale_factor_changes.h"
#include "shell/gtk/features/window_parts.h"
#include "shell/gtk/glib/signal_connection.h"

namespace kavru::gtk {

class ScaleWatch {
 public:
  // Watches the window of `parts`, which must outlive the result.
  static std::unique_ptr<ScaleWatch> attach(const WindowParts& parts);

 private:
  explicit ScaleWatch(const WindowParts& parts);
  void on_scale_changed(GParamSpec* property);
  double scale_factor() const;

  WindowParts parts_;
  ScaleFactorChanges changes_;
  SignalScope window_signals_;
  SignalScope settings_signals_;
};

}  // namespace kavru::gtk
