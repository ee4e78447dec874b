/*
 * Looks up compiled-in pages and their hash sources by exact key, unpacking a page anew on each
 * read.
 */
#include "local_content/asset_table.h"

#include "local_content/brotli_decode.h"

namespace kavru {

std::optional<std::string> read_asset(const AssetTable& table, std::string_view key) {
  auto found = table.compressed_pages.find(key);
  if (found == table.compressed_pages.end()) return std::nullopt;
  return brotli_decode(found->second);
}

std::vector<HashSource> page_hash_sources(const AssetTable& table, std::string_view key) {
  // Copied, so appending the page's hashes leaves the shared table unchanged; an unknown key
  // yields the global list alone.
  std::vector<HashSource> sources = table.global_hashes;
  if (auto page = table.page_hashes.find(key); page != table.page_hashes.end()) {
    sources.insert(sources.end(), page->second.begin(), page->second.end());
  }
  return sources;
}

}  // namespace kavru
