#pragma once
// What the portable shell asks of a platform's windows. A platform folder
// (shell/gtk/) implements this once; the command groups, the bridge
// transports and the window events in the core reach windows only through it,
// so the same core runs against any toolkit, or against none in the tests.
#include <functional>
#include <string>
#include <string_view>


namespace kavru {

enum class DragStart { started, no_pointer };
enum class PrintEnd { closed, webview_gone, failed };

class WindowHost {
 public:
  virtual ~WindowHost() = default;

  // Whether a window whose web view carries `label` is open.
  virtual bool has_webview(std::string_view label) const = 0;

  // Runs `script` in the main frame of the web view `label` (held back until
  // its first page commits); nothing happens once the view is gone.
  virtual void run_script(std::string_view label, std::string script) = 0;

  // The address of the document the web view `label` shows (the committed
  // one, as the page changed it within its origin); empty when there is
  // none. A command that only one page may call asks it: a request's
  // Origin names the origin alone.
  virtual std::string document_address(std::string_view label) const = 0;

  // The calls below are made only while `has_webview(label)` holds.
  virtual void set_zoom(std::string_view label, double level) = 0;
  // Moves the window with the pointer, as a press on its title bar would.
  virtual DragStart start_dragging(std::string_view label) = 0;
  // Maximises the window, or restores it when it is maximised; a window that
  // cannot be resized stays as it is.
  virtual void toggle_maximize(std::string_view label) = 0;
  // Shows the print dialog of the web view from the event loop, not from
  // inside this call (the dialog runs a loop of its own), and calls `done`
  // once, when it has closed, the view went first, or the dialog failed.
  virtual void print(std::string label, std::function<void(PrintEnd)> done) = 0;
};

}  // namespace kavru
