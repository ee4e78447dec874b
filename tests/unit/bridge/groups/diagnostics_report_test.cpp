// The staff diagnostics page's report from plain data: what it names, in
// the words the page reads, and never a credential of an address.
#include "bridge/groups/diagnostics_report.h"

#include <gtest/gtest.h>

namespace kavru {
namespace {

using nlohmann::json;

printing::PrinterTarget printer(std::string name, std::string address,
                                printing::PrinterLanguage language, int width_mm) {
  auto parsed = printing::parse_printer_address(address);
  EXPECT_TRUE(parsed) << address;
  return {std::move(name), parsed.value_or(printing::PrinterAddress{}), language, width_mm};
}

devices::DeviceLine line(std::string name, std::string path, devices::SerialSettings serial = {}) {
  return {std::move(name), std::move(path), serial};
}

DiagnosticsFacts counter() {
  DiagnosticsFacts facts;
  facts.till = "toshkent-07";
  facts.version = "0.1.0";
  facts.settings_source = "/etc/kavru-pos/shop.conf";
  printing::PrinterStatus paper_out;
  paper_out.online = printing::Online::offline;
  paper_out.paper = printing::Paper::out;
  paper_out.cover = printing::Cover::closed;
  facts.printers = {
      {printer("receipt", "socket://192.168.1.50:9100", printing::PrinterLanguage::escpos, 80),
       Result<printing::PrinterStatus>(paper_out)},
      {printer("kitchen", "kitchen-queue", printing::PrinterLanguage::driver, 58),
       Result<printing::PrinterStatus>(Error{"the print server cannot be reached"})},
      {printer("label", "/dev/usb/lp1", printing::PrinterLanguage::zpl, 58), std::nullopt},
  };
  facts.devices = {
      {line("scale", "/dev/ttyUSB0", {9600, 7, devices::Parity::even, 1}),
       "scale",
       {{"protocol", "toledo-8217"}, {"unit", "kg"}},
       true,
       true,
       ""},
      {line("scanner", "/dev/ttyACM0"),
       "scanner",
       {},
       false,
       std::nullopt,
       "the device is not there"},
      {line("terminal", "tcp://192.168.1.20:8000"), "device", {}, true, std::nullopt, ""},
  };
  facts.errors = {{"print-failed", "A receipt (raw) was not printed", 1767600000000},
                  {"device-gone", "The device scanner went away", 1767599990000}};
  facts.return_to = "https://pos.example/";
  facts.stay = std::chrono::milliseconds(60'000);
  return facts;
}

TEST(DiagnosticsReport, NamesTheTillItsSettingsAndWhereTheyCameFrom) {
  const json report = diagnostics_report(counter());
  EXPECT_EQ(report["till"], "toshkent-07");
  EXPECT_EQ(report["version"], "0.1.0");
  EXPECT_EQ(report["settings_source"], "/etc/kavru-pos/shop.conf");
  EXPECT_EQ(report["return_to"], "https://pos.example/");
  EXPECT_EQ(report["stay_ms"], 60000);
  DiagnosticsFacts unnamed = counter();
  unnamed.till.clear();
  EXPECT_EQ(diagnostics_report(unnamed)["till"], nullptr);
}

TEST(DiagnosticsReport, EachPrinterWithItsStateOrWhyItHasNone) {
  const json printers = diagnostics_report(counter())["printers"];
  ASSERT_EQ(printers.size(), 3u);
  EXPECT_EQ(
      printers[0],
      (json{{"name", "receipt"},
            {"language", "escpos"},
            {"address", "socket://192.168.1.50:9100"},
            {"width_mm", 80},
            {"asked", true},
            {"status",
             {{"online", "offline"}, {"paper", "out"}, {"cover", "closed"}, {"drawer", "unknown"}}},
            {"status_error", nullptr}}));
  EXPECT_EQ(printers[1]["address"], "kitchen-queue");
  EXPECT_EQ(printers[1]["language"], "driver");
  EXPECT_EQ(printers[1]["asked"], true);
  EXPECT_EQ(printers[1]["status"], nullptr);
  EXPECT_EQ(printers[1]["status_error"], "the print server cannot be reached");
  // A label printer is never asked: it would print the query.
  EXPECT_EQ(printers[2]["language"], "zpl");
  EXPECT_EQ(printers[2]["address"], "/dev/usb/lp1");
  EXPECT_EQ(printers[2]["asked"], false);
  EXPECT_EQ(printers[2]["status"], nullptr);
  EXPECT_EQ(printers[2]["status_error"], nullptr);
}

TEST(DiagnosticsReport, EachDeviceWithItsSettingsAndState) {
  const json devices = diagnostics_report(counter())["devices"];
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(devices[0], (json{{"name", "scale"},
                              {"kind", "scale"},
                              {"address", "/dev/ttyUSB0"},
                              {"settings",
                               {{"speed", "9600"},
                                {"data-bits", "7"},
                                {"parity", "even"},
                                {"stop-bits", "1"},
                                {"protocol", "toledo-8217"},
                                {"unit", "kg"}}},
                              {"present", true},
                              {"answering", true},
                              {"last_error", nullptr}}));
  EXPECT_EQ(devices[1]["present"], false);
  EXPECT_EQ(devices[1]["answering"], nullptr);
  EXPECT_EQ(devices[1]["last_error"], "the device is not there");
  // A network device has no serial line to show.
  EXPECT_EQ(devices[2]["address"], "tcp://192.168.1.20:8000");
  EXPECT_EQ(devices[2]["settings"], json::object());
}

TEST(DiagnosticsReport, TheRunsLastFailuresTheNewestFirst) {
  const json errors = diagnostics_report(counter())["errors"];
  EXPECT_EQ(errors, (json{{{"event", "print-failed"},
                           {"message", "A receipt (raw) was not printed"},
                           {"unix_ms", 1767600000000}},
                          {{"event", "device-gone"},
                           {"message", "The device scanner went away"},
                           {"unix_ms", 1767599990000}}}));
  EXPECT_EQ(diagnostics_report({})["errors"], json::array());
}

// Whatever an address holds, the report shows it without a password, user
// name or query: a device's path is the settings' own text.
TEST(DiagnosticsReport, AddressesWithoutTheirSecrets) {
  DiagnosticsFacts facts;
  facts.devices = {{line("terminal", "tcp://user:secret@192.168.1.20:8000?token=s3cr3t"),
                    "device",
                    {},
                    true,
                    std::nullopt,
                    ""}};
  const std::string text = diagnostics_report(facts).dump();
  EXPECT_EQ(diagnostics_report(facts)["devices"][0]["address"], "tcp://192.168.1.20:8000");
  for (const char* secret : {"secret", "s3cr3t", "user", "token"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }
}

TEST(AddressText, AsTheSettingsWriteEachKind) {
  for (const char* address :
       {"socket://192.168.1.50:9100", "socket://[fe80::1]:9100", "receipts", "/dev/usb/lp0"}) {
    EXPECT_EQ(address_text(*printing::parse_printer_address(address)), address);
  }
}

}  // namespace
}  // namespace kavru
