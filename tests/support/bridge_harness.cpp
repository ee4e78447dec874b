#include "tests/support/bridge_harness.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/groups/printer_group.h"
#include "bridge/groups/receipt_group.h"
#include "common/log_line.h"
#include "config/app_config.h"
#include "page_scripts/page_scripts.h"
#include "tests/fuzz/fuzz_input.h"
#include "url/pattern/pattern.h"

namespace kavru::fuzz {

namespace {

// Built once: compiling the table's patterns is not what is being fuzzed.
const CapabilityTable& fuzz_capability_table() {
  static const CapabilityTable table = [] {
    CapabilityTable built = build_capability_table();
    std::vector<CommandGrant> grants(2);
    grants[0].window_patterns = grants[1].window_patterns = {"m?in"};
    grants[0].webview_patterns = grants[1].webview_patterns = {"*"};
    grants[0].origin.kind = OriginRule::Kind::local;
    grants[1].origin.kind = OriginRule::Kind::remote;
    grants[1].origin.pattern_text = "https://pos.kavru.uz/*";
    grants[1].origin.pattern =
        url::compile_url_pattern(grants[1].origin.pattern_text).value_or(nullptr);
    for (const char* command :
         {"plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit",
          "plugin:event|emit_to", "plugin:receipt|print_raw", "plugin:receipt|open_drawer",
          "plugin:printer|print_raw", "plugin:printer|open_drawer", "plugin:printer|status",
          "plugin:printer|print_html", "plugin:printer|list"}) {
      built.allowed[command] = grants;
    }
    return built;
  }();
  return table;
}

// The policy keeps the pointer it is given, so the registry must outlive it.
OriginPolicy local_origin_policy(const CustomSchemeRegistry* schemes) {
  OriginPolicy policy;
  policy.local_scheme = "kavru";
  policy.local_host = "localhost";
  policy.base_url = *url::parse_absolute_url("kavru://localhost");
  policy.custom_schemes = schemes;
  return policy;
}

// `line` without the received key as a wrong-key report shows it: quoted and
// escaped, perhaps cut short. That is text the page sent, so it may hold the
// expected key (the page may send the key inside a longer one, or bytes whose
// escapes spell it, as "f\x7fuzz-..." does); the rest of the line never may.
std::string without_received_key(std::string_view line, std::string_view received) {
  const std::string escaped = escape_for_log_line(received);
  for (std::size_t open = line.find('"'); open != std::string_view::npos;
       open = line.find('"', open + 1)) {
    std::size_t close = open + 1;
    while (close < line.size() && line[close] != '"') close += line[close] == '\\' ? 2 : 1;
    if (close >= line.size()) break;
    if (escaped.starts_with(line.substr(open + 1, close - open - 1))) {
      return std::string(line.substr(0, open)) + std::string(line.substr(close + 1));
    }
  }
  return std::string(line);
}

}  // namespace

// Works through a stack of nodes, each paired with the number of containers around it. For [[1]]
// the outer array is popped with 0 and gives depth 1, the inner one with 1 and gives 2, and the
// scalar is skipped, so the result is 2. An empty array still counts as 1.
std::size_t nesting_depth(const nlohmann::json& value) {
  std::size_t deepest = 0;
  std::vector<std::pair<const nlohmann::json*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    const auto [node, above] = pending.back();
    pending.pop_back();
    if (!node->is_structured()) continue;
    deepest = std::max(deepest, above + 1);
    for (const auto& child : *node) pending.emplace_back(&child, above + 1);
  }
  return deepest;
}

BridgeHarness::BridgeHarness()
    : origins_(local_origin_policy(&schemes_)),
      capabilities_{{}, fuzz_capability_table()},
      env_{std::string(kInvokeKey), origins_, capabilities_, groups_,
           [this](const std::string& line) { diagnostics_.push_back(line); }} {
  window_.label = std::string(kWindowLabel);
  // The groups in the order ShellBridge registers them. This table grants
  // none of the window and web view groups' commands, so stand-ins without
  // commands take their places and no window host is needed.
  std::vector<std::unique_ptr<CommandGroup>> in_order;
  in_order.push_back(make_group_without_commands("path", path_group_script()));
  in_order.push_back(make_event_group(std::make_shared<EventListeners>(),
                                      [this](std::string_view label, std::string script) {
                                        run_page_script(label, std::move(script));
                                      }));
  for (const char* name : {"window", "webview", "app", "resources", "image", "menu"}) {
    in_order.push_back(make_group_without_commands(name));
  }
  in_order.push_back(make_channel_group(std::make_shared<ChannelStore>()));
  // A build with printers also has the printer and receipt groups, whose
  // arguments come from the page.
  printing::PrinterTarget receipt;
  receipt.name = std::string(kReceiptPrinter);
  receipt.address = {printing::PrinterAddress::Kind::cups_queue, "receipts", "", 0};
  printing::PrinterTarget label = receipt;
  label.name = "label";
  label.language = printing::PrinterLanguage::zpl;
  label.address.queue = "labels";
  auto printers = std::make_shared<ShopPrinters>(
      printer_host_, std::vector<printing::PrinterTarget>{receipt, label});
  in_order.push_back(make_printer_group(printers));
  in_order.push_back(make_receipt_group(printers));
  for (auto& group : in_order) require(groups_.add(std::move(group)).ok(), "each group registers");
  require(groups_.initialise_all(app_config().command_group_settings).ok(),
          "the groups initialise");
}

void BridgeHarness::run_page_script(std::string_view webview_label, std::string script) {
  require(webview_label == kWindowLabel, "scripts go to the one web view");
  require(!script.empty(), "a delivered script is not empty");
  ++scripts_run_;
}

std::vector<BridgeReply> BridgeHarness::admit(BridgeRequest request) {
  const bool right_key = request.invoke_key == kInvokeKey;
  const std::string received_key = request.invoke_key;
  std::vector<BridgeReply> replies;
  diagnostics_.clear();
  admit_invocation(env_, kWindowLabel, window_, std::move(request),
                   [&replies](BridgeReply reply) { replies.push_back(std::move(reply)); });
  require(replies.size() <= 1, "at most one reply");
  require(right_key || replies.empty(), "a wrong invoke key gets no reply");
  for (const std::string& line : diagnostics_) {
    // Only a wrong key is ever shown; the right one is never written at all.
    const std::string checked = right_key ? line : without_received_key(line, received_key);
    require(checked.find(kInvokeKey) == std::string::npos,
            "the invoke key is written out only inside the received key shown");
    for (char c : line) {
      const auto b = static_cast<unsigned char>(c);
      require(b >= 0x20 && b < 0x7f, "a diagnostic line is printable ASCII");
    }
  }
  return replies;
}

}  // namespace kavru::fuzz
