// The device groups through the bridge and an in-memory device port, in a
// grocery's build whose shop settings name its scale, pole display, serial
// scanner and a payment terminal: each command reaches the device the
// settings name, answers what it said, and is granted to the POS origin's
// pages in the main web view only.
#include "bridge/groups/device_groups.h"

#include <gtest/gtest.h>

#include "common/journal.h"
#include "devices/pole_display.h"
#include "tests/support/bridge_till.h"

namespace kavru {
namespace {

using nlohmann::json;

// The scanner and the terminal are the two devices the till watches; the scale and the pole
// display are reached only when a command asks for them.
constexpr const char* kGrocery =
    "[scale]\npath=/dev/serial/by-id/usb-scale\nprotocol=toledo-8217\n"
    "speed=9600\ndata-bits=7\nparity=even\nstop-bits=1\n\n"
    "[pole-display]\npath=/dev/ttyUSB1\ncommands=escpos\ncolumns=20\n\n"
    "[scanner]\npath=/dev/ttyACM0\n\n"
    "[device terminal]\npath=tcp://192.168.1.20:8000\n";

// Both build the text that a reply is compared with, one from an error's message and one from a
// value.
std::string refused(const std::string& text) { return test_support::till_refused(text); }
std::string answered(const json& value) { return test_support::till_answered(value); }

// A grocery's till, or one whose shop settings are `shop_settings`.
struct Grocery : test_support::BridgeTill {
  explicit Grocery(std::string shop_settings = kGrocery)
      : BridgeTill([&] {
          // The base class needs the finished config, so a lambda called on the spot puts it
          // together. It moves `shop_settings` out, so the parameter must not be read after that.
          AppConfig config = make_app_config("https://pos.example/");
          config.receipt_printer = {};
          config.shop_settings = std::move(shop_settings);
          return config;
        }()) {}
};

TEST(DeviceGroups, TheScalesWeightAsItSentIt) {
  // The frames are written as two literals where a digit follows \x02, because a hex escape takes
  // in every hex digit after it.
  struct Case {
    const char* frame;
    std::string reply;
  } cases[] = {
      {"\x02"
       "01.234\r",
       answered({{"weight", "01.234"}, {"unit", "kg"}, {"stable", true}, {"status", "ok"}})},
      {"\x02"
       "01.234N\r",
       answered({{"weight", "01.234"}, {"unit", "kg"}, {"stable", true}, {"status", "net"}})},
      {"\x02?B\r", refused("the scale is over its capacity")},
      {"\x02?D\r", refused("the scale is below zero")},
      {"\x02?A\r", refused("the scale is still settling")},
      {"", refused("the device did not answer within 1000 ms")},
  };
  for (const auto& c : cases) {
    // A new till for each case keeps its ask at index 0.
    Grocery till;
    // The empty return means no reply yet: the command waits for the scale, and the reply is read
    // with replied() once the ask is settled.
    EXPECT_EQ(till.send("plugin:scale|read", json::object()), "");
    ASSERT_EQ(till.devices.asks.size(), 1u);
    EXPECT_EQ(till.devices.asks[0].path, "/dev/serial/by-id/usb-scale");
    EXPECT_EQ(till.devices.asks[0].request, "W");
    // One byte at a time, as a scale at 9600 baud sends them.
    till.devices.answer_oldest(c.frame, 1);
    // The empty frame gives answer_oldest() no piece to hand over, so it goes straight to the
    // time-out error, whose 1000 ms is the wait the command passed with its ask.
    EXPECT_EQ(till.replied(), c.reply) << c.frame;
  }
}

TEST(DeviceGroups, ThePoleDisplayShowsTwoLinesAfreshAndClears) {
  Grocery till;
  // The display has two lines, so the third text, "x", is dropped rather than refused, as the
  // expected bytes below show.
  EXPECT_EQ(till.send("plugin:pole_display|show", {{"lines", {"Jami: 12 000", "Rahmat!", "x"}}}),
            "");
  ASSERT_EQ(till.devices.writes.size(), 1u);
  EXPECT_EQ(till.devices.writes[0].path, "/dev/ttyUSB1");
  // The expected bytes come from show_bytes() itself, so this checks which commands, code page,
  // width and lines are chosen, not how they are encoded. The settings name no code page, and
  // cp866 is what is used then.
  EXPECT_EQ(till.devices.writes[0].bytes,
            devices::show_bytes(devices::PoleCommands::escpos, devices::CodePage::cp866, 20,
                                {"Jami: 12 000", "Rahmat!"}));
  till.devices.writes[0].done({});
  EXPECT_EQ(till.replied(), answered(nullptr));
  EXPECT_EQ(till.send("plugin:pole_display|clear", json::object()), "");
  // Settled writes stay in the vector, so the clear is the second entry.
  EXPECT_EQ(till.devices.writes[1].bytes, devices::clear_bytes(devices::PoleCommands::escpos));
  // The port's error reaches the page word for word.
  till.devices.writes[1].done(Error{"the device /dev/ttyUSB1 is not there"});
  EXPECT_EQ(till.replied(), refused("the device /dev/ttyUSB1 is not there"));
  // Wrong arguments are refused in the return value of send() itself, since no device is involved.
  EXPECT_EQ(till.send("plugin:pole_display|show", {{"lines", "Jami"}}),
            refused("invalid args for command show: lines must be a list of texts"));
}

TEST(DeviceGroups, BytesGoToTheNamedDeviceOnly) {
  Grocery till;
  // The extra "path" has no effect: the bytes go to the path that the settings give for
  // "terminal".
  EXPECT_EQ(till.send("plugin:device|write",
                      {{"device", "terminal"}, {"bytes", {2, 0x41, 3}}, {"path", "/dev/sda"}}),
            "");
  ASSERT_EQ(till.devices.writes.size(), 1u);
  EXPECT_EQ(till.devices.writes[0].path, "tcp://192.168.1.20:8000");
  // Split after \x02 because "\x02A" would be read as the single byte 0x2A.
  EXPECT_EQ(till.devices.writes[0].bytes, std::string("\x02"
                                                      "A\x03"));
  EXPECT_EQ(till.send("plugin:device|write", {{"device", "/dev/sda"}, {"bytes", {1}}}),
            refused("no device is named /dev/sda"));
  // The scale is in the settings, but under its own section and not as a [device ...], so its name
  // is not accepted here.
  EXPECT_EQ(till.send("plugin:device|write", {{"device", "scale"}, {"bytes", {1}}}),
            refused("no device is named scale"));
  EXPECT_EQ(till.send("plugin:device|write", {{"bytes", {1}}}),
            refused("invalid args for command write: device is the name of one of the shop's "
                    "devices"));
  // Still the one write from the start, so none of the refused commands reached the port.
  EXPECT_EQ(till.devices.writes.size(), 1u);
}

TEST(DeviceGroups, ScansAndDeviceBytesAreEventsAndComingAndGoingIsJournaled) {
  std::vector<journal::Entry> entries;
  // Set before the till is built, so the count of two entries below also shows that starting it
  // journals nothing.
  journal::set_sink([&](const journal::Entry& entry) { entries.push_back(entry); });
  Grocery till;
  ASSERT_EQ(till.devices.watches.size(), 2u);
  EXPECT_EQ(till.devices.watches[0].path, "/dev/ttyACM0");
  EXPECT_EQ(till.devices.watches[1].path, "tcp://192.168.1.20:8000");
  // No page listens yet: nothing is run.
  till.devices.watches[0].received("4780000000007\r47800");
  EXPECT_TRUE(till.host.scripts.empty());
  till.devices.watches[0].presence(devices::Presence::gone, "the device is not there");
  const json scanner_gone = {{"name", "scanner"},
                             {"kind", "scanner"},
                             {"present", false},
                             {"answering", nullptr},
                             {"last_error", "the device is not there"}};
  const std::string listed = till.send("plugin:device|list", json::object());
  // The object is searched for as text. That works because json keeps its keys sorted, so dump()
  // gives the same text whatever order they are written in above.
  EXPECT_NE(listed.find(scanner_gone.dump()), std::string::npos) << listed;
  till.devices.watches[0].presence(devices::Presence::present, "");
  journal::set_sink({});
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].event, journal::Event::device_gone);
  EXPECT_EQ(entries[1].event, journal::Event::device_back);
  for (const auto& entry : entries) {
    EXPECT_EQ(entry.fields.at(0).name, "KAVRU_DEVICE");
    EXPECT_EQ(entry.fields.at(0).value, "scanner");
  }
}

TEST(DeviceGroups, GrantedToThePosPagesOfTheMainViewOnly) {
  for (const char* command :
       {"plugin:scale|read", "plugin:pole_display|show", "plugin:pole_display|clear",
        "plugin:device|write", "plugin:device|list", "plugin:event|listen"}) {
    // Each pair breaks one condition only: a foreign page in the right web view, then the right
    // page in another web view.
    for (auto [page, label] : {std::pair{"https://evil.example/", "main"},
                               std::pair{test_support::kTillPosPage, "other"}}) {
      Grocery till;
      // The arguments are empty, which a write would refuse with a message of its own; getting the
      // ACL's refusal shows that the grant is checked first.
      EXPECT_EQ(till.send(command, json::object(), page, label),
                refused("Command " + std::string(command) + " not allowed by ACL"))
          << command << " " << page << " " << label;
    }
  }
  // A build without devices has none of them.
  Grocery plain("");
  // The same call is accepted in the first test, so it is the empty settings that take the grant
  // away.
  EXPECT_EQ(plain.send("plugin:scale|read", json::object()),
            refused("Command plugin:scale|read not allowed by ACL"));
  EXPECT_TRUE(plain.devices.watches.empty());
}

}  // namespace
}  // namespace kavru
