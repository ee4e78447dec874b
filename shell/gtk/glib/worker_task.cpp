#include "shell/gtk/glib/worker_task.h"

#include <gio/gio.h>

#include "common/callback_boundary.h"
#include "shell/gtk/glib/gobject_ptr.h"

namespace kavru::gtk::detail {

namespace {

struct WorkerJob {
  std::function<void()> work;
  std::function<void(bool)> done;
  bool worked = false;
};

}  // namespace

void run_on_worker(std::function<void()> work, std::function<void(bool)> done) {
  auto job = std::make_unique<WorkerJob>(WorkerJob{std::move(work), std::move(done), false});
  auto task = GObjectPtr<GTask>::adopt(g_task_new(
      nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer) {
        // The worker may still hold its reference to the task when this runs,
        // and drop it after: whatever the task data owns is taken out here,
        // so that it is freed on this thread and never on the worker's.
        GTask* finished_task = G_TASK(result);
        auto* finished = static_cast<WorkerJob*>(g_task_get_task_data(finished_task));
        WorkerJob owned = std::move(*finished);
        g_task_set_task_data(finished_task, nullptr, nullptr);
        at_boundary("a worker's result", [&] { owned.done(owned.worked); });
      },
      nullptr));
  g_task_set_task_data(task.get(), job.release(), [](gpointer data) {
    std::unique_ptr<WorkerJob>(static_cast<WorkerJob*>(data));
  });
  g_task_run_in_thread(task.get(), [](GTask* running, gpointer, gpointer data, GCancellable*) {
    auto* pending = static_cast<WorkerJob*>(data);
    pending->worked = at_boundary(
        "a worker",
        [&] {
          pending->work();
          return true;
        },
        [] { return false; });
    g_task_return_boolean(running, TRUE);
  });
}

}  // namespace kavru::gtk::detail
