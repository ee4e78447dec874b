// The window and webview command groups: the commands the page scripts
// themselves invoke (dragging, maximising, printing, zoom).
#include "page_scripts/page_scripts.h"
#include "shell/callback_boundary.h"
#include "shell/gtk/bridge_internal.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/main_window.h"

namespace kavru::gtk {

namespace {

BridgeReply ok_null() { return BridgeReply::ok_json("null"); }

BridgeReply window_gone() { return BridgeReply::fail("window not found"); }

// Answers the two window commands at once, before handle returns. The shell is borrowed and must
// outlive the group.
class WindowGroup final : public CommandGroup {
 public:
  explicit WindowGroup(ShellState& shell) : shell_(shell), script_(window_group_script()) {}
  std::string_view name() const override { return "window"; }
  std::string_view page_script() const override { return script_; }

  Handled handle(Invocation& invocation, ReplySink& reply) override {
    const std::string& command = invocation.command_name;
    if (command != "start_dragging" && command != "internal_toggle_maximize") {
      // Decided before the window is looked up, so a foreign command is reported as such even when
      // the window is gone, and `reply` stays unused.
      return Handled::not_a_command;
    }
    MainWindow* window = find_window(shell_, invocation.window_label);
    if (!window) {
      reply(window_gone());
    } else if (command == "start_dragging") {
      reply(start_dragging(window->window()));
    } else {
      toggle_maximize(window->window());
      reply(ok_null());
    }
    return Handled::yes;
  }

 private:
  static BridgeReply start_dragging(GtkWindow* window) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    // A missing display or seat carries through as null, so the one test of `pointer` below covers
    // all three cases.
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return BridgeReply::fail("no pointer to drag the window with");
    int x = 0, y = 0;
    // The position is relative to the root window, which is what gtk_window_begin_move_drag
    // expects. The event time is GDK_CURRENT_TIME when no event is being handled.
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(window, GDK_BUTTON_PRIMARY, x, y, gtk_get_current_event_time());
    return ok_null();
  }

  static void toggle_maximize(GtkWindow* window) {
    // A window of fixed size is left as it is; the command still replies with success.
    if (!gtk_window_get_resizable(window)) return;
    if (gtk_window_is_maximized(window)) {
      gtk_window_unmaximize(window);
    } else {
      gtk_window_maximize(window);
    }
  }

  ShellState& shell_;
  // Kept as a member because page_script returns a view into it.
  std::string script_;
};

// Zoom is answered before handle returns, printing later from the main loop. The page setup and
// print settings are made at the first print and kept for the following ones.
class WebviewGroup final : public CommandGroup {
 public:
  explicit WebviewGroup(ShellState& shell) : shell_(shell), script_(webview_group_script()) {}
  std::string_view name() const override { return "webview"; }
  std::string_view page_script() const override { return script_; }

  Handled handle(Invocation& invocation, ReplySink& reply) override {
    const std::string& command = invocation.command_name;
    if (command == "print") {
      if (!find_window(shell_, invocation.webview_label)) {
        reply(window_gone());
      } else {
        // The sink is moved into the queued job, so the caller's `reply` must not be used after
        // this call. The early window check above answers at once when there is nothing to print.
        schedule_print(invocation.webview_label, std::move(reply));
      }
      return Handled::yes;
    }
    if (command == "set_webview_zoom") {
      reply(set_zoom(invocation));
      return Handled::yes;
    }
    return Handled::not_a_command;
  }

 private:
  BridgeReply set_zoom(const Invocation& invocation) {
    const auto* args = std::get_if<nlohmann::json>(&invocation.request.body);
    // The order of the tests matters: contains needs an object, and reading a missing key of a
    // const object is undefined. {"value": 1.5} passes, while {"value": "1.5"}, an array or a raw
    // byte body is refused.
    if (!args || !args->is_object() || !args->contains("value") || !(*args)["value"].is_number()) {
      return BridgeReply::fail("invalid args for command set_webview_zoom: value must be a number");
    }
    MainWindow* window = find_window(shell_, invocation.webview_label);
    if (!window) return window_gone();
    webkit_web_view_set_zoom_level(window->web_view(), (*args)["value"].get<double>());
    return ok_null();
  }

  // The print dialog runs a loop of its own; it is started from the main loop
  // so that the command-group lock is not held while it is open.
  struct PrintJob {
    // Borrowed, so the group has to outlive a queued job. The label is a copy, since the
    // invocation may be over when the job runs.
    WebviewGroup* group;
    std::string label;
    ReplySink reply;
  };

  void schedule_print(std::string label, ReplySink reply) {
    // GLib owns the job from here: the last function deletes it when the source is destroyed,
    // whether or not the print ran. Returning G_SOURCE_REMOVE makes it run once.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
          auto* job = static_cast<PrintJob*>(data);
          at_boundary(
              "the print dialog", [&] { job->group->run_print(*job); },
              [&] { job->reply(BridgeReply::fail(nlohmann::json("internal error"))); });
          return G_SOURCE_REMOVE;
        },
        new PrintJob{this, std::move(label), std::move(reply)},
        [](gpointer data) { delete static_cast<PrintJob*>(data); });
  }

  void run_print(PrintJob& job) {
    // Looked up again, because the window may have closed between the command and this turn of the
    // loop.
    MainWindow* window = find_window(shell_, job.label);
    if (!window) return job.reply(window_gone());
    // The application's shared page setup: every margin 0.
    if (!page_setup_) {
      page_setup_ = GObjectPtr<GtkPageSetup>::adopt(gtk_page_setup_new());
      if (!print_settings_) {
        print_settings_ = GObjectPtr<GtkPrintSettings>::adopt(gtk_print_settings_new());
      }
    }
    // Set before each print and not just at creation, so the shared setup starts every dialog with
    // zero margins.
    gtk_page_setup_set_top_margin(page_setup_.get(), 0, GTK_UNIT_MM);
    gtk_page_setup_set_bottom_margin(page_setup_.get(), 0, GTK_UNIT_MM);
    gtk_page_setup_set_left_margin(page_setup_.get(), 0, GTK_UNIT_MM);
    gtk_page_setup_set_right_margin(page_setup_.get(), 0, GTK_UNIT_MM);
    auto operation =
        GObjectPtr<WebKitPrintOperation>::adopt(webkit_print_operation_new(window->web_view()));
    webkit_print_operation_set_page_setup(operation.get(), page_setup_.get());
    webkit_print_operation_set_print_settings(operation.get(), print_settings_.get());
    // Blocks until the dialog is closed. Its result is not read, so the page gets the same success
    // reply after a cancelled dialog as after a print.
    webkit_print_operation_run_dialog(operation.get(), window->window());
    job.reply(ok_null());
  }

  ShellState& shell_;
  std::string script_;
  GObjectPtr<GtkPageSetup> page_setup_;
  GObjectPtr<GtkPrintSettings> print_settings_;
};

}  // namespace

std::unique_ptr<CommandGroup> make_window_group(ShellState& shell) {
  return std::make_unique<WindowGroup>(shell);
}

std::unique_ptr<CommandGroup> make_webview_group(ShellState& shell) {
  return std::make_unique<WebviewGroup>(shell);
}

}  // namespace kavru::gtk
