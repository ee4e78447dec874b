#include "local_content/start_address.h"

#include <string_view>

#include "local_content/serve_local_request.h"
#include "url/origin.h"
#include "url/url.h"

namespace kavru {

std::string start_address(const WindowUrl& url) {
  if (url.kind == WindowUrl::Kind::external) return url.value;
  const std::string root(url::kLocalRoot);
  const auto base = url::parse(root);
  // Read as a path from the root, with exactly one leading slash: then no
  // value ("//host/x", "https://host/") can name another scheme or host, and
  // "../" stops at the root.
  std::string_view path = url.value;
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  const auto resolved = base ? url::parse("/" + std::string(path), &*base) : std::nullopt;
  return resolved ? url::serialize(*resolved) : root;
}

}  // namespace kavru
