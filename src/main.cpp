// Kavru POS desktop: entry and start-up sequence.
#include <cstdio>
#include <memory>
#include <thread>

#include "local_content/asset_table.h"
#include "page_scripts/page_scripts.h"
#include "shell/shell.h"
#include "src/app_context.h"
#include "src/context_thread.h"
#include "src/fatal.h"
#include "src/invoke_key.h"

namespace {

#ifdef KAVRU_TEST_HOOKS
// Test builds report window events and the built menu on stderr, one JSON
// line each, so that end-to-end tests can see what reaches the shell.
void report_to_test(std::string_view what, const nlohmann::json& detail) {
  std::string line = nlohmann::json{{"kavru-test", what}, {"detail", detail}}.dump() + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}
#endif

kavru::Result<int> start_shell(kavru::ShellStart start) {
#ifdef KAVRU_TEST_START_OFF_MAIN_THREAD
  // A test build that breaks the rule that the event loop lives on the main
  // thread, to show that the program refuses to start that way.
  kavru::Result<int> ran = kavru::Error{"the event loop did not run"};
  std::thread other([&] { ran = kavru::run_shell(std::move(start)); });
  other.join();
  return ran;
#else
  return kavru::run_shell(std::move(start));
#endif
}

}  // namespace

int main() {
  using namespace kavru;
  auto key = make_invoke_key();
  if (!key) fatal(key.error().message);
  std::string invoke_key = std::move(key).value();
#ifdef KAVRU_TEST_HOOKS
  // Only test builds say the key, so that tests can search page-visible
  // state for it; a search for a value the test does not know proves nothing.
  report_to_test("invoke-key", invoke_key);
#endif

  std::string transport_script = build_transport_script(invoke_key);

  auto assembled = assemble_context_on_thread(compiled_asset_table());
  if (!assembled) fatal(assembled.error().message);
  auto context = std::make_shared<const AppContext>(std::move(assembled).value());

  ShellStart start{context, std::move(invoke_key), std::move(transport_script), nullptr};
#ifdef KAVRU_TEST_HOOKS
  start.test_observer = report_to_test;
#endif
  auto ran = start_shell(std::move(start));
  if (!ran) fatal("error while running Kavru POS: " + ran.error().message);
  return *ran;
}
