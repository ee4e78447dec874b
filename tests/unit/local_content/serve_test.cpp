#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "config/app_config.h"
#include "local_content/asset_table.h"
#include "local_content/page_policy.h"
#include "local_content/serve_local_request.h"
#include "tests/support/source_files.h"

namespace kavru {
namespace {

constexpr std::string_view kOrigin = "https://pos.kavru.uz";

SchemeResponse serve(std::string_view url, const AssetTable& assets = compiled_asset_table()) {
  return serve_local_request(url, kOrigin, assets, app_config().security);
}

bool is_offline_page(const std::string& body) {
  return body.find("<h1>Kavru POS</h1>") != std::string::npos &&
         body.find("id=\"retry\"") != std::string::npos;
}

enum class Expect { offline_page, retry_script };

struct ServeCase {
  const char* url;
  Expect expect;
  const char* content_type;
};

void PrintTo(const ServeCase& c, std::ostream* os) { *os << c.url; }

class ServeLocalRequest : public ::testing::TestWithParam<ServeCase> {};

TEST_P(ServeLocalRequest, AnswersFromTheTable) {
  const ServeCase& c = GetParam();
  const SchemeResponse response = serve(c.url);
  EXPECT_EQ(response.status, 200);
  ASSERT_NE(response.headers.find("Content-Type"), nullptr);
  EXPECT_EQ(*response.headers.find("Content-Type"), c.content_type);
  ASSERT_NE(response.headers.find("Access-Control-Allow-Origin"), nullptr);
  EXPECT_EQ(*response.headers.find("Access-Control-Allow-Origin"), kOrigin);
  if (c.expect == Expect::offline_page) {
    EXPECT_TRUE(is_offline_page(response.body)) << response.body.substr(0, 200);
    ASSERT_NE(response.headers.find("Content-Security-Policy"), nullptr);
    EXPECT_EQ(response.body.find(kStyleNoncePlaceholder), std::string::npos);
  } else {
    EXPECT_EQ(response.body, test::read_source_file("dist/retry.js"));
    EXPECT_EQ(response.body.size(), 96u);
    EXPECT_EQ(response.headers.find("Content-Security-Policy"), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ServeLocalRequest,
    ::testing::Values(
        ServeCase{"kavru://localhost", Expect::offline_page, "text/html"},
        ServeCase{"kavru://localhost/", Expect::offline_page, "text/html"},
        ServeCase{"kavru://localhost/index.html", Expect::offline_page, "text/html"},
        ServeCase{"kavru://localhost/index", Expect::offline_page, "text/html"},
        ServeCase{"kavru://localhost/index.html/", Expect::offline_page, "text/html"},
        ServeCase{"kavru://localhost/index.html?x=1#y", Expect::offline_page, "text/html"},
        ServeCase{"kavru://localhost/retry.js", Expect::retry_script, "text/javascript"},
        ServeCase{"kavru://localhost/retry.js?v=2", Expect::retry_script, "text/javascript"},
        ServeCase{"kavru://localhost/RETRY.JS", Expect::offline_page, "text/html"},
        ServeCase{"kavru://localhost/retry%2Ejs", Expect::retry_script, "text/javascript"},
        ServeCase{"kavru://localhost/a/b/c", Expect::offline_page, "text/html"},
        ServeCase{"kavru://localhost/missing.js", Expect::offline_page, "text/html"},
        ServeCase{"kavru://localhost/missing.svg", Expect::offline_page, "image/svg+xml"},
        ServeCase{"kavru://elsewhere/retry.js", Expect::offline_page, "text/html"},
        ServeCase{"kavru://localhost/%ZZ%", Expect::offline_page, "text/html"}));

TEST(ServeLocalRequestPolicy, StyleNonceOfThePageStandsInTheHeader) {
  const SchemeResponse response = serve("kavru://localhost/");
  std::smatch in_page;
  ASSERT_TRUE(std::regex_search(response.body, in_page, std::regex("<style nonce=\"([0-9]+)\">")));
  const std::string* policy = response.headers.find("Content-Security-Policy");
  ASSERT_NE(policy, nullptr) << "the page is sent without its policy";
  const std::string& header = *policy;
  EXPECT_NE(header.find("style-src 'self' 'unsafe-inline' 'nonce-" + in_page[1].str() + "'"),
            std::string::npos)
      << header;
  EXPECT_NE(header.find("script-src 'self' 'sha256-"), std::string::npos) << header;
}

TEST(ServeLocalRequestPolicy, EachResponseGetsNewNonces) {
  const SchemeResponse first = serve("kavru://localhost/");
  const SchemeResponse second = serve("kavru://localhost/");
  EXPECT_NE(first.body, second.body);
  const std::string* first_policy = first.headers.find("Content-Security-Policy");
  const std::string* second_policy = second.headers.find("Content-Security-Policy");
  ASSERT_NE(first_policy, nullptr);
  ASSERT_NE(second_policy, nullptr);
  EXPECT_NE(*first_policy, *second_policy);
}

TEST(ServeLocalRequestPolicy, WithoutAConfiguredPolicyThePageIsSentAsStored) {
  SecurityConfig no_policy;
  const SchemeResponse response =
      serve_local_request("kavru://localhost/", kOrigin, compiled_asset_table(), no_policy);
  EXPECT_EQ(response.body, test::read_built_page("index.html"));
  EXPECT_EQ(response.headers.find("Content-Security-Policy"), nullptr);
}

TEST(ServeLocalRequestFailure, CorruptOfflinePageIsNotFound) {
  AssetTable corrupt;
  corrupt.compressed_pages.emplace("/index.html", "this is not a brotli stream");
  const SchemeResponse response = serve("kavru://localhost/a/b/c", corrupt);
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.body, "asset not found: a/b/c");
  EXPECT_EQ(*response.headers.find("Content-Type"), "text/plain");
  EXPECT_EQ(*response.headers.find("Access-Control-Allow-Origin"), kOrigin);
  EXPECT_EQ(response.headers.find("Content-Security-Policy"), nullptr);
}

TEST(ServeLocalRequestFailure, RootOfAnEmptyTableNamesIndexHtml) {
  const SchemeResponse response = serve("kavru://localhost/", AssetTable{});
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.body, "asset not found: index.html");
}

TEST(ServeLocalRequestFailure, TruncatedEntryFallsBackToTheOfflinePage) {
  AssetTable table = compiled_asset_table();
  const std::string_view script = table.compressed_pages.at("/retry.js");
  table.compressed_pages["/retry.js"] = script.substr(0, script.size() - 3);
  const SchemeResponse response = serve("kavru://localhost/retry.js", table);
  EXPECT_EQ(response.status, 200);
  EXPECT_TRUE(is_offline_page(response.body));
  EXPECT_EQ(*response.headers.find("Content-Type"), "text/html");
}

TEST(ServeLocalRequestFailure, InvalidHeaderValueIsAnsweredWith500) {
  SecurityConfig security = app_config().security;
  security.extra_headers["X-Broken"] = "a\r\nb";
  const SchemeResponse response =
      serve_local_request("kavru://localhost/retry.js", kOrigin, compiled_asset_table(), security);
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(*response.headers.find("Content-Type"), "text/plain");
  EXPECT_EQ(*response.headers.find("Access-Control-Allow-Origin"), kOrigin);
  EXPECT_EQ(response.body, "invalid header value for X-Broken");
}

}  // namespace
}  // namespace kavru
