// The POS address: every test run serves its pages on a loopback port of its
// own, picked when the run starts and passed in KAVRU_E2E_PORT, so that runs
// never collide; started by hand, the build's default port serves. The
// shipped program reads nothing: its address is compiled in.
#include "tests/e2e/programs/e2e_hooks.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>

namespace kavru::e2e {

namespace {

// The port from the environment when it is one, else the build's default.
std::string loopback_port() {
  const char* text = std::getenv("KAVRU_E2E_PORT");
  if (text == nullptr) return KAVRU_E2E_DEFAULT_PORT;
  const std::string_view view(text);
  unsigned port = 0;
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), port);
  if (error != std::errc() || end != view.data() + view.size() || port == 0 || port > 65535) {
    std::fprintf(stderr, "KAVRU_E2E_PORT is not a port; using %s\n", KAVRU_E2E_DEFAULT_PORT);
    return KAVRU_E2E_DEFAULT_PORT;
  }
  return std::to_string(port);
}

}  // namespace

const std::string& loopback_origin() {
  static const std::string origin = "http://127.0.0.1:" + loopback_port();
  return origin;
}

void report_to_test(std::string_view what, const nlohmann::json& detail) {
  std::string line = nlohmann::json{{"kavru-test", what}, {"detail", detail}}.dump() + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

TestOptions e2e_options(TestOptions options, PlatformTestHooks view_hooks) {
  options.pos_url = loopback_origin() + "/";
  options.platform = std::make_shared<const PlatformTestHooks>(view_hooks);
  report_to_test("hooks", {{"pos_url", options.pos_url},
                           {"observer", static_cast<bool>(options.observer)},
                           {"load_probe", view_hooks.load_finished != nullptr}});
  return options;
}

}  // namespace kavru::e2e
