#pragma once
// An address of the shop's settings as staff may see it on a screen: a
// printer's or a device's, which an installer may have written with a
// password in it (ipp://user:secret@host/..., a token in a query).
#include <string>
#include <string_view>

namespace kavru::url {

// `address` without what may be a secret: the user name and password of a
// URL ("scheme://user:password@host" keeps "scheme://host"), its query and
// its fragment. Text without "://" (a CUPS queue, a device under /dev/)
// loses only what follows an "@", a "?" or a "#", in case it is a URL
// written without its scheme. Where the user info ends is the last "@"
// before the query: in doubt, more is left out, never less. Never fails.
std::string redacted_address(std::string_view address);

}  // namespace kavru::url
