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
  std::string asset;   // the key of the script it admits; empty for one of no asset
};

// Keys are paths under the local pages folder with a leading "/", compared as
// exact byte strings.
struct AssetTable {
  std::map<std::string, std::string_view, std::less<>> compressed_pages;  // Brotli streams
  std::vector<HashSource> global_hashes;
  std::map<std::string, std::vector<HashSource>, std::less<>> page_hashes;
};

// The table generated from dist/ when the program was built.
const AssetTable& compiled_asset_table();

// The decoded bytes of the entry under `key`; nullopt when there is none or
// when its stored bytes are not one complete Brotli stream.
std::optional<std::string> read_asset(const AssetTable& table, std::string_view key);

// `table` without the entries under `keys`, and the hash sources that
// admit them: a build leaves out the pages it has no use for, which are
// then answered as any unknown path is, and no policy names their scripts.
AssetTable without_assets(const AssetTable& table, const std::vector<std::string_view>& keys);

// The global hash list followed by the page hash list of `key`, if any.
std::vector<HashSource> page_hash_sources(const AssetTable& table, std::string_view key);

}  // namespace kavru
