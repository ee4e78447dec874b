// Kavru POS desktop: entry and start-up sequence.
#include <cstring>
#include <memory>
#include <variant>

#include "local_content/asset_table.h"
#include "page_scripts/page_scripts.h"
#include "shell/shell.h"
#include "src/app_context.h"
#include "src/fatal.h"
#include "src/invoke_key.h"

int main() {
  using namespace kavru;
  auto key = make_invoke_key();
  if (auto* error = std::get_if<InvokeKeyError>(&key)) fatal(std::strerror(error->error_number));
  std::string invoke_key = std::get<std::string>(std::move(key));

  std::string transport_script = build_transport_script(invoke_key);

  auto assembled = assemble_context_on_thread(compiled_asset_table());
  if (auto* error = std::get_if<ContextThreadError>(&assembled)) fatal(error->report);
  auto context = std::make_shared<const AppContext>(std::get<AppContext>(std::move(assembled)));

  std::string error = run_shell({context, std::move(invoke_key), std::move(transport_script)});
  fatal("error while running Kavru POS: " + error);
}
