#pragma once
// The till group: which till of a chain this is, for the POS page (its
// receipts, its reports to the chain's server).
#include <memory>
#include <optional>
#include <string>

#include "bridge/groups/command_groups.h"
#include "common/result.h"
#include "config/app_config.h"
#include "config/capability_table.h"

namespace kavru {

inline constexpr std::string_view kTillInfoCommand = "plugin:till|info";
inline constexpr std::string_view kSaleOpenCommand = "plugin:till|sale_open";

// What the page said of its sale: whether one is open (none: it never
// said). An updated till restarts only when none is (policy/update_restart).
struct SaleState {
  std::optional<bool> open;
};

// `info` answers {till, version}: the till's name from the shop settings
// (null when they name none) and the program's version. `sale_open`
// ({open: true|false}) keeps what the page says in `sale`.
std::unique_ptr<CommandGroup> make_till_group(std::string till, std::string version,
                                              std::shared_ptr<SaleState> sale);

// Whether the build has the till group: a fleet build, or one whose shop
// settings name the till.
bool has_till_group(const AppConfig& config);

// Grants `info` and `sale_open` to the POS application's own pages in the main web view
// of such a build; nothing otherwise.
Result<void> add_till_grants(CapabilityTable& table, const AppConfig& config);

}  // namespace kavru
