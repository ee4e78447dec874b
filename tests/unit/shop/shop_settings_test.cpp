// The shop settings file: what good files hold, and for a faulty one the
// first fault, named by the line (and key) the shop's writer has to fix.
#include "shop/shop_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavru::shop {
namespace {

using printing::PrinterAddress;
using printing::PrinterLanguage;

// A printer as a test writes it: the address by its kind and as a person
// reads it (the queue, host:port or the device path).
struct Printer {
  std::string name;
  PrinterAddress::Kind kind;
  std::string where;
  PrinterLanguage language;
  int width_mm;

  friend bool operator==(const Printer&, const Printer&) = default;
};

std::ostream& operator<<(std::ostream& out, const Printer& p) {
  return out << p.name << " kind " << static_cast<int>(p.kind) << " " << p.where << " "
             << printing::to_string(p.language) << " " << p.width_mm;
}

std::vector<Printer> printers_of(const ShopSettings& settings) {
  std::vector<Printer> out;
  for (const auto& p : settings.printers) {
    out.push_back({p.name, p.address.kind, printing::describe(p.address), p.language, p.width_mm});
  }
  return out;
}

constexpr auto queue = PrinterAddress::Kind::cups_queue;
constexpr auto socket = PrinterAddress::Kind::socket;
constexpr auto device = PrinterAddress::Kind::device;
constexpr auto escpos = PrinterLanguage::escpos;
constexpr auto zpl = PrinterLanguage::zpl;
constexpr auto driver = PrinterLanguage::driver;

// The restaurant's counter: bills, the kitchen's and the bar's orders, and
// the labels of the dishes to take away.
constexpr const char* kRestaurant =
    "# Kavru restaurant, the counter\n"
    "\n"
    "[printer receipt]\n"
    "address=socket://192.168.1.50:9100\n"
    "width-mm=80\n"
    "\n"
    "# the kitchen's roll is the narrow one\n"
    "[printer kitchen]\n"
    "address=socket://192.168.1.51:9100\n"
    "width-mm=58\n"
    "\n"
    "[printer bar]\n"
    "address=/dev/usb/lp0\n"
    "language=escpos\n"
    "\n"
    "[printer label]\n"
    "address=/dev/usb/lp1\n"
    "language=zpl\n"
    "width-mm=104\n";

TEST(ShopSettings, GoodFilesParseToTheirPrinters) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<Printer> printers;
  } cases[] = {
      {"the restaurant",
       kRestaurant,
       {{"receipt", socket, "192.168.1.50:9100", escpos, 80},
        {"kitchen", socket, "192.168.1.51:9100", escpos, 58},
        {"bar", device, "/dev/usb/lp0", escpos, 80},
        {"label", device, "/dev/usb/lp1", zpl, 104}}},
      {"the defaults: 80 mm, ESC/POS",
       "[printer receipt]\naddress=receipts\n",
       {{"receipt", queue, "receipts", escpos, 80}}},
      {"a CUPS queue whose driver does the rest",
       "[printer office]\naddress=Office_Laser\nlanguage=driver\nwidth-mm=210\n",
       {{"office", queue, "Office_Laser", driver, 210}}},
      {"no file", "", {}},
      {"comments and blank lines only", "# no printers yet\n\n   \n#[printer receipt]\n", {}},
      {"spaces around names, CRLF lines, no last newline",
       "  [printer receipt]  \r\n\taddress = receipts\r\n width-mm=58",
       {{"receipt", queue, "receipts", escpos, 58}}},
      {"the narrowest and widest, IPv6, digits, - and _ in a name",
       "[printer till-2_front]\naddress=socket://[fe80::1]:9100\nwidth-mm=20\n"
       "[printer a4]\naddress=/dev/usb/lp3\nwidth-mm=210\n",
       {{"till-2_front", socket, "[fe80::1]:9100", escpos, 20},
        {"a4", device, "/dev/usb/lp3", escpos, 210}}},
      {"a key written twice: the last holds",
       "[printer receipt]\naddress=receipts\nwidth-mm=58\nwidth-mm=80\n",
       {{"receipt", queue, "receipts", escpos, 80}}},
      {"a section with nothing but its address",
       "[printer kitchen]\naddress=socket://kitchen.local:9100\n[printer receipt]\naddress=r\n",
       {{"kitchen", socket, "kitchen.local:9100", escpos, 80},
        {"receipt", queue, "r", escpos, 80}}},
  };
  for (const auto& c : cases) {
    auto parsed = parse_shop_settings(c.text);
    ASSERT_TRUE(parsed) << c.what << ": " << parsed.error().message;
    EXPECT_EQ(printers_of(*parsed), c.printers) << c.what;
  }
}

TEST(ShopSettings, PrintersAreFoundByName) {
  auto parsed = parse_shop_settings(kRestaurant);
  ASSERT_TRUE(parsed);
  for (const char* name : {"receipt", "kitchen", "bar", "label"}) {
    const printing::PrinterTarget* found = parsed->printer(name);
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(found->name, name);
  }
  EXPECT_EQ(parsed->printer("kitchen")->width_mm, 58);
  EXPECT_EQ(parsed->printer("cellar"), nullptr);
  EXPECT_EQ(parsed->printer(""), nullptr);
  EXPECT_EQ(parsed->printer("Receipt"), nullptr);
}

// The first fault, with the line of the key (or section) that holds it, so
// that whoever wrote the file goes straight to it.
TEST(ShopSettings, FaultyFilesNameTheLineAndKey) {
  const std::string receipt = "[printer receipt]\naddress=receipts\n\n";  // lines 1 to 3
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      // Widths.
      {receipt + "[printer kitchen]\naddress=socket://10.0.0.2:9100\nwidth-mm=300\n",
       "line 6, key width-mm in [printer kitchen]: a width in whole millimetres from 20 to 210, "
       "not \"300\""},
      {"[printer receipt]\nwidth-mm=19\naddress=receipts\n",
       "line 2, key width-mm in [printer receipt]: a width in whole millimetres from 20 to 210, "
       "not \"19\""},
      {"[printer receipt]\naddress=receipts\nwidth-mm=211\n",
       "line 3, key width-mm in [printer receipt]: a width in whole millimetres from 20 to 210, "
       "not \"211\""},
      {receipt + "[printer label]\naddress=/dev/usb/lp1\n\n# labels\nwidth-mm=80mm\n",
       "line 8, key width-mm in [printer label]: a width in whole millimetres from 20 to 210, "
       "not \"80mm\""},
      {"[printer receipt]\naddress=receipts\nwidth-mm=\n",
       "line 3, key width-mm in [printer receipt]: a width in whole millimetres from 20 to 210, "
       "not \"\""},
      // Keys.
      {receipt + "[printer kitchen]\naddress=k\nspeed=fast\n",
       "line 6, key speed in [printer kitchen]: no such key (address, width-mm, language)"},
      {"[printer receipt]\naddress=receipts\nWidth-mm=80\n",
       "line 3, key Width-mm in [printer receipt]: no such key (address, width-mm, language)"},
      // Languages.
      {receipt + "[printer label]\naddress=/dev/usb/lp1\nlanguage=epl\n",
       "line 6, key language in [printer label]: escpos, zpl or driver, not \"epl\""},
      {"[printer label]\nlanguage=ZPL\naddress=/dev/usb/lp1\n",
       "line 2, key language in [printer label]: escpos, zpl or driver, not \"ZPL\""},
      // Addresses.
      {receipt + "\n# the kitchen's is on order\n[printer kitchen]\nwidth-mm=58\n",
       "line 6, section [printer kitchen]: the printer has no address"},
      {"[printer receipt]\n", "line 1, section [printer receipt]: the printer has no address"},
      {receipt + "[printer kitchen]\nwidth-mm=58\naddress=socket://10.0.0.2\n",
       "line 6, key address in [printer kitchen]: the printer address has no port"},
      {"[printer bar]\naddress=/dev/../etc/passwd\n",
       "line 2, key address in [printer bar]: the printer device path is not a plain path under "
       "/dev/"},
      {"[printer bar]\naddress=\n",
       "line 2, key address in [printer bar]: a print queue name has 1 to 127 characters"},
      {"[printer bar]\naddress=bar printer\n",
       "line 2, key address in [printer bar]: the print queue name has a character CUPS refuses"},
      // A driver is a print queue's.
      {receipt + "[printer kitchen]\nlanguage=driver\naddress=socket://10.0.0.2:9100\n",
       "line 5, key language in [printer kitchen]: a driver is a print queue's: name a queue"},
      {"[printer bar]\naddress=/dev/usb/lp0\nlanguage=driver\n",
       "line 3, key language in [printer bar]: a driver is a print queue's: name a queue"},
      // Sections and names.
      {receipt + "[printers]\naddress=k\n",
       "line 4, section [printers]: no such section (write [shop], [printer NAME], [scale], [pole-display], [scanner] or [device NAME])"},
      {receipt + "[Printer kitchen]\naddress=k\n",
       "line 4, section [Printer kitchen]: no such section (write [shop], [printer NAME], [scale], [pole-display], [scanner] or [device NAME])"},
      {receipt + "[printer Kitchen]\naddress=k\n",
       "line 4, section [printer Kitchen]: a printer's name is lower-case letters, digits, - and "
       "_"},
      {"[printer front desk]\naddress=k\n",
       "line 1, section [printer front desk]: a printer's name is lower-case letters, digits, - "
       "and _"},
      {"[printer kassé]\naddress=k\n",
       "line 1, section [printer kassé]: a printer's name is lower-case letters, digits, - and _"},
      {"[printer " + std::string(33, 'a') + "]\naddress=k\n",
       "line 1, section [printer " + std::string(33, 'a') +
           "]: a printer's name is lower-case letters, digits, - and _"},
      // A printer named twice: the key file would make one printer of the
      // two sections (a bar's pasted from the kitchen's and not renamed would
      // send the kitchen's orders to the bar).
      {receipt + "[printer kitchen]\naddress=socket://10.0.0.2:9100\n\n"
                 "[printer kitchen]\naddress=socket://10.0.0.3:9100\n",
       "line 7, section [printer kitchen]: the printer is named twice, first on line 4"},
      {receipt + "[printer kitchen]\naddress=k\n[printer bar]\naddress=b\n"
                 " [printer kitchen] \nwidth-mm=500\n",
       "line 8, section [printer kitchen]: the printer is named twice, first on line 4"},
      // What is no key file at all.
      {receipt + "[printer kitchen]\nwidth-mm 58\n",
       "line 5: Key file contains line “width-mm 58” which is not a key-value pair, group, or "
       "comment"},
      // A faulty line that holds a good one is named itself.
      {receipt + "[printer receipt] kitchen\naddress=k\n",
       "line 4: Key file contains line “[printer receipt] kitchen” which is not a key-value pair, "
       "group, or comment"},
      {"[printer receipt]\naddress=r\n=address=r\n",
       "line 3: Key file contains line “=address=r” which is not a key-value pair, group, or "
       "comment"},
      {"[printer receipt]\r\naddress=r\r\n[printer receipt] x\r\n",
       "line 3: Key file contains line “[printer receipt] x” which is not a key-value pair, "
       "group, or comment"},
      {"address=receipts\n", "the file: Key file does not start with a group"},
      {"[printer receipt]\naddress=caf\xe9\n", "the file is not UTF-8 text"},
      {"[printer receipt]\naddress=receipts\n\xff\n", "the file is not UTF-8 text"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_shop_settings(c.text);
    if (parsed) {
      ADD_FAILURE() << "parsed: " << c.text;
      continue;
    }
    EXPECT_EQ(parsed.error().message, c.message) << c.text;
  }
}

// The restaurant without its receipt printer: the build's setting names it.
constexpr const char* kKitchenAndLabel =
    "[printer kitchen]\naddress=socket://192.168.1.51:9100\nwidth-mm=58\n"
    "[printer label]\naddress=/dev/usb/lp1\nlanguage=zpl\n";

TEST(ShopSettings, TheBuildsReceiptPrinterJoinsAsTheFirst) {
  auto parsed = parse_shop_settings(kKitchenAndLabel);
  ASSERT_TRUE(parsed);
  auto joined = with_receipt_printer(std::move(*parsed), "socket://10.0.0.9:9100", 58);
  ASSERT_TRUE(joined) << joined.error().message;
  EXPECT_EQ(printers_of(*joined), (std::vector<Printer>{
                                      {"receipt", socket, "10.0.0.9:9100", escpos, 58},
                                      {"kitchen", socket, "192.168.1.51:9100", escpos, 58},
                                      {"label", device, "/dev/usb/lp1", zpl, 80},
                                  }));
  // A build with no shop settings but its receipt printer has that one.
  auto alone = with_receipt_printer(ShopSettings{}, "receipts", 80);
  ASSERT_TRUE(alone);
  EXPECT_EQ(printers_of(*alone),
            (std::vector<Printer>{{"receipt", queue, "receipts", escpos, 80}}));
}

TEST(ShopSettings, TheReceiptPrinterIsNamedOnce) {
  auto parsed = parse_shop_settings(kRestaurant);
  ASSERT_TRUE(parsed);
  auto joined = with_receipt_printer(std::move(*parsed), "receipts", 80);
  ASSERT_FALSE(joined);
  EXPECT_EQ(joined.error().message,
            "the receipt printer is named twice: by the build's receipt printer setting and by "
            "[printer receipt] in the shop settings");
}

TEST(ShopSettings, ABadReceiptAddressIsNamed) {
  auto joined = with_receipt_printer(ShopSettings{}, "socket://10.0.0.9", 80);
  ASSERT_FALSE(joined);
  EXPECT_EQ(joined.error().message, "the receipt printer: the printer address has no port");
}

// No receipt setting: the file's printers as they were, its own receipt
// printer too.
TEST(ShopSettings, NoReceiptSettingLeavesTheFileAsItIs) {
  for (const char* text : {kRestaurant, kKitchenAndLabel, ""}) {
    auto parsed = parse_shop_settings(text);
    ASSERT_TRUE(parsed);
    const std::vector<Printer> before = printers_of(*parsed);
    auto joined = with_receipt_printer(std::move(*parsed), "", 58);
    ASSERT_TRUE(joined) << text;
    EXPECT_EQ(printers_of(*joined), before) << text;
  }
}

// A chain names each till in its own file.
TEST(ShopSettings, TheTillIsNamedInTheShopSection) {
  auto named = parse_shop_settings("[shop]\ntill=toshkent-07\n");
  ASSERT_TRUE(named) << named.error().message;
  EXPECT_EQ(named->till, "toshkent-07");
  EXPECT_EQ(parse_shop_settings("")->till, "");
  auto quiet = parse_shop_settings("[shop]\ntill=toshkent-07\nquiet-window=23:30-04:00\n");
  ASSERT_TRUE(quiet) << quiet.error().message;
  ASSERT_TRUE(quiet->quiet_window);
  EXPECT_EQ(quiet->quiet_window->start_minute, 23 * 60 + 30);
  EXPECT_EQ(quiet->quiet_window->end_minute, 4 * 60);
  EXPECT_FALSE(named->quiet_window);
  struct Case {
    const char* text;
    const char* message;
  } faults[] = {
      {"[shop]\ntill=\n", "line 2, key till in [shop]: a till's name is 1 to 64 letters, digits, -, _ and ."},
      {"[shop]\ntill=kassa 1\n", "line 2, key till in [shop]: a till's name is 1 to 64 letters, digits, -, _ and ."},
      {"[shop]\nname=kassa\n", "line 2, key name in [shop]: no such key (till, quiet-window)"},
      {"[shop]\nquiet-window=3-5\n", "line 2, key quiet-window in [shop]: a time of day from and to, as 03:00-05:00, not \"3-5\""},
  };
  for (const auto& c : faults) {
    auto parsed = parse_shop_settings(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error().message, c.message);
  }
}

}  // namespace
}  // namespace kavru::shop
