#pragma once
#include <webkit2/webkit2.h>

#include "common/scheme_response.h"

namespace kavru::gtk {

// Answers `request` with `response`, copied as it is: the core has decided
// every status, header and byte.
void finish_scheme_request(WebKitURISchemeRequest* request, const SchemeResponse& response);

}  // namespace kavru::gtk
