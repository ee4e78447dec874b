/*
 * Maps a request URL to an asset and builds the whole response for it. The URL is reduced to a
 * relative path, the path is tried under several table keys, and an HTML hit passes through the
 * page policy before its body is set. Headers are collected along the way and checked together at
 * the end; each failure on the way returns a plain text response instead.
 */
#include "local_content/serve_local_request.h"

#include "common/http_fields.h"
#include "common/text_decoding.h"
#include "local_content/content_type.h"
#include "local_content/page_policy.h"
#include "url/origin.h"

namespace kavru {

namespace {

constexpr std::string_view kAllowOrigin = "Access-Control-Allow-Origin";

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string asset_key(std::string_view path) {
  return path.starts_with("/") ? std::string(path) : "/" + std::string(path);
}

// The first of the path, path.html, path/index.html and /index.html that the
// table decodes, with its key.
std::optional<std::pair<std::string, std::string>> look_up(const AssetTable& assets,
                                                           const std::string& path) {
  // "docs" is tried as "/docs", "/docs.html", "/docs/index.html" and "/index.html". Because of the
  // last key an unknown path gets the root page, and the lookup fails only when that page can't be
  // read either.
  for (std::string key : {asset_key(path), asset_key(path + ".html"),
                          asset_key(path + "/index.html"), std::string("/index.html")}) {
    if (auto bytes = read_asset(assets, key)) return std::pair{std::move(key), std::move(*bytes)};
  }
  return std::nullopt;
}

// For the local origin followed by "/docs/?x=1" the result is "docs". A URL that doesn't start
// with the local origin yields an empty path and so "index.html".
std::string requested_path(std::string_view url) {
  // Query and fragment are cut before decoding, so an escaped "%3F" stays part of the path.
  url = url.substr(0, url.find_first_of("?#"));
  std::string_view path = url.starts_with(url::kLocalOrigin) ? url.substr(url::kLocalOrigin.size())
                                                             : std::string_view();
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = utf8_lossy(percent_decode(path));
  if (decoded.empty()) return "index.html";
  if (decoded.starts_with('/')) decoded.erase(0, 1);
  return decoded;
}

}  // namespace

SchemeResponse serve_local_request(std::string_view url, std::string_view allowed_origin,
                                   const AssetTable& assets, const SecurityConfig& security) {
  const std::string path = requested_path(url);
  auto found = look_up(assets, path);
  if (!found) return plain_text_failure("asset not found: " + path, allowed_origin);
  auto& [key, bytes] = *found;

  SchemeResponse response;
  response.headers.add(std::string(kAllowOrigin), std::string(allowed_origin));
  for (const auto& [name, value] : security.extra_headers) response.headers.add(name, value);

  // Tests the key that matched, not the requested path: "docs" served from "/docs.html" must still
  // get its nonces and policy.
  if (ends_with(key, ".html")) {
    std::string page = utf8_lossy(bytes);
    if (security.csp) {
      auto policed = apply_page_policy(page, *security.csp, page_hash_sources(assets, key));
      if (!policed) return plain_text_failure(policed.error().message, allowed_origin);
      auto& result = *policed;
      page = std::move(result.page);
      response.headers.add("Content-Security-Policy", std::move(result.header));
    }
    response.body = std::move(page);
  } else {
    response.body = std::move(bytes);
  }
  // Runs after the body is in place, since sniffing reads it. The extension comes from the
  // requested path, not from the matched key.
  response.headers.add("Content-Type", choose_content_type(path, response.body));

  // Checked only now so that the configured extra headers and the rendered policy are covered too.
  // One invalid field replaces the entire response, body included.
  for (const auto& [name, value] : response.headers.fields()) {
    if (!is_token(name)) return plain_text_failure("invalid header name: " + name, allowed_origin);
    if (!valid_header_value(value)) {
      return plain_text_failure("invalid header value for " + name, allowed_origin);
    }
  }
  return response;
}

}  // namespace kavru
