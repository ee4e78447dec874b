#include "local_content/asset_table.h"

namespace kavru {

const AssetTable& compiled_asset_table() {
  // TODO(local content): the generated table.
  static const AssetTable table;
  return table;
}

}  // namespace kavru
