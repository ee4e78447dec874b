// Serving local pages in process, beside the floor it is held to: Brotli
// decoding of the same stored bytes alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>

#include "config/app_config.h"
#include "local_content/asset_table.h"
#include "local_content/brotli_decode.h"
#include "local_content/page_policy.h"
#include "local_content/serve_local_request.h"

namespace {

using namespace kavru;

constexpr std::string_view kAllowedOrigin = "null";

// Looks up the still compressed bytes by asset key, which starts with a slash. An absent key gives
// an empty view, which decode reports as a missing asset.
std::string_view stored_bytes(std::string_view key) {
  const auto& pages = compiled_asset_table().compressed_pages;
  auto found = pages.find(key);
  return found == pages.end() ? std::string_view() : found->second;
}

// The floor is only a label that names the decode benchmark to compare with. Nothing checks it, so
// renaming that benchmark means changing the string passed here too.
void serve(benchmark::State& state, std::string_view url, std::string_view floor) {
  const AssetTable& assets = compiled_asset_table();
  const SecurityConfig& security = app_config().security;
  state.SetLabel("floor: " + std::string(floor));
  for (auto _ : state) {
    SchemeResponse response = serve_local_request(url, kAllowedOrigin, assets, security);
    benchmark::DoNotOptimize(response);
  }
}

void decode(benchmark::State& state, std::string_view key) {
  const std::string_view stored = stored_bytes(key);
  // An error set before the loop keeps its body from running, so an absent asset yields a reported
  // error and no timing.
  if (stored.empty()) state.SkipWithError("no such asset");
  for (auto _ : state) {
    std::optional<std::string> page = brotli_decode(stored);
    benchmark::DoNotOptimize(page);
  }
}

void BM_BrotliDecodeOfflinePage(benchmark::State& state) { decode(state, "/index.html"); }
BENCHMARK(BM_BrotliDecodeOfflinePage);
void BM_BrotliDecodeRetryScript(benchmark::State& state) { decode(state, "/retry.js"); }
BENCHMARK(BM_BrotliDecodeRetryScript);

void BM_ServeOfflinePage(benchmark::State& state) {
  // Ends at the same stored page that the named floor decodes, so the difference between the two
  // is the cost of serving around the decoder.
  serve(state, "kavru://localhost/index.html", "BM_BrotliDecodeOfflinePage");
}
BENCHMARK(BM_ServeOfflinePage);
void BM_ServeRetryScript(benchmark::State& state) {
  serve(state, "kavru://localhost/retry.js", "BM_BrotliDecodeRetryScript");
}
BENCHMARK(BM_ServeRetryScript);
// An unknown path falls back, after three misses, to the offline page.
void BM_ServeUnknownPath(benchmark::State& state) {
  // Shares the offline page's floor because that page is what gets decoded in the end; the gap to
  // BM_ServeOfflinePage shows what the misses cost.
  serve(state, "kavru://localhost/no/such/page", "BM_BrotliDecodeOfflinePage");
}
BENCHMARK(BM_ServeUnknownPath);

void BM_ApplyPagePolicy(benchmark::State& state) {
  // Page, policy and hash sources are all prepared before the loop, so neither decoding nor
  // configuration lookup is timed.
  const std::optional<std::string> page = read_asset(compiled_asset_table(), "/index.html");
  // The fallback gives the benchmark a policy to apply even when the configuration sets none.
  const std::string policy = app_config().security.csp.value_or("default-src 'self'");
  const std::vector<HashSource> hashes = page_hash_sources(compiled_asset_table(), "/index.html");
  // Lives outside the loop and is captured by reference, so the nonces run 1, 2, 3 and on across
  // passes without repeating.
  std::uint64_t counter = 0;
  // A counting nonce source: the policy's own work, not the random source's.
  const NonceSource nonce = [&counter]() -> std::optional<std::uint64_t> { return ++counter; };
  for (auto _ : state) {
    auto policed = apply_page_policy(*page, policy, hashes, nonce);
    benchmark::DoNotOptimize(policed);
  }
}
BENCHMARK(BM_ApplyPagePolicy);

void BM_ApplyPagePolicySystemNonce(benchmark::State& state) {
  const std::optional<std::string> page = read_asset(compiled_asset_table(), "/index.html");
  const std::string policy = app_config().security.csp.value_or("default-src 'self'");
  const std::vector<HashSource> hashes = page_hash_sources(compiled_asset_table(), "/index.html");
  state.SetLabel("floor: BM_ApplyPagePolicy");
  for (auto _ : state) {
    // Leaves out the nonce argument and so takes the default source. Everything else equals
    // BM_ApplyPagePolicy, which makes the difference between them the cost of that source.
    auto policed = apply_page_policy(*page, policy, hashes);
    benchmark::DoNotOptimize(policed);
  }
}
BENCHMARK(BM_ApplyPagePolicySystemNonce);

}  // namespace
