/*
 * Checks the JavaScript that the program puts together as text: each test builds a script and
 * searches it for fragments, and none of the scripts is run. Values reach a script through
 * template placeholders and appear there as JSON.parse('...') literals, so the tests look for that
 * exact text and for placeholders left over. The list tests feed one shared set of options to
 * build_page_scripts and then address the result by position, because the order of the scripts is
 * part of what is checked.
 */
#include "page_scripts/page_scripts.h"

#include <gtest/gtest.h>

#include <cctype>

#include "page_scripts/bridge_names.h"
#include "tests/support/source_files.h"

namespace kavru {
namespace {

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

std::string lower(std::string_view text) {
  std::string out(text);
  // std::tolower is undefined for negative values, and plain char may be signed, so each byte goes
  // through unsigned char first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Leaves the zoom and freeze switches at their defaults, which the list test relies on to get
// eight scripts and no freeze. Each call builds a new object, so a test may change its copy
// freely.
PageScriptOptions options() {
  PageScriptOptions out;
  out.transport_script = build_transport_script("k'ey\\0123456789abcd");
  out.window_label = "main";
  out.webview_label = "main";
  out.group_scripts = {path_group_script(), event_group_script(), window_group_script(),
                       webview_group_script()};
  return out;
}

TEST(PageScripts, TransportHasTheValuesFilledAsJsonParse) {
  std::string transport = build_transport_script("k'ey\\0123456789abcd");
  // The key is escaped twice. It holds one backslash, which JSON doubles to two, and the
  // single-quoted JavaScript literal doubles those again to four. The apostrophe needs no escape
  // in JSON and gains one backslash from the JavaScript step.
  EXPECT_TRUE(contains(transport, "JSON.parse('\"k\\'ey\\\\\\\\0123456789abcd\"')"));
  EXPECT_TRUE(contains(transport, "JSON.parse('\"linux\"')"));
  EXPECT_TRUE(contains(transport, "JSON.parse('\"plugin:__KAVRU_CHANNEL__|fetch\"')"));
  EXPECT_TRUE(contains(transport, "function processIpcMessage"));
  EXPECT_FALSE(contains(transport, "__TEMPLATE_"));
  EXPECT_FALSE(contains(transport, "__RAW_"));
  // Header names are case-insensitive; the transport writes its own in lower
  // case so that they replace the caller's rather than join them.
  for (auto header : {kInvokeKeyHeader, kCallbackHeader, kErrorHeader, kResponseStatusHeader}) {
    EXPECT_TRUE(contains(lower(transport), lower(header))) << header;
  }
  EXPECT_TRUE(contains(transport, kInvokeKeyField));
}

TEST(PageScripts, ListInOrderTopFrameOnly) {
  auto scripts = build_page_scripts(options());
  // An assertion that stops the test, since the lines below index up to scripts[7] and would read
  // past the end of a shorter list.
  ASSERT_EQ(scripts.size(), 8u);
  for (const auto& script : scripts) {
    EXPECT_TRUE(script.main_frame_only);
    EXPECT_FALSE(contains(script.source, "__TEMPLATE_"));
    EXPECT_FALSE(contains(script.source, "__RAW_"));
  }
  EXPECT_TRUE(contains(scripts[0].source, "'__KAVRU__'"));
  EXPECT_EQ(scripts[1].source, options().transport_script);
  EXPECT_TRUE(contains(scripts[2].source, "currentWindow: { label: \"main\" }"));
  EXPECT_TRUE(contains(scripts[2].source, "currentWebview: { label: \"main\" }"));
  // The combined start-up script: pattern, forwarder, core, event, in order;
  // no prototype freeze when the switch is off.
  const std::string& init = scripts[3].source;
  EXPECT_FALSE(contains(init, "Object.freeze(Object.prototype)"));
  auto pattern = init.find("__KAVRU_PATTERN__");
  auto forwarder = init.find("'ipc'");
  auto core = init.find("function invoke");
  auto event = init.find("__KAVRU_EMIT_EVENT__");
  // A missing marker gives npos, the largest value, so being less than the next position also
  // proves that a marker was found. The last one has nothing after it and needs its own check
  // against npos.
  EXPECT_LT(pattern, forwarder);
  EXPECT_LT(forwarder, core);
  EXPECT_LT(core, event);
  EXPECT_NE(event, std::string::npos);
  // rfind with start position 0 can only match at the beginning, so this tests a prefix.
  EXPECT_EQ(scripts[4].source.rfind("(function () { ", 0), 0u);
  EXPECT_TRUE(
      contains(scripts[4].source, "sep: JSON.parse('\"/\"'), delimiter: JSON.parse('\":\"')"));
  EXPECT_TRUE(contains(scripts[5].source, "__KAVRU_EVENT_PLUGIN_INTERNALS__"));
  EXPECT_TRUE(contains(scripts[6].source, "data-kavru-drag-region"));
  EXPECT_TRUE(contains(scripts[7].source, "plugin:webview|print"));
  EXPECT_TRUE(contains(scripts[7].source, " })();"));
}

TEST(PageScripts, ZoomKeysAndPrototypeFreezeOnlyWhenSwitchedOn) {
  auto on = options();
  on.zoom_hotkeys_enabled = true;
  on.freeze_prototype = true;
  auto scripts = build_page_scripts(on);
  // The zoom script comes last, as the ninth entry, so switching it on leaves the start-up script
  // at index 3. The freeze adds no entry of its own; it goes inside that script, ahead of the
  // pattern part.
  ASSERT_EQ(scripts.size(), 9u);
  EXPECT_TRUE(contains(scripts[3].source, "Object.freeze(Object.prototype)"));
  EXPECT_LT(scripts[3].source.find("Object.freeze(Object.prototype)"),
            scripts[3].source.find("__KAVRU_PATTERN__"));
  EXPECT_TRUE(contains(scripts[8].source, "plugin:webview|set_webview_zoom"));
  EXPECT_TRUE(contains(scripts[8].source, "JSON.parse('\"linux\"')"));
}

TEST(PageScripts, ShimAndEventScripts) {
  EXPECT_TRUE(contains(message_channel_shim_script(), "messageHandlers"));
  std::string registration =
      listener_registration_script("kavru://resize", 3, {{"kind", "Any"}}, 99);
  EXPECT_TRUE(contains(registration, "JSON.parse('\"kavru://resize\"')"));
  EXPECT_TRUE(contains(registration, "JSON.parse('99')"));
  EXPECT_TRUE(contains(registration, "configurable: true"));
  std::string delivery = event_delivery_script("e", {{"a", "it's"}}, {1, 2});
  // The payload is {"a":"it's"}. Its apostrophe would end the JavaScript literal early if it were
  // not escaped.
  EXPECT_TRUE(contains(delivery, "JSON.parse('{\"a\":\"it\\'s\"}')"));
  EXPECT_TRUE(contains(delivery, "JSON.parse('[1,2]')"));
}

TEST(PageScripts, WindowBehaviourScriptsAreTheirFilesAsTheyStand) {
  const struct {
    std::string_view script;
    const char* file;
  } cases[] = {
      {side_button_event_script(), "page_scripts/js/side_button_event.js"},
      {file_input_hint_script(), "page_scripts/js/file_input_hint.js"},
  };
  for (const auto& c : cases) {
    // Without this check an empty script would match an empty file and the comparison below would
    // pass.
    EXPECT_FALSE(c.script.empty()) << c.file;
    EXPECT_EQ(c.script, test::read_source_file(c.file)) << c.file;
  }
  // The script spells out the handler's name itself, so this ties it to the C++ constant: renaming
  // one without the other fails here.
  EXPECT_TRUE(contains(std::string(file_input_hint_script()),
                       "messageHandlers." + std::string(kFileInputHandler) + ".postMessage"));
}

TEST(PageScripts, FillTemplateReplacesEveryOccurrence) {
  EXPECT_EQ(fill_template("a X b X", {{"X", "yy"}}), "a yy b yy");
}

}  // namespace
}  // namespace kavru
