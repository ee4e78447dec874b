// The receipt commands and the silent print, through the bridge and an
// in-memory host: granted to the POS origin's pages in the main web view of
// a build with a receipt printer, refused as before everywhere else.
#include "bridge/groups/receipt_group.h"

#include <gtest/gtest.h>

#include "bridge/channel_message.h"
#include "bridge/shell_bridge.h"
#include "page_scripts/bridge_names.h"
#include "tests/support/bridge_till.h"

namespace kavru {
namespace {

using nlohmann::json;

constexpr const char* kPosPage = test_support::kTillPosPage;

std::string reply_script(const BridgeReply& reply) { return test_support::till_reply(reply); }

// A build whose receipt printer is `printer` (empty: none), and nothing
// else of a shop's settings whatever the build has.
struct Till : test_support::BridgeTill {
  explicit Till(std::string printer)
      : BridgeTill([&] {
          AppConfig config = make_app_config("https://pos.example/");
          config.receipt_printer = {std::move(printer), 58};
          config.shop_settings.clear();
          return config;
        }()) {}
};

TEST(ReceiptGroup, RawBytesAndTheDrawerGoToTheBuildsPrinter) {
  Till till("socket://10.0.0.9:9100");
  EXPECT_EQ(till.send("plugin:receipt|print_raw", json::array({27, 64, 65, 10})), "");
  EXPECT_EQ(till.send("plugin:receipt|open_drawer", {{"pin", 5}}), "");
  ASSERT_EQ(till.host.sends.size(), 2u);
  EXPECT_EQ(till.host.sends[0].what, "socket 10.0.0.9:9100");
  EXPECT_EQ(till.host.sends[0].bytes, std::string("\x1b@A\n"));
  // The drawer's bytes are the host's to choose, once it knows the paper.
  EXPECT_EQ(till.host.sends[1].what, "socket 10.0.0.9:9100");
  EXPECT_EQ(till.host.sends[1].bytes, "drawer pin 5");
  // Each settles its own promise, with the host's reason on failure.
  till.host.sends[0].done(Result<void>());
  EXPECT_EQ(std::exchange(till.host.scripts, {}).back().source,
            reply_script(BridgeReply::ok_json("null")));
  till.host.sends[1].done(Error{"the receipt printer at 10.0.0.9:9100 cannot be reached (x)"});
  EXPECT_EQ(std::exchange(till.host.scripts, {}).back().source,
            reply_script(
                BridgeReply::fail("the receipt printer at 10.0.0.9:9100 cannot be reached (x)")));
}

TEST(ReceiptGroup, ASecondDrawerOpenWithinASecondIsRefused) {
  Till till("receipts");
  EXPECT_EQ(till.send("plugin:receipt|open_drawer", json::object()), "");
  EXPECT_EQ(till.send("plugin:receipt|open_drawer", json::object()),
            reply_script(BridgeReply::fail("the cash drawer was opened less than a second ago")));
  ASSERT_EQ(till.host.sends.size(), 1u);
  EXPECT_EQ(till.host.sends[0].what, "cups receipts");
  EXPECT_EQ(till.host.sends[0].bytes, "drawer pin 2");
}

TEST(ReceiptGroup, BadArgumentsAreRefusedWithoutSending) {
  Till till("receipts");
  // The values sit just outside what is accepted: 256 does not fit a byte, 65537 is one over the
  // size limit, and the pin "2" is a string instead of a number. The unknown command cut is
  // stopped by the missing grant, before any group could say it does not exist.
  struct Case {
    const char* command;
    json payload;
    std::string text;
  } cases[] = {
      {"plugin:receipt|print_raw", json::array({1, 256}),
       "invalid args for command print_raw: the bytes are a Uint8Array"},
      {"plugin:receipt|print_raw",
       {{"bytes", "abc"}},
       "invalid args for command print_raw: the bytes are a Uint8Array"},
      {"plugin:receipt|print_raw", json::array(), "there are no bytes to print"},
      {"plugin:receipt|print_raw", json(std::vector<int>(65537, 7)),
       "at most 65536 bytes can be printed in one call"},
      {"plugin:receipt|open_drawer",
       {{"pin", 3}},
       "invalid args for command open_drawer: the drawer pin is 2 or 5"},
      {"plugin:receipt|open_drawer",
       {{"pin", "2"}},
       "invalid args for command open_drawer: the drawer pin is 2 or 5"},
      {"plugin:receipt|cut", json::object(), "Command plugin:receipt|cut not allowed by ACL"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(till.send(c.command, c.payload), reply_script(BridgeReply::fail(c.text))) << c.text;
  }
  EXPECT_TRUE(till.host.sends.empty());
}

TEST(ReceiptGroup, PrintGoesSilentlyToEveryKindOfPrinter) {
  for (const char* printer : {"receipts", "socket://10.0.0.9:9100", "/dev/usb/lp0"}) {
    Till till(printer);
    EXPECT_EQ(till.send("plugin:webview|print",
                        {{"html", "<p>Jami 5 000</p>"}, {"base", "https://pos.example/sale/7"}}),
              "");
    EXPECT_TRUE(till.host.prints.empty());
    ASSERT_EQ(till.host.sends.size(), 1u);
    std::string where = printer;
    if (where.starts_with("socket://")) where = where.substr(9);
    EXPECT_EQ(till.host.sends[0].what, "receipt main " + where + " 58");
    EXPECT_EQ(till.host.sends[0].bytes, "https://pos.example/sale/7 <p>Jami 5 000</p>");
    till.host.sends[0].done(Error{"the receipt printer is out of paper"});
    EXPECT_EQ(std::exchange(till.host.scripts, {}).back().source,
              reply_script(BridgeReply::fail("the receipt printer is out of paper")));
  }
}

TEST(ReceiptGroup, StatusAnswersWordsForEachPartOfThePrinter) {
  Till till("/dev/usb/lp0");
  EXPECT_EQ(till.send("plugin:receipt|status", json::object()), "");
  ASSERT_EQ(till.host.statuses.size(), 1u);
  EXPECT_EQ(till.host.statuses[0].what, "device /dev/usb/lp0");
  // The drawer is left unset and has to come out as "unknown". The reply's keys are in
  // alphabetical order because nlohmann's objects are sorted by key.
  printing::PrinterStatus status;
  status.online = printing::Online::online;
  status.paper = printing::Paper::near_end;
  status.cover = printing::Cover::closed;
  till.host.statuses[0].done(status);
  auto replied = std::exchange(till.host.scripts, {});
  ASSERT_EQ(replied.size(), 1u);
  EXPECT_EQ(replied.back().source,
            reply_script(BridgeReply::ok_json(
                R"({"cover":"closed","drawer":"unknown","online":"online","paper":"near_end"})")));
  // A printer that cannot be asked at all is an error, with its reason.
  EXPECT_EQ(till.send("plugin:receipt|status", json::object()), "");
  // Index 1, because statuses keeps the finished query while scripts is emptied by each read.
  till.host.statuses[1].done(Error{"the print queue receipts does not exist"});
  EXPECT_EQ(std::exchange(till.host.scripts, {}).back().source,
            reply_script(BridgeReply::fail("the print queue receipts does not exist")));
}

// The copy's base address is where its relative URLs resolve; one that is
// no web address gives way to the asking page's own, and a print without a
// copy is refused.
TEST(ReceiptGroup, PrintTakesThePagesCopyAndAWebBase) {
  struct Case {
    json payload;
    std::string recorded;  // base, a space, the HTML; empty: refused
  } cases[] = {
      {{{"html", "<p>x</p>"}, {"base", "http://pos.example/a?b#c"}},
       "http://pos.example/a?b#c <p>x</p>"},
      {{{"html", "<p>x</p>"}, {"base", "about:srcdoc"}}, std::string(kPosPage) + " <p>x</p>"},
      {{{"html", "<p>x</p>"}, {"base", "data:text/html,x"}}, std::string(kPosPage) + " <p>x</p>"},
      {{{"html", "<p>x</p>"}}, std::string(kPosPage) + " <p>x</p>"},
      {{{"html", "<p>x</p>"}, {"base", 7}}, std::string(kPosPage) + " <p>x</p>"},
      {{{"base", "https://pos.example/"}}, ""},
      {{{"html", 1}}, ""},
      {json::array({1}), ""},
  };
  for (const auto& c : cases) {
    Till till("receipts");
    const std::string replied = till.send("plugin:webview|print", c.payload);
    if (c.recorded.empty()) {
      EXPECT_EQ(replied, reply_script(BridgeReply::fail(
                             "invalid args for command print: html must be the page's document")))
          << c.payload.dump();
      EXPECT_TRUE(till.host.sends.empty());
      continue;
    }
    EXPECT_EQ(replied, "") << c.payload.dump();
    ASSERT_EQ(till.host.sends.size(), 1u) << c.payload.dump();
    EXPECT_EQ(till.host.sends[0].bytes, c.recorded);
  }
}

// Everything refused exactly as in a build without a printer: other origins,
// other web views, and every page of a build without one.
TEST(ReceiptGroup, RefusedEverywhereElseWithTheUsualTexts) {
  // Each row breaks one condition of the grant: another host, http for https, another port, a
  // subdomain, another web view, or no printer in the build.
  struct Case {
    const char* printer;
    const char* command;
    const char* page;
    const char* label;
  } cases[] = {
      {"receipts", "plugin:receipt|print_raw", "https://evil.example/", "main"},
      {"receipts", "plugin:receipt|open_drawer", "http://pos.example/", "main"},
      {"receipts", "plugin:receipt|open_drawer", "https://pos.example:8443/", "main"},
      {"receipts", "plugin:webview|print", "https://sub.pos.example/", "main"},
      {"receipts", "plugin:receipt|open_drawer", kPosPage, "other"},
      {"receipts", "plugin:webview|print", kPosPage, "other"},
      {"socket://10.0.0.9:9100", "plugin:receipt|status", kPosPage, "other"},
      {"", "plugin:receipt|status", kPosPage, "main"},
      {"", "plugin:receipt|print_raw", kPosPage, "main"},
      {"", "plugin:receipt|open_drawer", kPosPage, "main"},
      {"", "plugin:webview|print", kPosPage, "main"},
  };
  for (const auto& c : cases) {
    Till till(c.printer);
    // One payload serves all the commands, since the ACL refuses them before their arguments
    // matter.
    EXPECT_EQ(till.send(c.command, json::array({1}), c.page, c.label),
              reply_script(
                  BridgeReply::fail("Command " + std::string(c.command) + " not allowed by ACL")))
        << c.printer << " " << c.command << " " << c.page << " " << c.label;
    EXPECT_TRUE(till.host.sends.empty());
    EXPECT_TRUE(till.host.prints.empty());
  }
}

TEST(ReceiptGroup, ABuildWithoutAPrinterHasTodaysTableAndGroups) {
  AppConfig config = make_app_config("https://pos.example/");
  config.receipt_printer = {};
  config.shop_settings.clear();
  CapabilityTable table = build_capability_table();
  ASSERT_TRUE(add_receipt_grants(table, config));
  EXPECT_TRUE(table.allowed.empty());
  EXPECT_TRUE(table.denied.empty());
}

// The configuration carries the printer the build was configured with (none
// in the default build), whatever the POS address.
TEST(ReceiptGroup, TheConfigurationHasTheBuildsPrinter) {
  const ReceiptPrinterConfig printer = make_app_config("https://pos.example/").receipt_printer;
  EXPECT_EQ(printer.address, KAVRU_RECEIPT_PRINTER_BUILD);
  EXPECT_EQ(printer.width_mm, KAVRU_RECEIPT_WIDTH_MM_BUILD);
}

}  // namespace
}  // namespace kavru
