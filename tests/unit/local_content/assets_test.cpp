#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "local_content/asset_table.h"
#include "local_content/brotli_decode.h"
#include "tests/support/source_files.h"

namespace kavru {
namespace {

using test::base64;
using test::read_built_page;
using test::read_source_file;

TEST(AssetTable, HoldsEveryFileOfThePagesFolderAsBuilt) {
  const AssetTable& table = compiled_asset_table();
  ASSERT_EQ(table.compressed_pages.size(), 5u);
  for (const char* name :
       {"index.html", "crashed.html", "retry.js", "diagnostics.html", "diagnostics.js"}) {
    const auto decoded = read_asset(table, std::string("/") + name);
    ASSERT_TRUE(decoded) << name;
    EXPECT_EQ(*decoded, read_built_page(name)) << name;
    EXPECT_LT(table.compressed_pages.at(std::string("/") + name).size(), decoded->size());
  }
}

TEST(AssetTable, RetryScriptIsOneLineOf95Characters) {
  const std::string script = *read_asset(compiled_asset_table(), "/retry.js");
  ASSERT_EQ(script.size(), 96u);
  EXPECT_EQ(script.find('\n'), 95u);
}

TEST(AssetTable, OfflinePageEmbedsTheProductLogo) {
  const std::string page = *read_asset(compiled_asset_table(), "/index.html");
  const std::string logo = read_source_file("icons/logo.png");
  ASSERT_FALSE(logo.empty());
  EXPECT_NE(
      page.find("<img width=\"92\" height=\"96\" alt=\"Kavru POS\" src=\"data:image/png;base64," +
                base64(logo) + "\">"),
      std::string::npos);
}

TEST(AssetTable, LocalPagesHaveNoInlineScriptOrStyleAttribute) {
  for (const char* key : {"/index.html", "/crashed.html"}) {
    const std::string page = *read_asset(compiled_asset_table(), key);
    EXPECT_EQ(page.find("<script>"), std::string::npos) << key;
    EXPECT_EQ(page.find(" style="), std::string::npos) << key;
    EXPECT_EQ(page.find(" on"), std::string::npos) << key;
    EXPECT_NE(page.find("<script src=\"retry.js\"></script>"), std::string::npos) << key;
  }
}

// The crash page looks like the offline page: only its message differs.
TEST(AssetTable, CrashPageIsTheOfflinePageWithItsOwnMessage) {
  std::string offline = *read_asset(compiled_asset_table(), "/index.html");
  const std::string crashed = *read_asset(compiled_asset_table(), "/crashed.html");
  const std::string offline_message = "<p>Internet aloqasi yo'q</p>";
  offline.replace(offline.find(offline_message), offline_message.size(),
                  "<p>Sahifa ishlamay qoldi</p>");
  EXPECT_EQ(crashed, offline);
}

TEST(AssetTable, GlobalHashListHoldsTheScriptDigests) {
  const AssetTable& table = compiled_asset_table();
  ASSERT_EQ(table.global_hashes.size(), 2u);
  EXPECT_EQ(table.global_hashes[0].kind, HashSource::Kind::script);
  EXPECT_EQ(table.global_hashes[0].source, test::diagnostics_script_hash_source());
  EXPECT_EQ(table.global_hashes[0].asset, "/diagnostics.js");
  EXPECT_EQ(table.global_hashes[1].kind, HashSource::Kind::script);
  EXPECT_EQ(table.global_hashes[1].source, test::retry_script_hash_source());
  EXPECT_EQ(table.global_hashes[1].asset, "/retry.js");
  ASSERT_EQ(table.page_hashes.size(), 3u);
  EXPECT_TRUE(table.page_hashes.at("/index.html").empty());
  EXPECT_TRUE(table.page_hashes.at("/crashed.html").empty());
  EXPECT_TRUE(table.page_hashes.at("/diagnostics.html").empty());
}

// A build that is not a shop's leaves the diagnostics page out, and its
// script with it: both paths are then unknown, as in any other build.
TEST(WithoutAssets, LeavesTheNamedEntriesOutAndTheRestAsTheyAre) {
  const AssetTable& table = compiled_asset_table();
  const AssetTable kept = without_assets(table, {"/diagnostics.html", "/diagnostics.js", "/none"});
  EXPECT_EQ(kept.compressed_pages.size(), 3u);
  EXPECT_FALSE(read_asset(kept, "/diagnostics.html"));
  EXPECT_FALSE(read_asset(kept, "/diagnostics.js"));
  EXPECT_FALSE(kept.page_hashes.contains("/diagnostics.html"));
  for (const char* key : {"/index.html", "/crashed.html", "/retry.js"}) {
    EXPECT_EQ(read_asset(kept, key), read_asset(table, key)) << key;
  }
  EXPECT_EQ(kept.page_hashes.size(), 2u);
  // No page's policy names the script left out.
  ASSERT_EQ(kept.global_hashes.size(), 1u);
  EXPECT_EQ(kept.global_hashes[0].source, test::retry_script_hash_source());
}

TEST(ReadAsset, KeysAreExact) {
  const AssetTable& table = compiled_asset_table();
  EXPECT_TRUE(read_asset(table, "/retry.js"));
  EXPECT_FALSE(read_asset(table, "/RETRY.JS"));
  EXPECT_FALSE(read_asset(table, "retry.js"));
  EXPECT_FALSE(read_asset(table, "/missing"));
}

TEST(ReadAsset, TruncatedOrCorruptEntryIsAbsent) {
  const std::string_view page = compiled_asset_table().compressed_pages.at("/index.html");
  AssetTable table;
  table.compressed_pages.emplace("/half", page.substr(0, page.size() / 2));
  table.compressed_pages.emplace("/one-short", page.substr(0, page.size() - 1));
  table.compressed_pages.emplace("/empty", std::string_view());
  table.compressed_pages.emplace("/garbage", "\xff\xff\xff\xff not brotli");
  table.compressed_pages.emplace("/whole", page);
  for (const char* key : {"/half", "/one-short", "/empty", "/garbage"}) {
    EXPECT_FALSE(read_asset(table, key)) << key;
  }
  EXPECT_TRUE(read_asset(table, "/whole"));
}

TEST(BrotliDecode, StreamsThroughMoreThanOneBufferEachWay) {
  // Poorly compressible input so that both the input and the output pass
  // through several 4096-byte rounds.
  std::string original;
  unsigned state = 12345;
  for (int i = 0; i < 40000; ++i) {
    state = state * 1103515245u + 12345u;
    original += static_cast<char>(state >> 24);
  }
  std::string compressed(BrotliEncoderMaxCompressedSize(original.size()), '\0');
  std::size_t size = compressed.size();
  ASSERT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, original.size(),
                                    reinterpret_cast<const uint8_t*>(original.data()), &size,
                                    reinterpret_cast<uint8_t*>(compressed.data())));
  compressed.resize(size);
  ASSERT_GT(compressed.size(), 3 * 4096u);
  EXPECT_EQ(brotli_decode(compressed), original);
  EXPECT_FALSE(brotli_decode(std::string_view(compressed).substr(0, compressed.size() - 1)));
  EXPECT_FALSE(brotli_decode(std::string_view(compressed).substr(0, 5000)));
}

TEST(PageHashSources, GlobalListThenThePagesOwn) {
  AssetTable table;
  table.global_hashes = {{HashSource::Kind::script, "'sha256-g1'"},
                         {HashSource::Kind::style, "'sha256-g2'"}};
  table.page_hashes["/a.html"] = {{HashSource::Kind::style, "'sha256-p1'"}};
  const auto for_page = page_hash_sources(table, "/a.html");
  ASSERT_EQ(for_page.size(), 3u);
  EXPECT_EQ(for_page[0].source, "'sha256-g1'");
  EXPECT_EQ(for_page[1].source, "'sha256-g2'");
  EXPECT_EQ(for_page[2].source, "'sha256-p1'");
  EXPECT_EQ(page_hash_sources(table, "/other.html").size(), 2u);
}

}  // namespace
}  // namespace kavru
