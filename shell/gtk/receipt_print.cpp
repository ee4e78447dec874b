/*
 * Takes one page to the print server by a chain of asynchronous steps: a queue check on a worker,
 * a height measured by script in the page, a WebKit print operation with every setting fixed
 * beforehand, and a second worker call that confirms the job. One ReceiptJob carries the state
 * along the chain and owns itself through self_ until settle, where every outcome ends. A time-out
 * runs beside the chain and may settle the job between two steps, so measure, print and finished
 * first test settled_.
 */
#include "shell/gtk/receipt_print.h"

#include <webkit2/webkit2.h>

#include <memory>
#include <optional>

#include "common/callback_boundary.h"
#include "page_scripts/page_scripts.h"
#include "printing/receipt_paper.h"
#include "shell/gtk/cups_client.h"
#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/gtk_window_host.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/signal_connection.h"
#include "shell/gtk/worker_task.h"

namespace kavru::gtk {

namespace {

// From window.print() to the job in the server's hands; past this the page
// is told, and whatever happens later is not reported to it.
constexpr guint kPrintSeconds = 60;
// The measure runs in a world of its own, so that page script that replaced
// the DOM's functions cannot change what it finds.
constexpr const char* kMeasureWorld = "kavru-receipt";
// A receipt longer than this is a page that was not meant for the roll.
constexpr double kLongestReceiptMm = 5000;

class ReceiptJob {
 public:
  ReceiptJob(GtkWindowHost& host, std::string label, std::string queue, int width_mm,
             std::function<void(Result<void>)> done)
      : host_(host),
        label_(std::move(label)),
        queue_(std::move(queue)),
        width_mm_(width_mm),
        done_(std::move(done)) {}

  ~ReceiptJob() {
    // The handlers hold a bare pointer to this job, and the operation may be kept alive by other
    // references, so they are cut before the job goes.
    if (operation_) g_signal_handlers_disconnect_by_data(operation_.get(), this);
    if (timeout_) g_source_remove(timeout_);
  }

  static void start(std::shared_ptr<ReceiptJob> job) {
    // The job owns itself from here on; settle breaks the cycle by moving self_ out.
    job->self_ = job;
    job->timeout_ = g_timeout_add_seconds(
        kPrintSeconds,
        [](gpointer data) -> gboolean {
          auto* timed_out = static_cast<ReceiptJob*>(data);
          // Returning G_SOURCE_REMOVE ends this source, so its id is cleared first; otherwise the
          // destructor would remove a source that no longer exists.
          timed_out->timeout_ = 0;
          at_boundary("the receipt's time-out", [&] {
            timed_out->settle(Error{"the receipt did not reach the print server within " +
                                    std::to_string(kPrintSeconds) + " s"});
          });
          return G_SOURCE_REMOVE;
        },
        job.get());
    // Queue missing, stopped or refusing, or no server: said before anything
    // is printed.
    run_on_worker(
        [job] {
          // Runs off the main thread. The captured job keeps the memory valid even if the time-out
          // settles meanwhile, and newest_job_ is read only in finished, well after this write.
          auto newest = cups::check_queue(job->queue_);
          if (!newest) return Result<void>(newest.error());
          job->newest_job_ = *newest;
          return Result<void>();
        },
        [job](Result<void> usable) {
          if (!usable) return job->settle(std::move(usable));
          job->measure();
        });
  }

 private:
  // Looked up by label at each step rather than kept as a pointer, because the window may close
  // while a worker or the script is running.
  WebKitWebView* view() const {
    MainWindow* window = host_.find(label_);
    return window ? window->web_view() : nullptr;
  }

  void measure() {
    if (settled_) return;
    WebKitWebView* web_view = view();
    if (!web_view) return settle(Error{"window not found"});
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "width", "d", printing::print_layout_width_px(width_mm_));
    const std::string_view body = receipt_height_script();
    // A C callback can carry only a plain pointer, so a shared_ptr on the heap goes with it and
    // the job outlives the script even when the time-out settles first. The callback takes it back
    // and frees it.
    auto keep = std::make_unique<std::shared_ptr<ReceiptJob>>(self_);
    webkit_web_view_call_async_javascript_function(
        web_view, body.data(), static_cast<gssize>(body.size()), g_variant_dict_end(&arguments),
        kMeasureWorld, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::shared_ptr<ReceiptJob>> kept(
              static_cast<std::shared_ptr<ReceiptJob>*>(data));
          at_boundary("the receipt's measure", [&] {
            GError* raw_error = nullptr;
            auto value =
                GObjectPtr<JSCValue>::adopt(webkit_web_view_call_async_javascript_function_finish(
                    WEBKIT_WEB_VIEW(source), result, &raw_error));
            GErrorPtr error(raw_error);
            // A script that failed gives no value; that and a result that is not a number end in
            // the same error.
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
    WebKitWebView* web_view = view();
    if (!web_view) return settle(Error{"window not found"});
    auto paper = printing::receipt_paper(width_mm_, height_px);
    // Written as a negated comparison so that a NaN height is refused too. Exactly 5000 mm still
    // passes. The message spells the limit out as 5 m and must change with the constant.
    if (!(paper.height_mm <= kLongestReceiptMm)) {
      return settle(Error{"the receipt is longer than 5 m"});
    }
    auto size =
        std::unique_ptr<GtkPaperSize, GLibRelease<gtk_paper_size_free>>(gtk_paper_size_new_custom(
            "kavru-receipt", "Receipt", paper.width_mm, paper.height_mm, GTK_UNIT_MM));
    auto setup = GObjectPtr<GtkPageSetup>::adopt(gtk_page_setup_new());
    gtk_page_setup_set_paper_size(setup.get(), size.get());
    gtk_page_setup_set_orientation(setup.get(), GTK_PAGE_ORIENTATION_PORTRAIT);
    // Setting the paper size leaves the setup's existing margins in place, so each is zeroed to
    // give the page the full width of the roll.
    gtk_page_setup_set_top_margin(setup.get(), 0, GTK_UNIT_MM);
    gtk_page_setup_set_bottom_margin(setup.get(), 0, GTK_UNIT_MM);
    gtk_page_setup_set_left_margin(setup.get(), 0, GTK_UNIT_MM);
    gtk_page_setup_set_right_margin(setup.get(), 0, GTK_UNIT_MM);
    auto settings = GObjectPtr<GtkPrintSettings>::adopt(gtk_print_settings_new());
    // Naming the queue here is what lets the operation print without a dialog.
    gtk_print_settings_set_printer(settings.get(), queue_.c_str());
    gtk_print_settings_set_paper_size(settings.get(), size.get());
    gtk_print_settings_set_orientation(settings.get(), GTK_PAGE_ORIENTATION_PORTRAIT);
    gtk_print_settings_set_scale(settings.get(), 100);
    gtk_print_settings_set_n_copies(settings.get(), 1);
    gtk_print_settings_set_number_up(settings.get(), 1);
    gtk_print_settings_set_print_pages(settings.get(), GTK_PRINT_PAGES_ALL);

    // Held in a member because printing goes on after this method returns. The signals are
    // connected before the print starts so that none is missed.
    operation_ = GObjectPtr<WebKitPrintOperation>::adopt(webkit_print_operation_new(web_view));
    webkit_print_operation_set_page_setup(operation_.get(), setup.get());
    webkit_print_operation_set_print_settings(operation_.get(), settings.get());
    connect_signal<"failed", &ReceiptJob::failed>(operation_.get(), this);
    connect_signal<"finished", &ReceiptJob::finished>(operation_.get(), this);
    webkit_print_operation_print(operation_.get());
  }

  // Only notes the first reason. WebKit emits "finished" after "failed", and the job is settled
  // there.
  void failed(GError* error) {
    if (!failure_) failure_ = error && error->message ? error->message : "unknown error";
  }

  // The engine has handed the document to the print system, or failed; the
  // server is asked whether it has the job.
  void finished() {
    if (settled_ || finishing_) return;
    // settled_ stays false while the worker asks the server, so this second flag keeps a repeated
    // signal from starting another confirmation.
    finishing_ = true;
    if (failure_) return settle(Error{"the receipt was not printed (" + *failure_ + ")"});
    // A copy, since a time-out during the confirmation empties self_. The late answer then reaches
    // settle and is dropped.
    auto job = self_;
    run_on_worker([job] { return cups::confirm_new_job(job->queue_, job->newest_job_); },
                  [job](Result<void> confirmed) { job->settle(std::move(confirmed)); });
  }

  void settle(Result<void> outcome) {
    if (settled_) return;
    // The first outcome wins and done_ runs once. The flag is set before the call, so anything
    // done_ triggers finds the job already settled.
    settled_ = true;
    done_(std::move(outcome));
    // Freed from the event loop, after the signal or callback that settled
    // it has returned; late signals of the operation find it still there.
    auto kept = std::make_unique<std::shared_ptr<ReceiptJob>>(std::move(self_));
    // The idle callback itself does nothing; the reference is dropped by the destroy notify, which
    // GLib also runs if the source is removed before its turn.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; },
        kept.release(),
        [](gpointer data) {
          std::unique_ptr<std::shared_ptr<ReceiptJob>>(
              static_cast<std::shared_ptr<ReceiptJob>*>(data));
        });
  }

  // Used only by view(), which is not called after settling, so the host must live at least until
  // then.
  GtkWindowHost& host_;
  std::string label_;
  std::string queue_;
  int width_mm_;
  std::function<void(Result<void>)> done_;
  std::shared_ptr<ReceiptJob> self_;  // until settled
  GObjectPtr<WebKitPrintOperation> operation_;
  guint timeout_ = 0;
  // Noted before printing and handed to the confirmation, so that it can tell a new job from the
  // earlier ones.
  int newest_job_ = 0;
  bool settled_ = false;
  bool finishing_ = false;
  std::optional<std::string> failure_;
};

}  // namespace

void print_receipt(GtkWindowHost& host, std::string label, std::string queue, int width_mm,
                   std::function<void(Result<void>)> done) {
  ReceiptJob::start(std::make_shared<ReceiptJob>(host, std::move(label), std::move(queue), width_mm,
                                                 std::move(done)));
}

}  // namespace kavru::gtk
