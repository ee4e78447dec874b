// The bridge endpoint: one request (method, path, headers, body) through
// parsing, admission and the response the web view gets.
#include <string>
#include <variant>

#include "bridge/bridge_endpoint.h"
#include "page_scripts/bridge_names.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/support/bridge_harness.h"

namespace {

// "Name: value" lines, as the web view hands them over.
void add_header_lines(std::string_view text, kavru::HeaderMap& headers) {
  for (std::string_view line : kavru::fuzz::split_lines(text)) {
    std::size_t colon = line.find(':');
    std::string_view name = line.substr(0, colon);
    std::string_view value = colon == std::string_view::npos ? "" : line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    headers.add(std::string(name), std::string(value));
  }
}

// The headers a page's transport script sends; after the fuzzed ones, so that
// those win (the first value of a name counts).
void add_transport_headers(kavru::HeaderMap& headers) {
  headers.add("Content-Type", "application/json");
  headers.add(std::string(kavru::kInvokeKeyHeader), std::string(kavru::fuzz::kInvokeKey));
  headers.add("Origin", "https://pos.kavru.uz");
  headers.add(std::string(kavru::kCallbackHeader), "1");
  headers.add(std::string(kavru::kErrorHeader), "2");
}

void check_response(const kavru::SchemeResponse& response) {
  kavru::fuzz::require(response.headers.find("Access-Control-Allow-Origin") != nullptr,
                       "every answer carries Access-Control-Allow-Origin");
}

}  // namespace

// Fields: method (its first byte, when odd, adds the transport's headers),
// path, header lines, body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto fields = kavru::fuzz::split_fields(data, size, 4);
  std::string_view method = fields[0];
  const unsigned choice = kavru::fuzz::take_choice(method);

  kavru::BridgeHttpRequest http;
  http.method = method;
  http.path = fields[1];
  add_header_lines(fields[2], http.headers);
  if (choice & 1) add_transport_headers(http.headers);
  http.body = fields[3];
  http.webview_present = (choice & 2) == 0;

  if (auto answer = kavru::answer_without_admission(http.method)) {
    check_response(*answer);
    return 0;
  }
  auto parsed = kavru::parse_bridge_request(http);
  if (!parsed) {
    check_response(kavru::response_for_parse_failure(parsed.error().message));
    return 0;
  }
  if (const auto* body = std::get_if<nlohmann::json>(&parsed->body)) {
    kavru::fuzz::require(kavru::fuzz::nesting_depth(*body) <= kavru::fuzz::kPromisedJsonDepth,
                         "an accepted body nests at most 256 levels deep");
  }
  kavru::fuzz::BridgeHarness bridge;
  for (const kavru::BridgeReply& reply : bridge.admit(std::move(*parsed))) {
    check_response(kavru::response_for_reply(reply));
  }
  return 0;
}
