#pragma once
// The GTK and WebKit side of WindowHost: the core's window calls carried out
// on the program's window.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/window_host.h"
#include "shell/gtk/printing/print_dialog.h"

namespace kavru::gtk {

class MainWindow;
class ViewDocument;
struct ShellState;

class GtkWindowHost final : public WindowHost {
 public:
  explicit GtkWindowHost(ShellState& shell) : shell_(shell) {}

  // The live main window, when its web view carries `label`, or nullptr:
  // the window commands act on it alone.
  MainWindow* find(std::string_view label) const;
  // Every live web view's document, by its label or by its view; nullptr
  // when there is none.
  ViewDocument* find_view(std::string_view label) const;
  ViewDocument* find_view(const WebKitWebView* view) const;
  // Called by each ViewDocument as it comes and goes.
  void add_view(ViewDocument& view);
  void remove_view(ViewDocument& view);

  bool has_webview(std::string_view label) const override;
  std::string document_address(std::string_view label) const override;
  void run_script(std::string_view label, std::string script) override;
  void set_zoom(std::string_view label, double level) override;
  DragStart start_dragging(std::string_view label) override;
  void toggle_maximize(std::string_view label) override;
  void print(std::string label, std::function<void(PrintEnd)> done) override;

 private:
  // The web view of the live window `label`, found again when it is needed.
  PrintedView view_of(std::string label) const;

  ShellState& shell_;
  std::vector<ViewDocument*> views_;
  PrintDialog print_dialog_;
};

}  // namespace kavru::gtk
