/*
 * Runs assemble_context on a second thread with a stack of kContextThreadStackSize while the
 * caller waits in pthread_join. Both threads share one ThreadJob on the caller's stack: the caller
 * fills in the pointers, the new thread writes the result, and the join orders that write before
 * the caller moves the result out.
 */
#include "app/context_thread.h"

#include <pthread.h>

#include <cstring>
#include <string>

namespace kavru {

namespace {

struct ThreadJob {
  const AssetTable* assets;
  const TestOptions* options;
  const TillSettings* till;
  AppContext result;
};

void* context_thread_main(void* arg) {
  auto* job = static_cast<ThreadJob*>(arg);
  job->result = assemble_context(*job->assets, *job->options, *job->till);
  return nullptr;
}

Error thread_error(int code) {
  return Error{std::string("unable to create thread with 8MiB stack: ") + std::strerror(code)};
}

}  // namespace

Result<AppContext> assemble_context_on_thread(const AssetTable& assets,
                                              const TestOptions& options,
                                              const TillSettings& till) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  if (int rc = pthread_attr_setstacksize(&attributes, kContextThreadStackSize); rc != 0) {
    pthread_attr_destroy(&attributes);
    return thread_error(rc);
  }
  ThreadJob job{&assets, &options, &till, {}};
  pthread_t thread;
  int rc = pthread_create(&thread, &attributes, context_thread_main, &job);
  // pthread_create has finished with the attributes when it returns, so they are destroyed before
  // the check and both outcomes release them.
  pthread_attr_destroy(&attributes);
  if (rc != 0) return thread_error(rc);
  pthread_setname_np(thread, "kavru-context");
  if (int join_rc = pthread_join(thread, nullptr); join_rc != 0) {
    return Error{std::strerror(join_rc)};
  }
  return std::move(job.result);
}

}  // namespace kavru
