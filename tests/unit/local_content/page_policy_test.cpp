#include "local_content/page_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "config/app_config.h"
#include "local_content/asset_table.h"
#include "tests/support/source_files.h"

namespace kavru {
namespace {

// Hands out 101, 102, ... so that tests can name the nonces.
NonceSource counting_nonces() {
  auto next = std::make_shared<std::uint64_t>(100);
  return [next] { return std::optional<std::uint64_t>(++*next); };
}

PolicedPage apply(std::string_view page, std::string_view policy,
                  const std::vector<HashSource>& hashes) {
  auto result = apply_page_policy(page, policy, hashes, counting_nonces());
  EXPECT_TRUE(result.ok());
  return result ? *result : PolicedPage{};
}

using Sources = std::vector<std::string>;

TEST(ApplyPagePolicy, OfflinePageGetsOneStyleNonceAndTheScriptHash) {
  const AssetTable& table = compiled_asset_table();
  const std::string page = *read_asset(table, "/index.html");
  const std::string& policy = *app_config().security.csp;
  const PolicedPage result = apply(page, policy, page_hash_sources(table, "/index.html"));

  EXPECT_EQ(result.page.find(kStyleNoncePlaceholder), std::string::npos);
  EXPECT_NE(result.page.find("<style nonce=\"101\">"), std::string::npos);
  EXPECT_EQ(result.page.size(), page.size() - kStyleNoncePlaceholder.size() + 3);
  const PolicyMap map = parse_policy(result.header);
  ASSERT_EQ(map.size(), 4u);
  EXPECT_EQ(map.at("default-src"), Sources{"'self'"});
  EXPECT_EQ(map.at("script-src"), (Sources{"'self'", test::diagnostics_script_hash_source(),
                                           test::retry_script_hash_source()}));
  EXPECT_EQ(map.at("style-src"), (Sources{"'self'", "'unsafe-inline'", "'nonce-101'"}));
  EXPECT_EQ(map.at("img-src"), (Sources{"'self'", "data:"}));
}

TEST(ApplyPagePolicy, TwoPlaceholdersGetTwoNoncesInPageOrder) {
  const std::string page = "<style nonce=\"" + std::string(kStyleNoncePlaceholder) +
                           "\"></style><style nonce=\"" + std::string(kStyleNoncePlaceholder) +
                           "\"></style>";
  const PolicedPage result = apply(page, "style-src 'self'", {});
  EXPECT_EQ(result.page, "<style nonce=\"101\"></style><style nonce=\"102\"></style>");
  EXPECT_EQ(result.header, "style-src 'self' 'nonce-101' 'nonce-102'");
}

TEST(ApplyPagePolicy, ScriptAndStylePlaceholdersEachGoToTheirDirective) {
  const std::string page = "<script nonce=\"" + std::string(kScriptNoncePlaceholder) +
                           "\"></script><style nonce=\"" + std::string(kStyleNoncePlaceholder) +
                           "\"></style>";
  const PolicedPage result =
      apply(page, "default-src 'none'",
            {{HashSource::Kind::style, "'sha256-st'"}, {HashSource::Kind::script, "'sha256-sc'"}});
  const PolicyMap map = parse_policy(result.header);
  EXPECT_EQ(map.at("script-src"), (Sources{"'self'", "'nonce-101'", "'sha256-sc'"}));
  EXPECT_EQ(map.at("style-src"), (Sources{"'self'", "'nonce-102'", "'sha256-st'"}));
  EXPECT_EQ(map.at("default-src"), Sources{"'none'"});
}

TEST(ApplyPagePolicy, MissingScriptSrcIsCreatedForHashes) {
  const PolicedPage result =
      apply("<p>no placeholders</p>", "img-src data:", {{HashSource::Kind::script, "'sha256-x'"}});
  const PolicyMap map = parse_policy(result.header);
  EXPECT_EQ(map.at("script-src"), (Sources{"'self'", "'sha256-x'"}));
  EXPECT_EQ(map.at("img-src"), Sources{"data:"});
  EXPECT_EQ(map.count("style-src"), 0u);
}

TEST(ApplyPagePolicy, NoPlaceholdersAndNoHashesLeaveThePolicyAsParsed) {
  const std::string& policy = *app_config().security.csp;
  const PolicedPage result = apply("<p>plain</p>", policy, {});
  EXPECT_EQ(result.page, "<p>plain</p>");
  EXPECT_EQ(parse_policy(result.header), parse_policy(policy));
  EXPECT_EQ(result.header.size(), policy.size());
}

TEST(ApplyPagePolicy, PlaceholderInVisibleTextIsReplacedToo) {
  const PolicedPage result =
      apply("<p>" + std::string(kStyleNoncePlaceholder) + "</p>", "style-src 'self'", {});
  EXPECT_EQ(result.page, "<p>101</p>");
  EXPECT_EQ(result.header, "style-src 'self' 'nonce-101'");
}

TEST(ApplyPagePolicy, FailingRandomSourceIsAnError) {
  auto result = apply_page_policy(std::string(kStyleNoncePlaceholder), "style-src 'self'", {},
                                  [] { return std::optional<std::uint64_t>(); });
  EXPECT_FALSE(result.ok());
}

TEST(ApplyPagePolicy, SystemNoncesDifferBetweenCalls) {
  const std::string page = "<style nonce=\"" + std::string(kStyleNoncePlaceholder) + "\">";
  const auto first = apply_page_policy(page, "style-src 'self'", {}).value();
  const auto second = apply_page_policy(page, "style-src 'self'", {}).value();
  EXPECT_NE(first.page, second.page);
  EXPECT_NE(first.header, second.header);
}

TEST(ParsePolicy, LaterDirectiveReplacesEarlierOne) {
  const PolicyMap map = parse_policy("  script-src a b ;img-src x; script-src c  ");
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at("script-src"), Sources{"c"});
  EXPECT_EQ(map.at("img-src"), Sources{"x"});
}

}  // namespace
}  // namespace kavru
