// The native side of one bridge call, in process: parsing what the transport
// delivered, admission (and dispatch or refusal), and the answer sent back.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "bridge/shell_bridge.h"
#include "config/app_config.h"
#include "config/capability_table.h"
#include "page_scripts/bridge_names.h"
#include "tests/support/in_memory_devices.h"
#include "tests/support/in_memory_host.h"

namespace {

using namespace kavru;

// The bridge is created with this key and both transports send it back; admission gives no reply
// at all to a wrong invoke key.
constexpr const char* kKey = "0123456789abcdefghij";
constexpr const char* kPageUrl = "http://127.0.0.1:18805/";

// The program's own table and command groups, as the shell sets them up,
// with a window host that only keeps the scripts it is asked to run.
struct Bridge {
  // The shell is handed references to host and devices, so it is declared after them: members are
  // destroyed in reverse order, and the shell goes first.
  test_support::InMemoryHost host;
  test_support::InMemoryDevices devices;
  std::unique_ptr<ShellBridge> shell;
  Bridge() {
    host.open("main");
    auto made = ShellBridge::create(
        {kKey, "", std::make_shared<const AppConfig>(app_config()), build_capability_table(), {}},
        host, host, &devices);
    if (!made) std::abort();
    shell = std::move(*made);
  }
};

// Takes the command already percent-encoded, because it becomes the request path: %3A stands for
// ':' and %7C for '|', so plugin%3Awebview%7Cprint names plugin:webview|print.
BridgeHttpRequest endpoint_post(std::string_view encoded_command) {
  BridgeHttpRequest request;
  request.method = "POST";
  request.path = "/" + std::string(encoded_command);
  request.headers.add("Content-Type", "application/json");
  request.headers.add(std::string(kInvokeKeyHeader), kKey);
  request.headers.add("Origin", "http://127.0.0.1:18805");
  request.headers.add("Referer", kPageUrl);
  request.headers.add(std::string(kCallbackHeader), "3735928559");
  request.headers.add(std::string(kErrorHeader), "4022250974");
  request.body = "{}";
  return request;
}

// The bridge and the request are built before the loop, so the timing covers the receiving call
// and the copy of its reply into answer.
void over_endpoint(benchmark::State& state, std::string_view encoded_command) {
  Bridge bridge;
  const BridgeHttpRequest http = endpoint_post(encoded_command);
  std::optional<SchemeResponse> answer;
  for (auto _ : state) {
    bridge.shell->receive_endpoint_request("main", http,
                                           [&answer](SchemeResponse reply) { answer = reply; });
    benchmark::DoNotOptimize(answer);
  }
  // Iterations do not reset answer, so it is empty here only when none of them got a reply.
  if (!answer) state.SkipWithError("no reply");
}

// Puts into one JSON text what endpoint_post spreads over path, headers and body. The command is
// inserted without escaping, so it must hold no quote or backslash.
void over_channel(benchmark::State& state, std::string_view command) {
  Bridge bridge;
  const std::string message = std::string(R"({"cmd":")") + std::string(command) +
                              R"(","callback":3735928559,"error":4022250974,"payload":{},)"
                              R"("options":{"customProtocolIpcBlocked":true},")" +
                              std::string(kInvokeKeyField) + R"(":")" + kKey + R"("})";
  for (auto _ : state) {
    // Replies on this transport arrive as scripts kept by the host. Clearing them, inside the
    // timed loop, stops the list growing with the iteration count and leaves the check below
    // looking at the last call alone.
    bridge.host.scripts.clear();
    bridge.shell->receive_channel_message("main", message, kPageUrl);
    benchmark::DoNotOptimize(bridge.host.scripts);
  }
  if (bridge.host.scripts.empty()) state.SkipWithError("no reply");
}

void BM_RefusedInvocationOverEndpoint(benchmark::State& state) {
  over_endpoint(state, "plugin%3Awebview%7Cprint");
}
BENCHMARK(BM_RefusedInvocationOverEndpoint);
void BM_ChannelFetchOverEndpoint(benchmark::State& state) {
  over_endpoint(state, "plugin%3A__KAVRU_CHANNEL__%7Cfetch");
}
BENCHMARK(BM_ChannelFetchOverEndpoint);
// The channel carries the command name inside JSON, so it is written here with its plain ':' and
// '|'.
void BM_RefusedInvocationOverChannel(benchmark::State& state) {
  over_channel(state, "plugin:webview|print");
}
BENCHMARK(BM_RefusedInvocationOverChannel);
void BM_ChannelFetchOverChannel(benchmark::State& state) {
  over_channel(state, kChannelFetchCommand);
}
BENCHMARK(BM_ChannelFetchOverChannel);

}  // namespace
