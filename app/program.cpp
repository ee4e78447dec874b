#include "app/program.h"

#include <memory>
#include <string>
#include <utility>

#include "app/context_thread.h"
#include "app/till_settings_file.h"
#include "bridge/invoke_key.h"
#include "common/fatal.h"
#include "local_content/asset_table.h"
#include "page_scripts/page_scripts.h"
#include "shell/app_context.h"
#include "shell/program_restart.h"
#include "shell/shell.h"
#include "shop/settings_file.h"

namespace kavru {

int run_program(TestOptions options) {
  auto key = make_invoke_key();
  if (!key) fatal(key.error().message);
  std::string invoke_key = std::move(key).value();
  const TestObserver& observer = options.observer;
  // Only a test program sees the key, so that tests can search page-visible
  // state for it; a search for a value the test does not know proves nothing.
  if (observer) observer("invoke-key", invoke_key);

  std::string transport_script = build_transport_script(invoke_key);

  // A fleet build's till names its own printers and devices in a file
  // configuration management writes; every other build reads no file.
  TillSettings till;
  if (options.fleet.value_or(compiled_fleet_mode()) == FleetMode::on) {
    till.path = options.till_settings_path.empty() ? std::string(shop::kTillSettingsPath)
                                                   : options.till_settings_path;
    if (auto read = read_till_settings_file(till.path)) {
      till.text = std::move(*read);
    } else {
      till.refusal = read.error().message;
    }
  }
  auto assembled = assemble_context_on_thread(compiled_asset_table(), options, till);
  if (!assembled) fatal(assembled.error().message);
  if (assembled->config->fleet == FleetMode::on) {
    assembled->handover = take_restart_handover(assembled->config->pos_url);
  }
  auto context = std::make_shared<const AppContext>(std::move(assembled).value());

  auto ran = run_shell({context, std::move(invoke_key), std::move(transport_script),
                        std::move(options.observer), std::move(options.platform), options.bridge,
                        options.update_pauses, std::move(options.engine_stand_ins)});
  if (!ran) fatal("error while running Kavru POS: " + ran.error().message);
  return *ran;
}

}  // namespace kavru
