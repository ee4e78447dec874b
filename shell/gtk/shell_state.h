#pragma once
// What the GTK shell holds for the whole run.
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "bridge/shell_bridge.h"
#include "shell/app_menu.h"
#include "shell/gtk/gtk_window_host.h"
#include "shell/shell.h"
#include "shell/window_registry.h"

namespace kavru::gtk {

class MainWindow;

struct ShellState {
  ShellStart start;
  GtkApplication* application = nullptr;  // owned by run_shell
  WindowRegistry registry;
  std::vector<Submenu> menu;  // the application menu, made while the shell is built
  GtkWindowHost host{*this};
  // Made before any window, which raises its events through it to the end.
  std::unique_ptr<ShellBridge> bridge;
  std::unique_ptr<MainWindow> main_window;
};

}  // namespace kavru::gtk
