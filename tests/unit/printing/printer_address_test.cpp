#include "printing/printer_address.h"

#include <gtest/gtest.h>

namespace kavru::printing {
namespace {

using Kind = PrinterAddress::Kind;

TEST(PrinterAddress, ReadsQueuesSocketsAndDevices) {
  struct Case {
    const char* text;
    PrinterAddress expected;
    const char* described;
  } cases[] = {
      {"receipts", {Kind::cups_queue, "receipts", "", 0}, "receipts"},
      {"TM-T20_II", {Kind::cups_queue, "TM-T20_II", "", 0}, "TM-T20_II"},
      {"socket://192.168.1.50:9100", {Kind::socket, "", "192.168.1.50", 9100}, "192.168.1.50:9100"},
      {"socket://printer.local:9100",
       {Kind::socket, "", "printer.local", 9100},
       "printer.local:9100"},
      {"socket://[fe80::1]:9100", {Kind::socket, "", "fe80::1", 9100}, "[fe80::1]:9100"},
      {"/dev/usb/lp0", {Kind::device, "", "", 0, "/dev/usb/lp0"}, "/dev/usb/lp0"},
      {"/dev/pts/7", {Kind::device, "", "", 0, "/dev/pts/7"}, "/dev/pts/7"},
      {"/dev/receipt-printer_1.0",
       {Kind::device, "", "", 0, "/dev/receipt-printer_1.0"},
       "/dev/receipt-printer_1.0"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_printer_address(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().message;
    // The whole struct is compared, so fields that belong to another kind must stay empty or zero.
    EXPECT_EQ(*parsed, c.expected) << c.text;
    EXPECT_EQ(describe(*parsed), c.described);
  }
}

TEST(PrinterAddress, RefusesWhatCupsOrTcpCannotUse) {
  // Ports must lie in 1 to 65535, and an IPv6 host needs brackets because fe80::1:9100 does not
  // show where the address ends. Device paths with an empty, . or .. part are refused, so a path
  // cannot climb out of /dev/ by its text.
  for (const char* text : {"",
                           "two words",
                           "a/b",
                           "a#b",
                           "tab\there",
                           "socket://",
                           "socket://host",
                           "socket://host:",
                           "socket://:9100",
                           "socket://host:0",
                           "socket://host:65536",
                           "socket://host:91x0",
                           "socket://fe80::1:9100",
                           "socket://ho st:9100",
                           "socket://host/path:9100",
                           "/dev/",
                           "/dev/usb/",
                           "/dev/../etc/passwd",
                           "/dev/usb/../../etc/shadow",
                           "/dev/./lp0",
                           "/dev//lp0",
                           "/dev/usb/lp0 ; rm",
                           "/dev/usb/lp\n0",
                           "/dev/$HOME"}) {
    EXPECT_FALSE(parse_printer_address(text)) << text;
  }
  // A queue name may have at most 127 characters; these two lines sit on either side of that
  // limit.
  EXPECT_FALSE(parse_printer_address(std::string(128, 'q')));
  EXPECT_TRUE(parse_printer_address(std::string(127, 'q')));
}

}  // namespace
}  // namespace kavru::printing
