// The diagnostics group through the bridge: only the staff diagnostics page
// in the main web view gets the report (never the POS origin, another
// origin, another local page or another web view), and only a shop's build
// has it at all.
#include "bridge/groups/diagnostics_group.h"

#include <gtest/gtest.h>

#include "program_version.h"
#include "tests/support/bridge_till.h"

namespace kavru {
namespace {

using nlohmann::json;
using test_support::BridgeTill;
using test_support::till_refused;

constexpr const char* kPage = "kavru://localhost/diagnostics.html";
constexpr const char* kCounter =
    "[shop]\ntill=toshkent-07\n\n"
    "[printer receipt]\naddress=socket://192.168.1.50:9100\n\n"
    "[printer label]\naddress=/dev/usb/lp1\nlanguage=zpl\nwidth-mm=58\n\n"
    "[scale]\npath=/dev/ttyUSB0\nprotocol=toledo-8217\nspeed=9600\ndata-bits=7\nparity=even\n\n"
    "[scanner]\npath=/dev/ttyACM0\n";

AppConfig shop_config(std::string shop_settings, FleetMode fleet = FleetMode::off) {
  AppConfig config = make_app_config("https://pos.example/");
  config.receipt_printer = {};
  config.shop_settings = std::move(shop_settings);
  config.fleet = fleet;
  return config;
}

// The till with the main web view on `document`.
struct Till : BridgeTill {
  explicit Till(const AppConfig& config, const char* document = kPage) : BridgeTill(config) {
    host.documents["main"] = document;
    host.documents["other"] = document;
  }
  std::string report(const char* page = kPage, const char* label = "main") {
    return send(std::string(kDiagnosticsReportCommand), json::object(), page, label);
  }
};

const std::string kRefused = till_refused("Command plugin:diagnostics|report not allowed by ACL");

// The reply script's report.
json report_of(const std::string& script) {
  const auto start = script.find('{');
  const auto end = script.rfind('}');
  if (start == std::string::npos || end == std::string::npos) return nullptr;
  return json::parse(script.substr(start, end - start + 1), nullptr, false);
}

TEST(DiagnosticsGroup, ThePageGetsTheTillItsPrintersDevicesAndFailures) {
  Till till(shop_config(kCounter));
  till.errors->add(journal::print_failed("raw", "receipt", "the receipt printer is out of paper"),
                   1767600000000);
  // The label printer is never asked; the receipt printer is, and the
  // report waits for its answer.
  EXPECT_EQ(till.report(), "");
  ASSERT_EQ(till.host.statuses.size(), 1u);
  EXPECT_EQ(till.host.statuses[0].what, "socket 192.168.1.50:9100");
  printing::PrinterStatus paper_out;
  paper_out.paper = printing::Paper::out;
  till.host.statuses[0].done(paper_out);
  const json report = report_of(till.replied());
  ASSERT_TRUE(report.is_object());
  EXPECT_EQ(report["till"], "toshkent-07");
  EXPECT_EQ(report["version"], kVersionText);
  EXPECT_EQ(report["settings_source"], "compiled in");
  EXPECT_EQ(report["return_to"], "https://pos.example/");
  EXPECT_EQ(report["stay_ms"], 60000);
  ASSERT_EQ(report["printers"].size(), 2u);
  EXPECT_EQ(report["printers"][0]["name"], "receipt");
  EXPECT_EQ(report["printers"][0]["status"]["paper"], "out");
  EXPECT_EQ(report["printers"][1]["name"], "label");
  EXPECT_EQ(report["printers"][1]["asked"], false);
  ASSERT_EQ(report["devices"].size(), 2u);
  EXPECT_EQ(report["devices"][0]["name"], "scale");
  EXPECT_EQ(report["devices"][0]["settings"]["parity"], "even");
  EXPECT_EQ(report["devices"][1]["name"], "scanner");
  EXPECT_EQ(report["devices"][1]["present"], true);
  ASSERT_EQ(report["errors"].size(), 1u);
  EXPECT_EQ(report["errors"][0]["event"], "print-failed");
}

// A device that went shows as gone, with the reason.
TEST(DiagnosticsGroup, AGoneDeviceIsShownGone) {
  Till till(shop_config("[scanner]\npath=/dev/ttyACM0\n"));
  ASSERT_EQ(till.devices.watches.size(), 1u);
  till.devices.watches[0].presence(devices::Presence::gone, "the device is not there");
  const json report = report_of(till.report());
  ASSERT_TRUE(report.is_object());
  EXPECT_EQ(report["printers"], json::array());
  ASSERT_EQ(report["devices"].size(), 1u);
  EXPECT_EQ(report["devices"][0]["present"], false);
  EXPECT_EQ(report["devices"][0]["last_error"], "the device is not there");
  EXPECT_EQ(report["errors"], json::array());
}

TEST(DiagnosticsGroup, OnlyTheDiagnosticsPageInTheMainViewIsAnswered) {
  struct Case {
    const char* document;  // what the main web view shows
    const char* page;      // the page the message names
    const char* label;
  } refused[] = {
      // The POS origin, whatever it shows.
      {"https://pos.example/sale?id=4", "https://pos.example/sale?id=4", "main"},
      {"https://pos.example/diagnostics.html", "https://pos.example/diagnostics.html", "main"},
      // Another origin.
      {"https://evil.example/", "https://evil.example/", "main"},
      {"http://127.0.0.1:8080/diagnostics.html", "http://127.0.0.1:8080/diagnostics.html", "main"},
      // The local origin's other pages share its grant, not the report.
      {"kavru://localhost/index.html", "kavru://localhost/index.html", "main"},
      {"kavru://localhost/crashed.html", "kavru://localhost/crashed.html", "main"},
      {"kavru://localhost/diagnostics.html.evil", "kavru://localhost/diagnostics.html.evil",
       "main"},
      // The page named, another document shown.
      {"kavru://localhost/index.html", kPage, "main"},
      {"", kPage, "main"},
      // Another web view.
      {kPage, kPage, "other"},
  };
  for (const auto& c : refused) {
    Till till(shop_config(kCounter), c.document);
    EXPECT_EQ(till.report(c.page, c.label), kRefused) << c.document << " " << c.label;
    EXPECT_TRUE(till.host.statuses.empty()) << c.document;
  }
  // A query or fragment leaves it the page.
  for (const char* document :
       {"kavru://localhost/diagnostics.html?x=1", "kavru://localhost/diagnostics.html#top"}) {
    Till till(shop_config("[shop]\ntill=toshkent-07\n"), document);
    EXPECT_TRUE(report_of(till.report(document)).is_object()) << document;
  }
}

// A fleet build has it whatever its settings; a build without shop
// settings has no such command at all.
TEST(DiagnosticsGroup, OnlyAShopsBuildHasIt) {
  EXPECT_TRUE(report_of(Till(shop_config("", FleetMode::on)).report()).is_object());
  EXPECT_TRUE(report_of(Till(shop_config("[shop]\ntill=a\n")).report()).is_object());
  Till plain(shop_config(""));
  EXPECT_EQ(plain.report(), kRefused);
  CapabilityTable table;
  ASSERT_TRUE(add_diagnostics_grants(table, shop_config("")));
  EXPECT_TRUE(table.allowed.empty());
  ASSERT_TRUE(add_diagnostics_grants(table, shop_config(kCounter)));
  const auto& grants = table.allowed.at(std::string(kDiagnosticsReportCommand));
  ASSERT_EQ(grants.size(), 1u);
  EXPECT_EQ(grants[0].origin.kind, OriginRule::Kind::local);
  EXPECT_EQ(grants[0].webview_patterns, std::vector<std::string>{"main"});
  EXPECT_EQ(grants[0].window_patterns, std::vector<std::string>{"main"});
}

TEST(IsDiagnosticsPage, ThePageOnTheLocalOriginAlone) {
  for (const char* yes :
       {kPage, "kavru://localhost/diagnostics.html?a", "kavru://localhost/diagnostics.html#b"}) {
    EXPECT_TRUE(is_diagnostics_page(yes)) << yes;
  }
  for (const char* no :
       {"", "kavru://localhost/", "kavru://localhost/index.html",
        "kavru://localhost/diagnostics.htm", "kavru://localhost/x/diagnostics.html",
        "kavru://localhostdiagnostics.html", "https://pos.example/diagnostics.html",
        "kavru://localhost.evil/diagnostics.html"}) {
    EXPECT_FALSE(is_diagnostics_page(no)) << no;
  }
}

}  // namespace
}  // namespace kavru
