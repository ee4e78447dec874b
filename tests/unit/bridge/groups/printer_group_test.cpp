// The printer group through the bridge and an in-memory host, in the build
// of a restaurant whose shop settings name its printers: each command on
// the printer the page names (the receipt printer when it names none),
// granted to the POS origin's pages in the main web view only.
#include "bridge/groups/printer_group.h"

#include <gtest/gtest.h>

#include <set>

#include "bridge/channel_message.h"
#include "bridge/groups/receipt_group.h"
#include "bridge/shell_bridge.h"
#include "page_scripts/bridge_names.h"
#include "tests/support/bridge_till.h"

namespace kavru {
namespace {

using nlohmann::json;

constexpr const char* kPosPage = test_support::kTillPosPage;

// Each printer has an address of its own, so what the host records of a
// job names the printer it reached.
constexpr const char* kRestaurant =
    "# the counter\n"
    "[printer receipt]\n"
    "address=socket://192.168.1.50:9100\n"
    "\n"
    "[printer kitchen]\n"
    "address=socket://192.168.1.51:9100\n"
    "width-mm=58\n"
    "\n"
    "[printer bar]\n"
    "address=bar-tickets\n"
    "\n"
    "[printer office]\n"
    "address=Office_Laser\n"
    "language=driver\n"
    "width-mm=210\n"
    "\n"
    "[printer label]\n"
    "address=/dev/usb/lp1\n"
    "language=zpl\n"
    "width-mm=104\n";

// The same counter without a receipt printer: kitchen tickets and labels.
constexpr const char* kKitchenAndLabel =
    "[printer kitchen]\naddress=socket://192.168.1.51:9100\nwidth-mm=58\n"
    "[printer label]\naddress=/dev/usb/lp1\nlanguage=zpl\n";

constexpr const char* kReceiptAt = "socket 192.168.1.50:9100";
constexpr const char* kKitchenAt = "socket 192.168.1.51:9100";
constexpr const char* kBarAt = "cups bar-tickets";
constexpr const char* kLabelAt = "device /dev/usb/lp1";

std::string reply_script(const BridgeReply& reply) { return test_support::till_reply(reply); }
std::string refused(const std::string& text) { return reply_script(BridgeReply::fail(text)); }
std::string not_allowed(const std::string& command) {
  return refused("Command " + command + " not allowed by ACL");
}

AppConfig restaurant_config(std::string shop_settings, std::string receipt_printer = "") {
  AppConfig config = make_app_config("https://pos.example/");
  config.receipt_printer = {std::move(receipt_printer), 80};
  config.shop_settings = std::move(shop_settings);
  return config;
}

struct Till : test_support::BridgeTill {
  explicit Till(std::string shop_settings, std::string receipt_printer = "")
      : BridgeTill(restaurant_config(std::move(shop_settings), std::move(receipt_printer))) {}
};

TEST(PrinterGroup, EachCommandReachesTheNamedPrinter) {
  struct Case {
    const char* printer;  // nullptr: none named
    const char* at;       // what the host records of a raw job, the drawer and status
    const char* page_at;  // and of a page
  } cases[] = {
      {nullptr, kReceiptAt, "receipt main 192.168.1.50:9100 80"},
      {"receipt", kReceiptAt, "receipt main 192.168.1.50:9100 80"},
      {"kitchen", kKitchenAt, "kitchen main 192.168.1.51:9100 58"},
      {"bar", kBarAt, "bar main bar-tickets 80"},
      {"office", "cups Office_Laser", "office main Office_Laser 210"},
  };
  for (const auto& c : cases) {
    Till till(kRestaurant);
    const auto args = [&](json more) {
      if (c.printer) more["printer"] = c.printer;
      return more;
    };
    EXPECT_EQ(till.send("plugin:printer|print_raw", args({{"bytes", {27, 64, 65, 10}}})), "");
    EXPECT_EQ(till.send("plugin:printer|open_drawer", args({{"pin", 5}})), "");
    EXPECT_EQ(till.send("plugin:printer|print_html", args({{"html", "<p>Osh 2</p>"}})), "");
    EXPECT_EQ(till.send("plugin:printer|status", args(json::object())), "");
    const char* named = c.printer ? c.printer : "(none)";
    ASSERT_EQ(till.host.sends.size(), 3u) << named;
    EXPECT_EQ(till.host.sends[0].what, c.at) << named;
    EXPECT_EQ(till.host.sends[0].bytes, std::string("\x1b@A\n")) << named;
    EXPECT_EQ(till.host.sends[1].what, c.at) << named;
    EXPECT_EQ(till.host.sends[1].bytes, "drawer pin 5") << named;
    // The page's HTML at the asking page's own address.
    EXPECT_EQ(till.host.sends[2].what, c.page_at) << named;
    EXPECT_EQ(till.host.sends[2].bytes, std::string(kPosPage) + " <p>Osh 2</p>") << named;
    ASSERT_EQ(till.host.statuses.size(), 1u) << named;
    EXPECT_EQ(till.host.statuses[0].what, c.at) << named;

    // Each settles its own promise, with the port's reason on failure.
    till.host.sends[0].done(Result<void>());
    EXPECT_EQ(std::exchange(till.host.scripts, {}).back().source,
              reply_script(BridgeReply::ok_json("null")));
    till.host.sends[2].done(Error{"the printer is out of paper"});
    EXPECT_EQ(std::exchange(till.host.scripts, {}).back().source,
              refused("the printer is out of paper"));
    printing::PrinterStatus status;
    status.paper = printing::Paper::near_end;
    till.host.statuses[0].done(status);
    EXPECT_EQ(
        std::exchange(till.host.scripts, {}).back().source,
        reply_script(BridgeReply::ok_json(
            R"({"cover":"unknown","drawer":"unknown","online":"unknown","paper":"near_end"})")));
  }
}

// An HTML document is laid out where the page says, when that is a web
// address (over the endpoint a request carries only its origin), and
// otherwise at the asking page's address.
TEST(PrinterGroup, AnHtmlDocumentIsLaidOutAtTheBaseThePageNames) {
  struct Case {
    json base;
    std::string laid_out_at;
  } cases[] = {
      {"https://pos.example/kitchen/tickets/", "https://pos.example/kitchen/tickets/"},
      {"about:blank", kPosPage},
      {"javascript:alert(1)", kPosPage},
      {7, kPosPage},
  };
  for (const auto& c : cases) {
    Till till(kRestaurant);
    EXPECT_EQ(till.send("plugin:printer|print_html",
                        {{"printer", "kitchen"}, {"html", "<p>Osh</p>"}, {"base", c.base}}),
              "");
    ASSERT_EQ(till.host.sends.size(), 1u);
    EXPECT_EQ(till.host.sends[0].bytes, c.laid_out_at + " <p>Osh</p>") << c.base.dump();
  }
}

// A label printer prints pages and bytes and is asked its state (the port
// knows not to ask it), but it has no drawer to open.
TEST(PrinterGroup, TheLabelPrinterHasNoCashDrawer) {
  Till till(kRestaurant);
  EXPECT_EQ(
      till.send("plugin:printer|print_html", {{"printer", "label"}, {"html", "<b>Somsa</b>"}}), "");
  EXPECT_EQ(till.send("plugin:printer|print_raw", {{"printer", "label"}, {"bytes", {94, 88, 65}}}),
            "");
  EXPECT_EQ(till.send("plugin:printer|status", {{"printer", "label"}}), "");
  EXPECT_EQ(till.send("plugin:printer|open_drawer", {{"printer", "label"}, {"pin", 2}}),
            refused("the printer label has no cash drawer"));
  ASSERT_EQ(till.host.sends.size(), 2u);
  EXPECT_EQ(till.host.sends[0].what, "label main /dev/usb/lp1 104");
  EXPECT_EQ(till.host.sends[0].bytes, std::string(kPosPage) + " <b>Somsa</b>");
  EXPECT_EQ(till.host.sends[1].what, kLabelAt);
  EXPECT_EQ(till.host.sends[1].bytes, "^XA");
  ASSERT_EQ(till.host.statuses.size(), 1u);
  EXPECT_EQ(till.host.statuses[0].what, kLabelAt);
}

TEST(PrinterGroup, AnUnknownPrinterIsRefusedByItsName) {
  Till till(kRestaurant);
  for (const char* command : {"plugin:printer|print_raw", "plugin:printer|open_drawer",
                              "plugin:printer|print_html", "plugin:printer|status"}) {
    for (const char* name : {"cellar", "Receipt", "", "kitchen "}) {
      EXPECT_EQ(till.send(command, {{"printer", name}, {"bytes", {65}}, {"html", "<p>x</p>"}}),
                refused("no printer is named " + std::string(name)))
          << command << " " << name;
    }
  }
  EXPECT_TRUE(till.host.sends.empty());
  EXPECT_TRUE(till.host.statuses.empty());
}

TEST(PrinterGroup, BadArgumentsAreRefusedWithoutSending) {
  Till till(kRestaurant);
  struct Case {
    const char* command;
    json payload;
    std::string text;
  } cases[] = {
      {"plugin:printer|print_raw",
       {{"printer", 7}, {"bytes", {65}}},
       "invalid args for command print_raw: printer is the name of one of the shop's printers"},
      {"plugin:printer|open_drawer",
       {{"printer", nullptr}},
       "invalid args for command open_drawer: printer is the name of one of the shop's printers"},
      {"plugin:printer|status",
       {{"printer", {"kitchen"}}},
       "invalid args for command status: printer is the name of one of the shop's printers"},
      {"plugin:printer|print_html",
       {{"printer", {{"name", "kitchen"}}}, {"html", "<p>x</p>"}},
       "invalid args for command print_html: printer is the name of one of the shop's printers"},
      {"plugin:printer|print_html",
       {{"printer", "kitchen"}},
       "invalid args for command print_html: html must be a string"},
      {"plugin:printer|print_html",
       {{"printer", "kitchen"}, {"html", 5}},
       "invalid args for command print_html: html must be a string"},
      {"plugin:printer|print_html", json::array({1}),
       "invalid args for command print_html: html must be a string"},
      {"plugin:printer|print_raw",
       {{"printer", "kitchen"}, {"bytes", {1, 256}}},
       "invalid args for command print_raw: the bytes are a Uint8Array"},
      {"plugin:printer|print_raw",
       {{"printer", "kitchen"}},
       "invalid args for command print_raw: the bytes are a Uint8Array"},
      {"plugin:printer|print_raw",
       {{"printer", "kitchen"}, {"bytes", json::array()}},
       "there are no bytes to print"},
      {"plugin:printer|open_drawer",
       {{"printer", "kitchen"}, {"pin", 3}},
       "invalid args for command open_drawer: the drawer pin is 2 or 5"},
      {"plugin:printer|cut",
       {{"printer", "kitchen"}},
       "Command plugin:printer|cut not allowed by ACL"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(till.send(c.command, c.payload), refused(c.text)) << c.payload.dump();
  }
  EXPECT_TRUE(till.host.sends.empty());
  EXPECT_TRUE(till.host.statuses.empty());
}

// What a page may know of the counter: names, the kind of each address,
// languages and widths; the addresses themselves stay in the build.
TEST(PrinterGroup, ListAnswersNamesKindsLanguagesAndWidths) {
  Till till(kRestaurant);
  const std::string replied = till.send("plugin:printer|list", json::object());
  EXPECT_EQ(replied, reply_script(BridgeReply::ok_json(json::parse(R"([
      {"name": "receipt", "address": "socket", "language": "escpos", "width_mm": 80},
      {"name": "kitchen", "address": "socket", "language": "escpos", "width_mm": 58},
      {"name": "bar", "address": "queue", "language": "escpos", "width_mm": 80},
      {"name": "office", "address": "queue", "language": "driver", "width_mm": 210},
      {"name": "label", "address": "device", "language": "zpl", "width_mm": 104}
    ])")
                                                           .dump())));
  for (const char* address : {"192.168", "9100", "bar-tickets", "Office_Laser", "/dev/"}) {
    EXPECT_EQ(replied.find(address), std::string::npos) << address;
  }
  // The build's own receipt printer is listed first.
  Till joined(kKitchenAndLabel, "/dev/usb/lp0");
  EXPECT_EQ(joined.send("plugin:printer|list", json::object()),
            reply_script(BridgeReply::ok_json(json::parse(R"([
      {"name": "receipt", "address": "device", "language": "escpos", "width_mm": 80},
      {"name": "kitchen", "address": "socket", "language": "escpos", "width_mm": 58},
      {"name": "label", "address": "device", "language": "zpl", "width_mm": 80}
    ])")
                                                  .dump())));
  EXPECT_TRUE(till.host.sends.empty());
}

// Each printer's drawer has its own limit: the kitchen's opens right after
// the receipt printer's, and each refuses a second open within the second.
// The receipt group's drawer is the receipt printer's, whichever asks.
TEST(PrinterGroup, EachDrawerHasItsOwnOnceASecondLimit) {
  Till till(kRestaurant);
  const std::string too_soon = refused("the cash drawer was opened less than a second ago");
  EXPECT_EQ(till.send("plugin:printer|open_drawer", json::object()), "");
  EXPECT_EQ(till.send("plugin:printer|open_drawer", {{"printer", "kitchen"}}), "");
  EXPECT_EQ(till.send("plugin:printer|open_drawer", {{"printer", "bar"}, {"pin", 5}}), "");
  EXPECT_EQ(till.send("plugin:printer|open_drawer", {{"printer", "receipt"}}), too_soon);
  EXPECT_EQ(till.send("plugin:printer|open_drawer", {{"printer", "kitchen"}}), too_soon);
  EXPECT_EQ(till.send("plugin:receipt|open_drawer", json::object()), too_soon);
  ASSERT_EQ(till.host.sends.size(), 3u);
  EXPECT_EQ(till.host.sends[0].what, kReceiptAt);
  EXPECT_EQ(till.host.sends[0].bytes, "drawer pin 2");
  EXPECT_EQ(till.host.sends[1].what, kKitchenAt);
  EXPECT_EQ(till.host.sends[1].bytes, "drawer pin 2");
  EXPECT_EQ(till.host.sends[2].what, kBarAt);
  EXPECT_EQ(till.host.sends[2].bytes, "drawer pin 5");

  // And the other way: the receipt group opens first, the printer group's
  // receipt drawer is then too soon, the kitchen's is not.
  Till other(kRestaurant);
  EXPECT_EQ(other.send("plugin:receipt|open_drawer", json::object()), "");
  EXPECT_EQ(other.send("plugin:printer|open_drawer", json::object()), too_soon);
  EXPECT_EQ(other.send("plugin:printer|open_drawer", {{"printer", "kitchen"}}), "");
  ASSERT_EQ(other.host.sends.size(), 2u);
  EXPECT_EQ(other.host.sends[0].what, kReceiptAt);
  EXPECT_EQ(other.host.sends[1].what, kKitchenAt);
}

// The receipt commands and window.print()'s act on the file's receipt
// printer.
TEST(PrinterGroup, TheReceiptCommandsUseTheFilesReceiptPrinter) {
  Till till(kRestaurant);
  EXPECT_EQ(till.send("plugin:receipt|print_raw", json::array({65})), "");
  EXPECT_EQ(till.send("plugin:receipt|status", json::object()), "");
  EXPECT_EQ(till.send("plugin:webview|print",
                      {{"html", "<p>Jami</p>"}, {"base", "https://pos.example/sale/7"}}),
            "");
  ASSERT_EQ(till.host.sends.size(), 2u);
  EXPECT_EQ(till.host.sends[0].what, kReceiptAt);
  EXPECT_EQ(till.host.sends[1].what, "receipt main 192.168.1.50:9100 80");
  EXPECT_EQ(till.host.sends[1].bytes, "https://pos.example/sale/7 <p>Jami</p>");
  ASSERT_EQ(till.host.statuses.size(), 1u);
  EXPECT_EQ(till.host.statuses[0].what, kReceiptAt);
}

const std::vector<std::string> kReceiptCommands = {
    std::string(kPrintRawCommand), std::string(kOpenDrawerCommand), std::string(kStatusCommand),
    std::string(kPrintCommand)};

std::vector<std::string> printer_commands() {
  return {std::begin(kPrinterCommands), std::end(kPrinterCommands)};
}

std::set<std::string> granted_commands(const CapabilityTable& table) {
  std::set<std::string> out;
  for (const auto& [command, grants] : table.allowed) out.insert(command);
  return out;
}

// Every command is granted once, to the POS origin's pages in the main
// window's main web view: nothing else.
void expect_main_view_grants(const CapabilityTable& table) {
  for (const auto& [command, grants] : table.allowed) {
    ASSERT_EQ(grants.size(), 1u) << command;
    EXPECT_EQ(grants[0].window_patterns, std::vector<std::string>{"main"}) << command;
    EXPECT_EQ(grants[0].webview_patterns, std::vector<std::string>{"main"}) << command;
    EXPECT_EQ(grants[0].origin.kind, OriginRule::Kind::remote) << command;
    EXPECT_EQ(grants[0].origin.pattern_text, "https://pos.example/*") << command;
    EXPECT_FALSE(grants[0].scope_key) << command;
  }
  EXPECT_TRUE(table.denied.empty());
}

TEST(PrinterGroup, EveryPrintingCommandIsGrantedToThePosMainViewOnly) {
  CapabilityTable table = build_capability_table();
  ASSERT_TRUE(add_receipt_grants(table, restaurant_config(kRestaurant)));
  std::set<std::string> expected;
  for (const auto& command : printer_commands()) expected.insert(command);
  for (const auto& command : kReceiptCommands) expected.insert(command);
  EXPECT_EQ(granted_commands(table), expected);
  expect_main_view_grants(table);

  // And refused, with the usual text, to other origins and other views.
  struct Elsewhere {
    const char* page;
    const char* label;
  } elsewhere[] = {{"https://evil.example/", "main"},
                   {"http://pos.example/", "main"},
                   {"https://pos.example:8443/", "main"},
                   {"https://sub.pos.example/", "main"},
                   {kPosPage, "other"}};
  for (const auto& command : expected) {
    for (const auto& e : elsewhere) {
      Till till(kRestaurant);
      EXPECT_EQ(till.send(command, {{"printer", "kitchen"}}, e.page, e.label), not_allowed(command))
          << command << " " << e.page << " " << e.label;
      EXPECT_TRUE(till.host.sends.empty());
      EXPECT_TRUE(till.host.statuses.empty());
    }
  }
}

// A shop whose file names no receipt printer (and whose build names none):
// its printers by name, but window.print() is as in a build without a
// printer and there is no receipt group.
TEST(PrinterGroup, WithoutAReceiptPrinterOnlyThePrinterGroupIsGranted) {
  CapabilityTable table = build_capability_table();
  ASSERT_TRUE(add_receipt_grants(table, restaurant_config(kKitchenAndLabel)));
  const std::vector<std::string> commands = printer_commands();
  EXPECT_EQ(granted_commands(table), std::set<std::string>(commands.begin(), commands.end()));
  expect_main_view_grants(table);

  Till till(kKitchenAndLabel);
  for (const auto& command : kReceiptCommands) {
    EXPECT_EQ(till.send(command, {{"html", "<p>x</p>"}, {"base", "https://pos.example/"}}),
              not_allowed(command))
        << command;
  }
  EXPECT_EQ(till.send("plugin:printer|print_raw", {{"bytes", {65}}}),
            refused("no printer is named receipt"));
  EXPECT_EQ(till.send("plugin:printer|print_raw", {{"printer", "kitchen"}, {"bytes", {65}}}), "");
  ASSERT_EQ(till.host.sends.size(), 1u);
  EXPECT_EQ(till.host.sends[0].what, kKitchenAt);
  EXPECT_TRUE(till.host.prints.empty());
}

// Frames' print() is printed on the receipt printer; with none, the frame
// print scripts are not installed at all.
TEST(PrinterGroup, FramePrintScriptsComeWithAReceiptPrinterOnly) {
  EXPECT_FALSE(Till(kKitchenAndLabel).bridge->frame_print_scripts());
  EXPECT_FALSE(Till("").bridge->frame_print_scripts());
  EXPECT_TRUE(Till(kRestaurant).bridge->frame_print_scripts());
  EXPECT_TRUE(Till(kKitchenAndLabel, "receipts").bridge->frame_print_scripts());
}

// A build without a file and without a receipt printer grants nothing and
// has no printer group.
TEST(PrinterGroup, ABuildWithoutPrintersHasNoPrinterGroup) {
  CapabilityTable table = build_capability_table();
  ASSERT_TRUE(add_receipt_grants(table, restaurant_config("")));
  EXPECT_TRUE(table.allowed.empty());
  Till till("");
  EXPECT_EQ(till.send("plugin:printer|list", json::object()), not_allowed("plugin:printer|list"));
}

// A build whose printers cannot be used is refused, naming why.
TEST(PrinterGroup, FaultyPrintersStopTheBuild) {
  struct Case {
    std::string shop_settings;
    std::string receipt_printer;
    std::string message;
  } cases[] = {
      {"[printer kitchen]\nwidth-mm=58\n", "",
       "the shop settings: line 1, section [printer kitchen]: the printer has no address"},
      {kRestaurant, "receipts",
       "the receipt printer is named twice: by the build's receipt printer setting and by "
       "[printer receipt] in the shop settings"},
  };
  for (const auto& c : cases) {
    CapabilityTable table = build_capability_table();
    auto granted = add_receipt_grants(table, restaurant_config(c.shop_settings, c.receipt_printer));
    ASSERT_FALSE(granted) << c.message;
    EXPECT_EQ(granted.error().message, c.message);
    EXPECT_TRUE(table.allowed.empty());

    test_support::InMemoryHost host;
    BridgeSettings settings;
    settings.config =
        std::make_shared<const AppConfig>(restaurant_config(c.shop_settings, c.receipt_printer));
    settings.invoke_key = test_support::kTillKey;
    auto created = ShellBridge::create(std::move(settings), host, host);
    ASSERT_FALSE(created) << c.message;
    EXPECT_EQ(created.error().message, c.message);
  }
}

}  // namespace
}  // namespace kavru
