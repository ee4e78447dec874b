#pragma once
// The local pages compiled into the executable, keyed by path.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavru {

struct HashSource {
  enum class Kind { script, style };
  Kind kind = Kind::script;
  std::string source;  // e.g. 'sha256-...'
};

struct AssetTable {
  std::map<std::string, std::string_view, std::less<>> compressed_pages;
  std::vector<HashSource> global_hashes;
  std::map<std::string, std::vector<HashSource>, std::less<>> page_hashes;
};

// The table generated from dist/ when the program was built.
const AssetTable& compiled_asset_table();

}  // namespace kavru
