#include "config/capability_table.h"

namespace kavru {

CapabilityTable build_capability_table() {
  // TODO(bridge): assemble from the literal permission data.
  return {};
}

}  // namespace kavru
