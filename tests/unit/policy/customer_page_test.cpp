/*
 * Covers the two checks that hold the customer's page to the POS origin. page_address joins that
 * origin to a path or returns an error, and navigation_verdict allows or refuses an address
 * against the same origin. Each has its own table of rows and one test body that every row runs
 * through.
 */
#include "policy/customer_page.h"

#include <gtest/gtest.h>

#include <string>

namespace kavru::customer {
namespace {

constexpr const char* kPos = "https://pos.example/";

struct AddressCase {
  std::string name;
  std::string pos_url;
  // Has to start with one slash and hold printable ASCII without spaces. A second slash would make
  // the next part a host name, and browsers read a backslash there as a slash, so both forms are
  // refused.
  std::string path;
  std::string expected;  // empty: refused
};

class PageAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(PageAddress, IsOnThePosOrigin) {
  const AddressCase& c = GetParam();
  auto address = page_address(c.pos_url, c.path);
  if (c.expected.empty()) {
    // The streamed text is evaluated only if the expectation fails, which is exactly when address
    // holds a value to dereference.
    EXPECT_FALSE(address) << *address;
  } else {
    // ASSERT rather than EXPECT, because the next check dereferences address and must not run when
    // it holds an error.
    ASSERT_TRUE(address) << address.error().message;
    EXPECT_EQ(*address, c.expected);
  }
}

// Each row's name becomes the end of its test's name, so it must be unique in the table and free
// of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Paths, PageAddress,
    testing::Values(
        AddressCase{"APath", kPos, "/customer-display", "https://pos.example/customer-display"},
        AddressCase{"WithAQuery", kPos, "/display?lang=uz", "https://pos.example/display?lang=uz"},
        AddressCase{"ThePosPathIsNotKept", "https://pos.example:8443/till/", "/customer",
                    "https://pos.example:8443/customer"},
        AddressCase{"AnotherHost", kPos, "//evil.example/x", ""},
        AddressCase{"ABackslashHost", kPos, "/\\evil.example", ""},
        AddressCase{"NotAPath", kPos, "customer", ""},
        AddressCase{"AWholeAddress", kPos, "https://evil.example/", ""},
        AddressCase{"ASpace", kPos, "/customer display", ""},
        AddressCase{"AControlCharacter", kPos, std::string("/a\nb"), ""},
        AddressCase{"NotAscii", kPos, "/xaridor\xc3\xa7", ""},
        AddressCase{"APosAddressWithNoOrigin", "data:text/html,x", "/customer", ""}),
    [](const auto& test) { return test.param.name; });

struct NavigationCase {
  std::string name;
  std::string uri;
  NavigationVerdict expected;
};

class Navigation : public testing::TestWithParam<NavigationCase> {};

TEST_P(Navigation, StaysOnThePosOrigin) {
  EXPECT_EQ(navigation_verdict(GetParam().uri, kPos), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, Navigation,
    testing::Values(
        NavigationCase{"ThePage", "https://pos.example/customer-display", NavigationVerdict::allow},
        NavigationCase{"AnotherPageOfThePos", "https://pos.example/ads?x=1",
                       NavigationVerdict::allow},
        NavigationCase{"TheOfflinePage", "kavru://localhost/?display=customer",
                       NavigationVerdict::allow},
        NavigationCase{"TheCrashPage", "kavru://localhost/crashed.html", NavigationVerdict::allow},
        NavigationCase{"AnotherOrigin", "https://evil.example/", NavigationVerdict::refuse},
        NavigationCase{"ThePosOverPlainHttp", "http://pos.example/", NavigationVerdict::refuse},
        NavigationCase{"AnotherPort", "https://pos.example:444/", NavigationVerdict::refuse},
        NavigationCase{"ALookalikeHost", "https://pos.example.evil.example/",
                       NavigationVerdict::refuse},
        NavigationCase{"AFile", "file:///etc/passwd", NavigationVerdict::refuse},
        NavigationCase{"AData", "data:text/html,<p>x</p>", NavigationVerdict::refuse},
        NavigationCase{"AnEmptyFrame", "about:blank", NavigationVerdict::allow},
        NavigationCase{"AFrameOfItsOwnText", "about:srcdoc", NavigationVerdict::allow},
        NavigationCase{"AnotherAboutPage", "about:config", NavigationVerdict::refuse},
        NavigationCase{"Javascript", "javascript:alert(1)", NavigationVerdict::refuse},
        NavigationCase{"Garbage", "\xff\xfe://", NavigationVerdict::refuse},
        NavigationCase{"Empty", "", NavigationVerdict::refuse}),
    [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace kavru::customer
