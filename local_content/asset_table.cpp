/*
 * Looks up Brotli-compressed pages and policy hash sources by key, and derives reduced tables by
 * copying, so the table passed in stays unchanged.
 */
#include "local_content/asset_table.h"

#include <algorithm>

#include "local_content/brotli_decode.h"

namespace kavru {

std::optional<std::string> read_asset(const AssetTable& table, std::string_view key) {
  auto found = table.compressed_pages.find(key);
  if (found == table.compressed_pages.end()) return std::nullopt;
  return brotli_decode(found->second);
}

AssetTable without_assets(const AssetTable& table, const std::vector<std::string_view>& keys) {
  // Copies the views, not the Brotli bytes, so the result must not outlive the bytes the original
  // points to.
  AssetTable kept = table;
  std::erase_if(kept.global_hashes, [&](const HashSource& hash) {
    return std::find(keys.begin(), keys.end(), hash.asset) != keys.end();
  });
  for (std::string_view key : keys) {
    // Erasing a map entry directly by string_view needs C++23, hence find, then erase by iterator.
    if (auto found = kept.compressed_pages.find(key); found != kept.compressed_pages.end()) {
      kept.compressed_pages.erase(found);
    }
    if (auto found = kept.page_hashes.find(key); found != kept.page_hashes.end()) {
      kept.page_hashes.erase(found);
    }
  }
  return kept;
}

std::vector<HashSource> page_hash_sources(const AssetTable& table, std::string_view key) {
  std::vector<HashSource> sources = table.global_hashes;
  // A key without its own list gets the global sources alone; duplicates are kept.
  if (auto page = table.page_hashes.find(key); page != table.page_hashes.end()) {
    sources.insert(sources.end(), page->second.begin(), page->second.end());
  }
  return sources;
}

}  // namespace kavru
