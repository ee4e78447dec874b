#include "src/program.h"

#include <memory>
#include <string>
#include <utility>

#include "config/test_hooks.h"
#include "local_content/asset_table.h"
#include "page_scripts/page_scripts.h"
#include "shell/shell.h"
#include "src/app_context.h"
#include "src/context_thread.h"
#include "src/fatal.h"
#include "src/invoke_key.h"

namespace kavru {

int run_program() {
  auto key = make_invoke_key();
  if (!key) fatal(key.error().message);
  std::string invoke_key = std::move(key).value();
  const TestObserver& observer = test_hooks().observer;
  // Only a test program sees the key, so that tests can search page-visible
  // state for it; a search for a value the test does not know proves nothing.
  if (observer) observer("invoke-key", invoke_key);

  std::string transport_script = build_transport_script(invoke_key);

  auto assembled = assemble_context_on_thread(compiled_asset_table());
  if (!assembled) fatal(assembled.error().message);
  auto context = std::make_shared<const AppContext>(std::move(assembled).value());

  auto ran = run_shell({context, std::move(invoke_key), std::move(transport_script), observer});
  if (!ran) fatal("error while running Kavru POS: " + ran.error().message);
  return *ran;
}

}  // namespace kavru
