/*
 * Runs a blocking call on a GLib worker thread. One heap-allocated job travels as the task's data:
 * the worker stores the result in it, and the task's completion callback then hands that result to
 * `done`.
 */
#include "shell/gtk/worker_task.h"

#include <gio/gio.h>

#include <memory>
#include <optional>

#include "common/callback_boundary.h"
#include "shell/gtk/gobject_ptr.h"

namespace kavru::gtk {

namespace {

struct WorkerJob {
  std::function<Result<void>()> work;
  std::function<void(Result<void>)> done;
  std::optional<Result<void>> result;
};

Result<void> unexpected_failure() { return Error{"internal error"}; }

}  // namespace

void run_on_worker(std::function<Result<void>()> work, std::function<void(Result<void>)> done) {
  auto job = std::make_unique<WorkerJob>(WorkerJob{std::move(work), std::move(done), {}});
  // The task owns the job and frees it when the task itself is freed.
  auto task = GObjectPtr<GTask>::adopt(g_task_new(
      nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer) {
        at_boundary("a worker's result", [&] {
          auto* finished = static_cast<WorkerJob*>(g_task_get_task_data(G_TASK(result)));
          finished->done(finished->result ? std::move(*finished->result) : unexpected_failure());
        });
      },
      nullptr));
  // The temporary unique_ptr deletes the job, and with it whatever both callbacks captured.
  g_task_set_task_data(task.get(), job.release(), [](gpointer data) {
    std::unique_ptr<WorkerJob>(static_cast<WorkerJob*>(data));
  });
  // GLib takes its own reference for the run, so the task outlives the local `task` pointer.
  g_task_run_in_thread(task.get(), [](GTask* running, gpointer, gpointer data, GCancellable*) {
    auto* pending = static_cast<WorkerJob*>(data);
    pending->result = at_boundary(
        "a worker", [&] { return pending->work(); }, [] { return unexpected_failure(); });
    // The boolean only signals completion. The outcome travels in the job, so it must be stored
    // before this call.
    g_task_return_boolean(running, TRUE);
  });
}

}  // namespace kavru::gtk
