#pragma once
// Grants of the loopback test page, for the test programs that exercise the
// command groups.
namespace kavru {
struct CapabilityTable;  // config/capability_table.h
}

namespace kavru::e2e {

enum class PrintGrant { withheld, granted };

void add_loopback_grants(CapabilityTable& table, PrintGrant print);

}  // namespace kavru::e2e
