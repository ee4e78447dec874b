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

}  // namespace
}  // namespace kavru::url
