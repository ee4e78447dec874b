#include "local_content/start_address.h"

#include <gtest/gtest.h>

#include <string>

namespace kavru {
namespace {

std::string local(const std::string& path) {
  return start_address({WindowUrl::Kind::local_page, path});
}

TEST(StartAddress, TheDefaultLocalPageIsTheIndexOfTheLocalOrigin) {
  EXPECT_EQ(start_address(WindowConfig{}.url), "kavru://localhost/index.html");
}

TEST(StartAddress, LocalPagesAreFoundFromTheRootOfTheLocalOrigin) {
  EXPECT_EQ(local("index.html"), "kavru://localhost/index.html");
  EXPECT_EQ(local("/index.html"), "kavru://localhost/index.html");
  EXPECT_EQ(local("till/sale.html?till=3#total"), "kavru://localhost/till/sale.html?till=3#total");
  EXPECT_EQ(local(""), "kavru://localhost/");
  EXPECT_EQ(local("/"), "kavru://localhost/");
}

TEST(StartAddress, ALocalPageNeverLeavesTheLocalOrigin) {
  EXPECT_EQ(local("../../etc/passwd"), "kavru://localhost/etc/passwd");
  EXPECT_EQ(local("//pos.example/x"), "kavru://localhost/pos.example/x");
  EXPECT_EQ(local("///pos.example/x"), "kavru://localhost/pos.example/x");
  EXPECT_EQ(local("https://pos.example/"), "kavru://localhost/https://pos.example/");
  EXPECT_EQ(local("data:text/html,x"), "kavru://localhost/data:text/html,x");
}

TEST(StartAddress, OtherAddressesAreLoadedAsTheyStand) {
  EXPECT_EQ(start_address({WindowUrl::Kind::external, "https://pos.kavru.uz/till?x=1"}),
            "https://pos.kavru.uz/till?x=1");
  EXPECT_EQ(start_address({WindowUrl::Kind::external, "index.html"}), "index.html");
}

}  // namespace
}  // namespace kavru
