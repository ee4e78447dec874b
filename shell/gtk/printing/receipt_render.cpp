#include "shell/gtk/printing/receipt_render.h"

#include <glib/gstdio.h>
#include <unistd.h>

#include <memory>
#include <optional>

#include "common/callback_boundary.h"
#include "page_scripts/page_scripts.h"
#include "printing/receipt_paper.h"
#include "shell/gtk/glib/glib_ptr.h"
#include "shell/gtk/glib/gobject_ptr.h"
#include "shell/gtk/glib/signal_connection.h"

namespace kavru::gtk {

namespace {

// From the request to the whole PDF; past this the page is told, and a PDF
// finished later is thrown away.
constexpr guint kRenderSeconds = 30;
// The measure runs in a world of its own, so that page script that replaced
// the DOM's functions cannot change what it finds.
constexpr const char* kMeasureWorld = "kavru-receipt";
// A receipt longer than this is a page that was not meant for the roll.
constexpr double kLongestReceiptMm = 5000;
// GTK's own printer that writes the document to a file: no print server,
// no driver and no session services are involved.
constexpr const char* kFilePrinter = "Print to File";

const std::string kPageGone = "the page that asked to print was left before its receipt was made";

// A file only this user can read, for the engine to write the PDF into.
struct PdfFile {
  std::string path;
  ~PdfFile() {
    if (!path.empty()) g_unlink(path.c_str());
  }
};

Result<std::unique_ptr<PdfFile>> make_pdf_file() {
  GError* raw_error = nullptr;
  gchar* path = nullptr;
  int fd = g_file_open_tmp("kavru-receipt-XXXXXX.pdf", &path, &raw_error);
  GErrorPtr error(raw_error);
  if (fd < 0) return Error{std::string("no file for the receipt: ") + error->message};
  close(fd);
  auto file = std::make_unique<PdfFile>();
  file->path = path;
  g_free(path);
  return file;
}

class RenderJob {
 public:
  RenderJob(PrintedView view, double width_mm, std::function<void(Result<std::string>)> done)
      : view_(std::move(view)), width_mm_(width_mm), done_(std::move(done)) {}

  ~RenderJob() {
    if (operation_) g_signal_handlers_disconnect_by_data(operation_.get(), this);
    if (timeout_) g_source_remove(timeout_);
  }

  static void start(std::shared_ptr<RenderJob> job) {
    job->self_ = job;
    job->timeout_ = g_timeout_add_seconds(
        kRenderSeconds,
        [](gpointer data) -> gboolean {
          auto* timed_out = static_cast<RenderJob*>(data);
          timed_out->timeout_ = 0;
          at_boundary("the receipt's time-out", [&] {
            timed_out->settle(
                Error{"the receipt was not ready within " + std::to_string(kRenderSeconds) + " s"});
          });
          return G_SOURCE_REMOVE;
        },
        job.get());
    job->measure();
  }

 private:
  void measure() {
    WebKitWebView* web_view = view_();
    if (!web_view) return settle(Error{kPageGone});
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "width", "d", printing::print_layout_width_px(width_mm_));
    const std::string_view body = receipt_height_script();
    auto keep = std::make_unique<std::shared_ptr<RenderJob>>(self_);
    webkit_web_view_call_async_javascript_function(
        web_view, body.data(), static_cast<gssize>(body.size()), g_variant_dict_end(&arguments),
        kMeasureWorld, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::shared_ptr<RenderJob>> kept(
              static_cast<std::shared_ptr<RenderJob>*>(data));
          at_boundary("the receipt's measure", [&] {
            GError* raw_error = nullptr;
            auto value =
                GObjectPtr<JSCValue>::adopt(webkit_web_view_call_async_javascript_function_finish(
                    WEBKIT_WEB_VIEW(source), result, &raw_error));
            GErrorPtr error(raw_error);
            if (!value || !jsc_value_is_number(value.get())) {
              return (*kept)->settle(Error{"the page could not be measured for printing"});
            }
            (*kept)->print(jsc_value_to_double(value.get()));
          });
        },
        keep.release());
  }

  void print(double height_px) {
    if (settled_) return;
    WebKitWebView* web_view = view_();
    if (!web_view) return settle(Error{kPageGone});
    auto paper = printing::receipt_paper(width_mm_, height_px);
    if (!(paper.height_mm <= kLongestReceiptMm)) {
      return settle(Error{"the receipt is longer than 5 m"});
    }
    auto file = make_pdf_file();
    if (!file) return settle(file.error());
    file_ = std::move(*file);
    gchar* uri = g_filename_to_uri(file_->path.c_str(), nullptr, nullptr);
    std::string output_uri = uri ? uri : "";
    g_free(uri);

    auto size =
        std::unique_ptr<GtkPaperSize, GLibRelease<gtk_paper_size_free>>(gtk_paper_size_new_custom(
            "kavru-receipt", "Receipt", paper.width_mm, paper.height_mm, GTK_UNIT_MM));
    auto setup = GObjectPtr<GtkPageSetup>::adopt(gtk_page_setup_new());
    gtk_page_setup_set_paper_size(setup.get(), size.get());
    gtk_page_setup_set_orientation(setup.get(), GTK_PAGE_ORIENTATION_PORTRAIT);
    auto settings = GObjectPtr<GtkPrintSettings>::adopt(gtk_print_settings_new());
    gtk_print_settings_set_printer(settings.get(), kFilePrinter);
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, output_uri.c_str());
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set_paper_size(settings.get(), size.get());
    gtk_print_settings_set_orientation(settings.get(), GTK_PAGE_ORIENTATION_PORTRAIT);
    gtk_print_settings_set_scale(settings.get(), 100);
    gtk_print_settings_set_n_copies(settings.get(), 1);
    gtk_print_settings_set_number_up(settings.get(), 1);
    gtk_print_settings_set_print_pages(settings.get(), GTK_PRINT_PAGES_ALL);

    operation_ = GObjectPtr<WebKitPrintOperation>::adopt(webkit_print_operation_new(web_view));
    set_up_print(operation_.get(), setup.get(), settings.get());
    connect_signal<"failed", &RenderJob::failed>(operation_.get(), this);
    connect_signal<"finished", &RenderJob::finished>(operation_.get(), this);
    webkit_print_operation_print(operation_.get());
  }

  void failed(GError* error) {
    if (!failure_) failure_ = error && error->message ? error->message : "unknown error";
  }

  // The engine has written the document, or failed.
  void finished() {
    if (settled_) return;
    if (failure_) return settle(Error{"the receipt was not printed (" + *failure_ + ")"});
    // The view may have moved on while the engine wrote: then what it wrote
    // cannot be told apart from the next document, and none of it is used.
    if (!view_()) return settle(Error{kPageGone});
    gchar* contents = nullptr;
    gsize length = 0;
    GError* raw_error = nullptr;
    if (!g_file_get_contents(file_->path.c_str(), &contents, &length, &raw_error)) {
      GErrorPtr error(raw_error);
      return settle(Error{std::string("the receipt was not written (") + error->message + ")"});
    }
    std::string pdf(contents, length);
    g_free(contents);
    if (pdf.empty()) return settle(Error{"the receipt was not written (an empty document)"});
    settle(std::move(pdf));
  }

  void settle(Result<std::string> outcome) {
    if (settled_) return;
    settled_ = true;
    if (timeout_) g_source_remove(std::exchange(timeout_, 0));
    done_(std::move(outcome));
    // Freed from the event loop, after the signal or callback that settled
    // it has returned; late signals of the operation find it still there.
    auto kept = std::make_unique<std::shared_ptr<RenderJob>>(std::move(self_));
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; },
        kept.release(),
        [](gpointer data) {
          std::unique_ptr<std::shared_ptr<RenderJob>>(
              static_cast<std::shared_ptr<RenderJob>*>(data));
        });
  }

  PrintedView view_;
  double width_mm_;
  std::function<void(Result<std::string>)> done_;
  std::shared_ptr<RenderJob> self_;  // until settled
  GObjectPtr<WebKitPrintOperation> operation_;
  std::unique_ptr<PdfFile> file_;
  guint timeout_ = 0;
  bool settled_ = false;
  std::optional<std::string> failure_;
};

}  // namespace

void render_receipt(PrintedView view, double paper_width_mm,
                    std::function<void(Result<std::string>)> done) {
  RenderJob::start(std::make_shared<RenderJob>(std::move(view), paper_width_mm, std::move(done)));
}

}  // namespace kavru::gtk
