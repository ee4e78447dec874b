#include "shell/gtk/transport/local_scheme.h"

#include <exception>
#include <memory>

#include "common/callback_boundary.h"
#include "common/text_decoding.h"
#include "shell/gtk/glib/glib_ptr.h"
#include "shell/gtk/glib/gobject_ptr.h"
#include "shell/gtk/transport/scheme_reply.h"

namespace kavru::gtk {

namespace {

// What every request of one registration shares.
struct LocalScheme {
  std::shared_ptr<const AppContext> context;
  std::string allowed_origin;
};

// One request on its way: created and destroyed on the main thread; the
// worker only reads the copies and writes `response`.
struct LocalJob {
  GObjectPtr<WebKitURISchemeRequest> request;
  std::string url;
  std::string allowed_origin;
  std::shared_ptr<const AppContext> context;
  SchemeResponse response;
};

void serve_on_worker(gpointer data, gpointer /*pool_data*/) {
  auto* job = static_cast<LocalJob*>(data);
  try {
    const AppContext& context = *job->context;
    if (!context.assets || !context.config) {
      job->response = plain_text_failure("local content is not available", job->allowed_origin);
    } else {
      job->response = serve_local_request(job->url, job->allowed_origin, *context.assets,
                                          context.config->security);
    }
  } catch (const std::exception& error) {
    job->response = plain_text_failure(utf8_lossy(error.what()), job->allowed_origin);
  } catch (...) {
    job->response = plain_text_failure("internal error", job->allowed_origin);
  }
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      +[](gpointer finished) -> gboolean {
        at_boundary("the local origin", [&] {
          const auto* done = static_cast<const LocalJob*>(finished);
          finish_scheme_request(done->request.get(), done->response);
        });
        return G_SOURCE_REMOVE;
      },
      job, +[](gpointer finished) { std::unique_ptr<LocalJob>(static_cast<LocalJob*>(finished)); });
}

// Shared by every web view for the life of the process.
GThreadPool* worker_pool() {
  static GThreadPool* pool = g_thread_pool_new(
      serve_on_worker, nullptr, static_cast<gint>(g_get_num_processors()), FALSE, nullptr);
  return pool;
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* scheme = static_cast<const LocalScheme*>(data);
  at_boundary(
      "the local origin",
      [&] {
        auto job =
            std::make_unique<LocalJob>(LocalJob{GObjectPtr<WebKitURISchemeRequest>::retain(request),
                                                webkit_uri_scheme_request_get_uri(request),
                                                scheme->allowed_origin,
                                                scheme->context,
                                                {}});
        // The worker hands the job to the main thread, which frees it.
        g_thread_pool_push(worker_pool(), job.release(), nullptr);
      },
      [&] {
        GErrorPtr failure(
            g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "the request could not be queued"));
        webkit_uri_scheme_request_finish_error(request, failure.get());
      });
}

}  // namespace

void install_local_scheme(WebKitWebContext* web_context, std::shared_ptr<const AppContext> context,
                          std::string allowed_origin) {
  // Secure, so that pages of an https origin may load it and its pages are a
  // secure context; CORS-enabled, so that the allowed origin may fetch it.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kLocalSchemeC);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kLocalSchemeC);
  // The context owns the scheme's data and frees it with the scheme.
  auto scheme =
      std::make_unique<LocalScheme>(LocalScheme{std::move(context), std::move(allowed_origin)});
  webkit_web_context_register_uri_scheme(
      web_context, kLocalSchemeC, on_request, scheme.release(),
      +[](gpointer data) { std::unique_ptr<LocalScheme>(static_cast<LocalScheme*>(data)); });
}

}  // namespace kavru::gtk
