#pragma once
// The till group: which till of a chain this is, for the POS page (its
// receipts, its reports to the chain's server).
#include <memory>
#include <string>

#include "bridge/groups/command_groups.h"
#include "common/result.h"
#include "config/app_config.h"
#include "config/capability_table.h"

namespace kavru {

inline constexpr std::string_view kTillInfoCommand = "plugin:till|info";

// `info` answers {till, version}: the till's name from the shop settings
// (null when they name none) and the program's version.
std::unique_ptr<CommandGroup> make_till_group(std::string till, std::string version);

// Whether the build has the till group: a fleet build, or one whose shop
// settings name the till.
bool has_till_group(const AppConfig& config);

// Grants `info` to the POS application's own pages in the main web view
// of such a build; nothing otherwise.
Result<void> add_till_grants(CapabilityTable& table, const AppConfig& config);

}  // namespace kavru
