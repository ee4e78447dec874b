#pragma once
// The record assembled once at start-up and handed whole to the shell.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "config/app_config.h"
#include "config/capability_table.h"
#include "config/window_icon.h"
#include "local_content/asset_table.h"
#include "shell/program_restart.h"
#include "shell/test_options.h"

namespace kavru {

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// What a fleet build read of its till's settings file at start.
struct TillSettings {
  std::string path;
  std::optional<std::string> text;  // none: no file, the compiled-in settings stand
  std::optional<std::string> refusal;  // the file must not be used: the program does not start
};

struct AppContext {
  std::shared_ptr<const AppConfig> config;
  PackageInfo package;
  const std::array<std::uint8_t, 4096>* default_window_icon = nullptr;  // 32x32 RGBA
  std::span<const WindowIconImage> window_icons;  // every size, the default one first
  CapabilityTable capabilities;
  const AssetTable* assets = nullptr;
  // The local pages a build without the diagnostics page serves (`assets`
  // points here then): the compiled-in ones without it.
  std::shared_ptr<const AssetTable> pages_of_this_build;
  // Why the program must not start (a till settings file it cannot trust or
  // read); said on stderr and in the journal, once the journal is open.
  std::optional<std::string> start_refusal;
  // A fleet build started by its own restart into an update: the version it
  // replaced and the page to come back on.
  std::optional<RestartHandover> handover;
};

// Assembles the context, with a test program's POS address, configuration
// changes and extra grants when `options` has them. Runs on the
// context-creation thread only.
AppContext assemble_context(const AssetTable& assets, const TestOptions& options,
                            const TillSettings& till = {});

}  // namespace kavru
