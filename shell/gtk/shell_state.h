#pragma once
// What the GTK shell holds for the whole run.
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "shell/bridge_runtime.h"
#include "shell/shell.h"
#include "shell/window_registry.h"

namespace kavru::gtk {

class MainWindow;

struct ShellState {
  ShellStart start;
  GtkApplication* application = nullptr;  // owned by run_shell
  WindowRegistry registry;
  std::unique_ptr<MainWindow> main_window;
  std::shared_ptr<BridgeRuntime> bridge;  // set by register_command_groups
};

}  // namespace kavru::gtk
