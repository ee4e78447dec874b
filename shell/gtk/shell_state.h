#pragma once
// What the GTK shell holds for the whole run.
#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/shell_bridge.h"
#include "shell/app_menu.h"
#include "shell/gtk/devices/serial_devices.h"
#include "shell/gtk/gtk_window_host.h"
#include "shell/gtk/printing/receipt_spooler.h"
#include "shell/gtk/update_restarter.h"
#include "shell/gtk/view_document.h"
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
  // The counter's other devices, when the shop settings name any.
  SerialDevices devices;
  // The shop's printers; a print is laid out beside the view that asked.
  ReceiptSpooler printers{[this](std::string_view label) -> WebKitWebView* {
    ViewDocument* view = host.find_view(label);
    return view ? view->web_view() : nullptr;
  }};
  // Made before any window, which raises its events through it to the end.
  std::unique_ptr<ShellBridge> bridge;
  // A fleet till's watch for an update replacing it, and the restart into
  // it that the loop's end carries out.
  std::unique_ptr<UpdateRestarter> updates;
  std::optional<ProgramRestart> restart;
  // The page the restart before this start left, which the first main
  // window loads instead of its start address.
  std::string resume_address;
  std::unique_ptr<MainWindow> main_window;
};

}  // namespace kavru::gtk
