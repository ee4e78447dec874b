// What a fleet build's start does more than a build with the same settings
// compiled in: the till settings file opened, checked and read, and its text
// parsed once to refuse a fault before any window opens (a build with the
// settings compiled in had them checked when it was configured). Assembling
// the context with the text already in memory, parsed as the fleet build
// does, is the floor of assembling it from the file: their difference is the
// read alone.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "app/till_settings_file.h"
#include "local_content/asset_table.h"
#include "shell/app_context.h"
#include "shop/shop_settings.h"

namespace {

using namespace kavru;

// The bench's settings file (bench/programs/till_settings.conf), put where a
// fleet build would trust it: a folder and file only their owner may write,
// removed when the bench ends. Its path is empty when it cannot be made.
class TrustedCopy {
 public:
  TrustedCopy() {
    std::ifstream source(KAVRU_BENCH_TILL_SETTINGS_SOURCE);
    const std::string text((std::istreambuf_iterator<char>(source)),
                           std::istreambuf_iterator<char>());
    char folder[] = "/tmp/kavru-bench-till-XXXXXX";
    if (text.empty() || mkdtemp(folder) == nullptr) return;
    folder_ = folder;
    path_ = folder_ + "/shop.conf";
    std::ofstream(path_) << text;
    chmod(path_.c_str(), 0644);
  }
  ~TrustedCopy() {
    if (path_.empty()) return;
    unlink(path_.c_str());
    rmdir(folder_.c_str());
  }
  TrustedCopy(const TrustedCopy&) = delete;
  TrustedCopy& operator=(const TrustedCopy&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

const std::string& till_settings_path() {
  static const TrustedCopy copy;
  return copy.path();
}

std::optional<std::string> read_or_skip(benchmark::State& state) {
  const std::string& path = till_settings_path();
  if (path.empty()) {
    state.SkipWithError("the settings file could not be put in a folder of its own");
    return std::nullopt;
  }
  auto read = read_till_settings_file(path);
  if (!read || !*read) {
    state.SkipWithError(read ? "no settings file" : read.error().message.c_str());
    return std::nullopt;
  }
  return **read;
}

void BM_ReadTillSettingsFile(benchmark::State& state) {
  if (!read_or_skip(state)) return;
  for (auto _ : state) {
    auto read = read_till_settings_file(till_settings_path());
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_ReadTillSettingsFile);

void BM_ParseTillSettings(benchmark::State& state) {
  const std::optional<std::string> text = read_or_skip(state);
  if (!text) return;
  for (auto _ : state) {
    auto parsed = shop::parse_shop_settings(*text);
    benchmark::DoNotOptimize(parsed);
  }
}
BENCHMARK(BM_ParseTillSettings);

// The start's whole difference: read and check the file, parse the text.
void BM_ReadAndParseTillSettingsFile(benchmark::State& state) {
  if (!read_or_skip(state)) return;
  for (auto _ : state) {
    auto read = read_till_settings_file(till_settings_path());
    auto parsed = shop::parse_shop_settings(**read);
    benchmark::DoNotOptimize(parsed);
  }
}
BENCHMARK(BM_ReadAndParseTillSettingsFile);

TestOptions fleet_options() {
  TestOptions options;
  options.fleet = FleetMode::on;
  return options;
}

// The context as a fleet build's start makes it from the file, beside the
// same settings already in memory (what a build with them compiled in has).
void BM_AssembleContextTillSettingsInMemory(benchmark::State& state) {
  const std::optional<std::string> text = read_or_skip(state);
  if (!text) return;
  const TestOptions options = fleet_options();
  const TillSettings till{till_settings_path(), *text, std::nullopt};
  for (auto _ : state) {
    AppContext context = assemble_context(compiled_asset_table(), options, till);
    benchmark::DoNotOptimize(context);
  }
}
BENCHMARK(BM_AssembleContextTillSettingsInMemory);

void BM_AssembleContextTillSettingsFromFile(benchmark::State& state) {
  if (!read_or_skip(state)) return;
  state.SetLabel("floor: BM_AssembleContextTillSettingsInMemory");
  const TestOptions options = fleet_options();
  for (auto _ : state) {
    TillSettings till{till_settings_path(), std::nullopt, std::nullopt};
    if (auto read = read_till_settings_file(till.path)) {
      till.text = std::move(*read);
    } else {
      till.refusal = read.error().message;
    }
    AppContext context = assemble_context(compiled_asset_table(), options, till);
    benchmark::DoNotOptimize(context);
  }
}
BENCHMARK(BM_AssembleContextTillSettingsFromFile);

}  // namespace
