#pragma once
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "local_content/serve_local_request.h"
#include "shell/app_context.h"
#include "url/origin.h"

namespace kavru::gtk {

// The local content scheme; its pages are served from the asset table.
inline constexpr const char* kLocalSchemeC = url::kLocalScheme.data();

// Registers the local content scheme on `web_context`, answering with
// `allowed_origin` as Access-Control-Allow-Origin. Requests are served on a
// shared pool of worker threads and finished on the main thread.
void install_local_scheme(WebKitWebContext* web_context, std::shared_ptr<const AppContext> context,
                          std::string allowed_origin);

}  // namespace kavru::gtk
