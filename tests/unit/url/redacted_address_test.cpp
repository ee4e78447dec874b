#include "url/redacted_address.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kavru::url {
namespace {

struct RedactionCase {
  const char* address;
  const char* shown;
};

void PrintTo(const RedactionCase& c, std::ostream* os) { *os << c.address; }

class RedactedAddress : public ::testing::TestWithParam<RedactionCase> {};

TEST_P(RedactedAddress, ShowsTheAddressWithoutItsSecrets) {
  const std::string shown = redacted_address(GetParam().address);
  EXPECT_EQ(shown, GetParam().shown);
  for (const char* secret : {"secret", "s3cr", "tok", "user"}) {
    EXPECT_EQ(shown.find(secret), std::string::npos) << secret;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, RedactedAddress,
    ::testing::Values(
        // What the shop settings hold without a secret stays as written.
        RedactionCase{"receipts", "receipts"},
        RedactionCase{"socket://192.168.1.50:9100", "socket://192.168.1.50:9100"},
        RedactionCase{"socket://[fe80::1]:9100", "socket://[fe80::1]:9100"},
        RedactionCase{"/dev/usb/lp0", "/dev/usb/lp0"},
        RedactionCase{"/dev/serial/by-id/usb-Toledo_8217-if00-port0",
                      "/dev/serial/by-id/usb-Toledo_8217-if00-port0"},
        RedactionCase{"tcp://192.168.1.20:8000", "tcp://192.168.1.20:8000"},
        RedactionCase{"ipp://printer.local/printers/kitchen",
                      "ipp://printer.local/printers/kitchen"},
        // User info, with or without a password.
        RedactionCase{"ipp://user:secret@host/printers/a", "ipp://host/printers/a"},
        RedactionCase{"ipp://user@host:631/printers/a", "ipp://host:631/printers/a"},
        RedactionCase{"smb://user:secret@server/share", "smb://server/share"},
        RedactionCase{"https://:secret@host/", "https://host/"},
        // A password holding what would end the user info elsewhere.
        RedactionCase{"ipp://user:se@cret@host/p", "ipp://host/p"},
        RedactionCase{"ipp://user:se/cret@host/p", "ipp://host/p"},
        RedactionCase{"ipp://user:se%40cret@host/p", "ipp://host/p"},
        // Queries and fragments go whole: a token may be in either.
        RedactionCase{"https://host/print?token=s3cr3t", "https://host/print"},
        RedactionCase{"https://host/print?a=1&tok=2#x", "https://host/print"},
        RedactionCase{"https://host/print#tok", "https://host/print"},
        RedactionCase{"ipp://user:secret@host/p?tok=1", "ipp://host/p"},
        // A query's "@" is no user info, and goes with the query.
        RedactionCase{"https://host/p?to=user@secret", "https://host/p"},
        // Written without a scheme.
        RedactionCase{"user:secret@host:9100", "host:9100"}, RedactionCase{"", ""}));

}  // namespace
}  // namespace kavru::url
