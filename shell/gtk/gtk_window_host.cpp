#include "shell/gtk/gtk_window_host.h"

#include <memory>

#include "common/callback_boundary.h"
#include "shell/gtk/features/navigation_gate.h"
#include "shell/gtk/main_window.h"

namespace kavru::gtk {

struct GtkWindowHost::PrintJob {
  GtkWindowHost* host;
  std::string label;
  std::function<void(PrintEnd)> done;
};

MainWindow* GtkWindowHost::find(std::string_view label) const {
  MainWindow* window = shell_.main_window.get();
  if (!window || window->label() != label || !window->web_view()) return nullptr;
  return window;
}

bool GtkWindowHost::has_webview(std::string_view label) const { return find(label) != nullptr; }

void GtkWindowHost::run_script(std::string_view label, std::string script) {
  if (MainWindow* window = find(label)) window->evaluate_script(std::move(script));
}

void GtkWindowHost::set_zoom(std::string_view label, double level) {
  if (MainWindow* window = find(label)) webkit_web_view_set_zoom_level(window->web_view(), level);
}

DragStart GtkWindowHost::start_dragging(std::string_view label) {
  MainWindow* window = find(label);
  GdkDisplay* display = window ? gtk_widget_get_display(GTK_WIDGET(window->window())) : nullptr;
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return DragStart::no_pointer;
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window->window(), GDK_BUTTON_PRIMARY, x, y,
                             gtk_get_current_event_time());
  return DragStart::started;
}

void GtkWindowHost::toggle_maximize(std::string_view label) {
  if (MainWindow* window = find(label)) window->toggle_maximized();
}

void GtkWindowHost::print(std::string label, std::function<void(PrintEnd)> done) {
  // The idle source owns the job and frees it when it is removed.
  auto job = std::make_unique<PrintJob>(PrintJob{this, std::move(label), std::move(done)});
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        auto* pending = static_cast<PrintJob*>(data);
        at_boundary(
            "the print dialog", [&] { pending->host->run_print(*pending); },
            [&] { pending->done(PrintEnd::failed); });
        return G_SOURCE_REMOVE;
      },
      job.release(),
      [](gpointer data) { std::unique_ptr<PrintJob>(static_cast<PrintJob*>(data)); });
}

void GtkWindowHost::run_print(PrintJob& job) {
  MainWindow* window = find(job.label);
  if (!window) return job.done(PrintEnd::webview_gone);
  // Every margin 0.
  if (!page_setup_) {
    page_setup_ = GObjectPtr<GtkPageSetup>::adopt(gtk_page_setup_new());
    if (!print_settings_) {
      print_settings_ = GObjectPtr<GtkPrintSettings>::adopt(gtk_print_settings_new());
    }
  }
  gtk_page_setup_set_top_margin(page_setup_.get(), 0, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(page_setup_.get(), 0, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(page_setup_.get(), 0, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(page_setup_.get(), 0, GTK_UNIT_MM);
  auto operation =
      GObjectPtr<WebKitPrintOperation>::adopt(webkit_print_operation_new(window->web_view()));
  webkit_print_operation_set_page_setup(operation.get(), page_setup_.get());
  webkit_print_operation_set_print_settings(operation.get(), print_settings_.get());
  webkit_print_operation_run_dialog(operation.get(), window->window());
  job.done(PrintEnd::closed);
}

// The receipt is bound to the document the view shows as the page asks:
// navigations wait while it is rendered, and the view is found only while
// that document is still the one shown.
void GtkWindowHost::print_receipt(std::string label, printing::PrinterAddress printer, int width_mm,
                                  std::function<void(Result<void>)> done) {
  MainWindow* window = find(label);
  if (!window) return done(Error{"window not found"});
  const std::uint64_t document = window->document();
  ReceiptView view = [this, label, document]() -> WebKitWebView* {
    MainWindow* shown = find(label);
    return shown && shown->document() == document ? shown->web_view() : nullptr;
  };
  receipts_.print_page(std::move(view), window->navigation_gate().hold(), std::move(printer),
                       width_mm, std::move(done));
}

void GtkWindowHost::send_to_printer(printing::PrinterAddress printer, std::string bytes,
                                    std::function<void(Result<void>)> done) {
  receipts_.send_bytes(std::move(printer), std::move(bytes), std::move(done));
}

void GtkWindowHost::printer_status(printing::PrinterAddress printer,
                                   std::function<void(Result<printing::PrinterStatus>)> done) {
  receipts_.status(std::move(printer), std::move(done));
}

}  // namespace kavru::gtk
