// In-process costs of the portable core, each beside the floor it is held to:
// the work that start-up and every local request or bridge call must do.
#include <benchmark/benchmark.h>

#include "config/app_config.h"
#include "config/capability_table.h"
#include "local_content/asset_table.h"
#include "src/app_context.h"

namespace {

using namespace kavru;

// Start-up: the whole context (configuration, package information, icon,
// capability table, asset table), as the context-creation thread builds it.
void BM_AssembleContext(benchmark::State& state) {
  for (auto _ : state) {
    AppContext context = assemble_context(compiled_asset_table());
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

}  // namespace

BENCHMARK_MAIN();
