// In-process costs of the portable core, each beside the floor it is held to:
// the work that start-up and every local request or bridge call must do.
#include <benchmark/benchmark.h>

#include "bridge/admission/find_grants.h"
#include "config/app_config.h"
#include "config/capability_table.h"
#include "local_content/asset_table.h"
#include "shell/app_context.h"
#include "url/origin.h"
#include "url/pattern/pattern.h"
#include "url/url.h"

namespace {

using namespace kavru;

// Start-up: the whole context (configuration, package information, icon,
// capability table, asset table), as the context-creation thread builds it.
void BM_AssembleContext(benchmark::State& state) {
  for (auto _ : state) {
    AppContext context = assemble_context(compiled_asset_table(), {});
    benchmark::DoNotOptimize(context);
  }
}
BENCHMARK(BM_AssembleContext);

void BM_BuildCapabilityTable(benchmark::State& state) {
  for (auto _ : state) {
    CapabilityTable table = build_capability_table();
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(BM_BuildCapabilityTable);

void BM_ReadConfiguration(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(&app_config());
}
BENCHMARK(BM_ReadConfiguration);

// Admission of an invocation from a page whose address is `state.range(0)`
// bytes long (page script sets its own address with history.pushState):
// the address parsed, then matched against a remote grant's pattern.
void BM_AdmitLongUrl(benchmark::State& state) {
  CapabilityTable table;
  CommandGrant grant;
  grant.window_patterns = {"main"};
  grant.origin.kind = OriginRule::Kind::remote;
  grant.origin.pattern_text = "https://pos.kavru.uz/*";
  grant.origin.pattern = url::compile_url_pattern(grant.origin.pattern_text).value_or(nullptr);
  table.allowed["plugin:webview|print"].push_back(grant);
  const std::string head = "https://pos.kavru.uz/sale/";
  const auto length = static_cast<std::size_t>(state.range(0));
  // Path segments and a query, as an application's own long address would be.
  std::string address = head;
  while (address.size() + 8 < length) address += "a1b2c3d/";
  address += "?q=" + std::string(length - address.size() - 3, 'x');
  for (auto _ : state) {
    auto url = url::parse_absolute_url(address);
    auto grants = find_grants(table, "plugin:webview|print", "main", "main",
                              {RequestOrigin::Kind::remote, &url->address});
    if (!grants) state.SkipWithError("the address was not admitted");
    benchmark::DoNotOptimize(grants);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_AdmitLongUrl)
    ->Arg(1024)
    ->Arg(100 * 1024)
    ->Arg(static_cast<std::int64_t>(url::kUrlLengthLimit))
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
