#include "shell/gtk/local_scheme.h"

namespace kavru::gtk {

void install_local_scheme(WebKitWebContext* /*web_context*/,
                          std::shared_ptr<const AppContext> /*context*/,
                          std::string /*allowed_origin*/) {
  // TODO(local content)
}

}  // namespace kavru::gtk
