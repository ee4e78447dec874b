#pragma once
// What the GTK shell holds for the whole run.
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/bridge_runtime.h"
#include "shell/shell.h"
#include "shell/window_registry.h"
#include "src/app_menu.h"

namespace kavru::gtk {

class MainWindow;

struct ShellState {
  ShellStart start;
  GtkApplication* application = nullptr;  // owned by run_shell
  WindowRegistry registry;
  std::vector<Submenu> menu;  // the application menu, made while the shell is built
  std::unique_ptr<MainWindow> main_window;
  std::shared_ptr<BridgeRuntime> bridge;  // set by register_command_groups
};

}  // namespace kavru::gtk
