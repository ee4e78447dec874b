/*
 * Turns the page's window, print and zoom commands into WindowHost calls and their results into
 * replies. Each command asks the host whether the web view still exists before acting on it, and
 * one that has gone gets the window-not-found refusal. Dragging, maximising and zoom are answered
 * before handle() returns; print passes its reply on, to the dialog's end or to the shop's
 * printers. Whether print is silent is fixed when the webview group is built.
 */
#include "bridge/groups/window_groups.h"

#include "bridge/refusal.h"
#include "page_scripts/page_scripts.h"
#include "printing/printer_address.h"

namespace kavru {

namespace {

BridgeReply ok_null() { return BridgeReply::ok_json("null"); }

BridgeReply window_gone() { return refuse(Refusal::window_not_found); }

// The page learns that the dialog closed, not what was chosen in it. A failure leaves the switch
// for the last return, which also covers a value outside the enum.
BridgeReply print_reply(PrintEnd end) {
  switch (end) {
    case PrintEnd::closed:
      return ok_null();
    case PrintEnd::webview_gone:
      return window_gone();
    case PrintEnd::failed:
      break;
  }
  return refuse(Refusal::internal_error);
}

class WindowGroup final : public CommandGroup {
 public:
  explicit WindowGroup(WindowHost& host) : host_(host), script_(window_group_script()) {}
  std::string_view name() const override { return "window"; }
  std::string_view page_script() const override { return script_; }

  Handled handle(Invocation& invocation, ReplySink& reply) override {
    const std::string& command = invocation.command_name;
    const std::string& label = invocation.window_label;
    // Other names are turned away before the window is looked up, so they get not_a_command even
    // when it has gone.
    if (command != "start_dragging" && command != "internal_toggle_maximize") {
      return Handled::not_a_command;
    }
    if (!host_.has_webview(label)) {
      reply(window_gone());
    } else if (command == "start_dragging") {
      reply(host_.start_dragging(label) == DragStart::started ? ok_null()
                                                              : refuse(Refusal::no_pointer));
    } else {
      host_.toggle_maximize(label);
      reply(ok_null());
    }
    return Handled::yes;
  }

 private:
  WindowHost& host_;
  // Kept as a member because page_script() returns a view into it, good only while the group
  // lives.
  std::string script_;
};

class WebviewGroup final : public CommandGroup {
 public:
  // `silent` picks both the script's form here and the branch print takes in handle(). The two
  // must agree, since the silent branch refuses a call without the page's html.
  WebviewGroup(WindowHost& host, std::optional<SilentPrint> silent)
      : host_(host),
        script_(webview_group_script(silent ? PrintForm::copy : PrintForm::dialog)),
        silent_(std::move(silent)) {}
  std::string_view name() const override { return "webview"; }
  std::string_view page_script() const override { return script_; }

  Handled handle(Invocation& invocation, ReplySink& reply) override {
    const std::string& command = invocation.command_name;
    if (command == "print") {
      if (!host_.has_webview(invocation.webview_label)) {
        reply(window_gone());
      } else if (silent_) {
        auto copy = page_copy_argument(invocation, "html must be the page's document");
        if (!copy) {
          // The command was recognised, so a bad argument is still Handled::yes, with the refusal
          // as its one reply.
          reply(refuse(Refusal::invalid_args, command, copy.error().message));
          return Handled::yes;
        }
        silent_->printers->print_page(invocation.webview_label, *silent_->receipt, std::move(*copy),
                                      "page", std::move(reply));
      } else {
        // The reply waits for the dialog; the group's lock is not held meanwhile.
        host_.print(invocation.webview_label,
                    [reply = std::move(reply)](PrintEnd end) { reply(print_reply(end)); });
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
    // The order of the tests matters: operator[] on a const object needs the key to exist.
    // Integers pass as well, so {"value": 2} sets a zoom of 2.0. A bad value is refused even if
    // the web view has gone, as this comes before has_webview.
    if (!args || !args->is_object() || !args->contains("value") || !(*args)["value"].is_number()) {
      return refuse(Refusal::invalid_args, "set_webview_zoom", "value must be a number");
    }
    if (!host_.has_webview(invocation.webview_label)) return window_gone();
    host_.set_zoom(invocation.webview_label, (*args)["value"].get<double>());
    return ok_null();
  }

  WindowHost& host_;
  std::string script_;
  std::optional<SilentPrint> silent_;
};

}  // namespace

std::unique_ptr<CommandGroup> make_window_group(WindowHost& host) {
  return std::make_unique<WindowGroup>(host);
}

std::unique_ptr<CommandGroup> make_webview_group(WindowHost& host,
                                                 std::optional<SilentPrint> silent) {
  return std::make_unique<WebviewGroup>(host, std::move(silent));
}

}  // namespace kavru
