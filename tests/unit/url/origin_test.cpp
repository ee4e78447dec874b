#include "url/origin.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kavru::url {
namespace {

struct OriginCase {
  const char* address;
  const char* origin;
};

void PrintTo(const OriginCase& c, std::ostream* os) { *os << c.address; }

class AllowedOrigin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(AllowedOrigin, FollowsTheStartAddress) {
  EXPECT_EQ(allowed_origin(GetParam().address), GetParam().origin) << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, AllowedOrigin,
    ::testing::Values(OriginCase{"https://pos.kavru.uz/", "https://pos.kavru.uz"},
                      OriginCase{"https://pos.kavru.uz", "https://pos.kavru.uz"},
                      OriginCase{"https://pos.kavru.uz:443/x", "https://pos.kavru.uz"},
                      OriginCase{"https://pos.kavru.uz:8443/x?y#z", "https://pos.kavru.uz:8443"},
                      OriginCase{"http://127.0.0.1:18775/", "http://127.0.0.1:18775"},
                      OriginCase{"http://example.com:80/", "http://example.com"},
                      OriginCase{"HTTPS://POS.Kavru.UZ/", "https://pos.kavru.uz"},
                      OriginCase{"https://user:secret@pos.kavru.uz/", "https://pos.kavru.uz"},
                      OriginCase{"http://[::1]:8080/", "http://[::1]:8080"},
                      OriginCase{"kavru://localhost/index.html", "kavru://localhost"},
                      OriginCase{"data:text/html,<p>hi</p>", "null"},
                      OriginCase{"DATA:text/plain,x", "null"}, OriginCase{"about:blank", "null"},
                      OriginCase{"file:///tmp/a.html", "null"}, OriginCase{"index.html", "null"},
                      OriginCase{"", "null"}, OriginCase{"https://pos.kavru.uz:99999/", "null"}));

class OriginAndPath : public ::testing::TestWithParam<OriginCase> {};

TEST_P(OriginAndPath, LeavesOutUserInfoQueryAndFragment) {
  EXPECT_EQ(origin_and_path(GetParam().address), GetParam().origin) << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, OriginAndPath,
    ::testing::Values(
        OriginCase{"https://pos.kavru.uz/", "https://pos.kavru.uz/"},
        OriginCase{"https://pos.kavru.uz", "https://pos.kavru.uz/"},
        OriginCase{"https://pos.kavru.uz/?token=secret", "https://pos.kavru.uz/"},
        OriginCase{"https://pos.kavru.uz/till/?token=secret#secret", "https://pos.kavru.uz/till/"},
        OriginCase{"https://pos.kavru.uz/till#secret", "https://pos.kavru.uz/till"},
        OriginCase{"https://user:secret@pos.kavru.uz:8443/a/b?c", "https://pos.kavru.uz:8443/a/b"},
        OriginCase{"HTTPS://POS.Kavru.UZ:443/Till", "https://pos.kavru.uz/Till"},
        OriginCase{"http://127.0.0.1:18775/x/../y", "http://127.0.0.1:18775/y"},
        OriginCase{"https://pos.kavru.uz/a b", "https://pos.kavru.uz/a%20b"},
        // All of an address without an origin is left out.
        OriginCase{"data:text/html,secret", "null"}, OriginCase{"about:blank?secret", "null"},
        OriginCase{"secret", "null"}, OriginCase{"", "null"}));

struct SameOriginCase {
  const char* address;
  const char* other;
  bool same;
};

void PrintTo(const SameOriginCase& c, std::ostream* os) { *os << c.address << " | " << c.other; }

class SameOrigin : public ::testing::TestWithParam<SameOriginCase> {};

// Both ways round: one origin is a relation between two addresses, not a
// property of the first.
TEST_P(SameOrigin, HoldsOnlyBetweenTwoOriginsThatAreNotOpaque) {
  const SameOriginCase& c = GetParam();
  EXPECT_EQ(same_origin(c.address, c.other), c.same) << c.address << " | " << c.other;
  EXPECT_EQ(same_origin(c.other, c.address), c.same) << c.other << " | " << c.address;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, SameOrigin,
    ::testing::Values(
        SameOriginCase{"https://pos.kavru.uz/", "https://pos.kavru.uz/sale?x#y", true},
        SameOriginCase{"https://pos.kavru.uz/", "https://POS.kavru.uz:443/", true},
        SameOriginCase{"https://pos.kavru.uz/", "https://user:pw@pos.kavru.uz/", true},
        SameOriginCase{"kavru://localhost/a.html", "kavru://LOCALHOST/b.html", true},
        SameOriginCase{"https://pos.kavru.uz/", "http://pos.kavru.uz/", false},
        SameOriginCase{"https://pos.kavru.uz/", "https://pos.kavru.uz:8443/", false},
        SameOriginCase{"https://pos.kavru.uz/", "https://evil.kavru.uz/", false},
        // Opaque origins serialise as "null": equal as text, never one origin.
        SameOriginCase{"data:text/html,a", "data:text/html,a", false},
        SameOriginCase{"data:text/html,a", "data:text/html,b", false},
        SameOriginCase{"about:blank", "about:blank", false},
        SameOriginCase{"about:blank", "data:text/html,a", false},
        SameOriginCase{"file:///tmp/a.html", "file:///tmp/a.html", false},
        SameOriginCase{"", "", false}, SameOriginCase{"not a url", "not a url", false},
        SameOriginCase{"https://pos.kavru.uz/", "data:text/html,a", false},
        SameOriginCase{"https://pos.kavru.uz/", "", false},
        // "null" itself, as an Origin header carries it, names no origin.
        SameOriginCase{"null", "null", false}));

}  // namespace
}  // namespace kavru::url
