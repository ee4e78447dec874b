/*
 * Answers the diagnostics page with a single report on the till, its printers, its devices and
 * recent errors. The handler first checks which page the asking web view shows, then fills in the
 * facts at hand and asks the printers for their state. Those answers arrive through callbacks that
 * share one Gathering object, and the last of them builds the report and sends the reply. The
 * grant made here covers the whole local origin, so the page check in the handler is what narrows
 * it to one page.
 */
#include "bridge/groups/diagnostics_group.h"

#include <utility>

#include "bridge/groups/diagnostics_report.h"
#include "bridge/refusal.h"
#include "config/diagnostics_setting.h"
#include "url/origin.h"

namespace kavru {

namespace {

// The main window's web view, the only one the page is shown in.
constexpr std::string_view kMainLabel = "main";

// One report on its way: the printers' answers as they come, replied once
// the last is in.
struct Gathering {
  DiagnosticsFacts facts;
  // Printers asked that have not answered yet; it must be set before the first of them is asked.
  std::size_t waiting = 0;
  ReplySink reply;

  void answered() {
    // With three printers asked, the count goes 3, 2, 1 and the first two answers return here; the
    // third brings it to 0 and replies. A count that starts at 0, when no printer is asked, skips
    // the decrement and replies at once.
    if (waiting > 0 && --waiting > 0) return;
    reply(BridgeReply::ok_json(diagnostics_report(facts).dump()));
  }
};

// This and the two functions below name one value and give the other word to everything else, so a
// new enumerator would silently get that other word until it has a case here.
std::string_view pole_commands_word(devices::PoleCommands commands) {
  return commands == devices::PoleCommands::cd5220 ? "cd5220" : "escpos";
}

std::string_view code_page_word(devices::CodePage page) {
  return page == devices::CodePage::pc437 ? "pc437" : "cp866";
}

std::string_view protocol_word(devices::ScaleProtocol protocol) {
  return protocol == devices::ScaleProtocol::mt_sics ? "mt-sics" : "toledo-8217";
}

// The devices the settings name, in the settings file's order of kinds, with
// the state the devices keep of each.
std::vector<DeviceFacts> device_facts(const shop::ShopSettings& settings,
                                      const ShopDevices* devices) {
  std::vector<DeviceFacts> out;
  if (settings.scale) {
    out.push_back({settings.scale->line,
                   "scale",
                   {{"protocol", std::string(protocol_word(settings.scale->protocol))},
                    {"unit", settings.scale->unit}}});
  }
  if (settings.pole_display) {
    const auto& pole = *settings.pole_display;
    out.push_back({pole.line,
                   "pole-display",
                   {{"commands", std::string(pole_commands_word(pole.commands))},
                    {"columns", std::to_string(pole.columns)},
                    {"code-page", std::string(code_page_word(pole.code_page))}}});
  }
  if (settings.scanner) out.push_back({*settings.scanner, "scanner", {}});
  for (const auto& line : settings.devices) out.push_back({line, "device", {}});
  // Without the devices object the facts keep their defaults: present, answering unknown and no
  // last error.
  if (!devices) return out;
  const nlohmann::json states = devices->list();
  for (DeviceFacts& facts : out) {
    for (const auto& state : states) {
      // States are joined to settings by device name; a device with no matching state also keeps
      // its defaults.
      if (state.value("name", "") != facts.line.name) continue;
      facts.present = state.value("present", true);
      // A missing or non-boolean value leaves `answering` empty, which the report shows as null
      // rather than false.
      if (auto answering = state.find("answering");
          answering != state.end() && answering->is_boolean()) {
        facts.answering = answering->get<bool>();
      }
      if (auto error = state.find("last_error"); error != state.end() && error->is_string()) {
        facts.last_error = error->get<std::string>();
      }
    }
  }
  return out;
}

class DiagnosticsGroup final : public CommandGroup {
 public:
  explicit DiagnosticsGroup(DiagnosticsSources sources) : sources_(std::move(sources)) {}
  std::string_view name() const override { return "diagnostics"; }

  Handled handle(Invocation& invocation, ReplySink& reply) override {
    if (invocation.command_name != "report") return Handled::not_a_command;
    // The local origin's other pages (the offline page, the crash page)
    // share its grant: only the page itself is answered.
    if (!is_diagnostics_page(sources_.host.document_address(invocation.webview_label))) {
      reply(refuse(Refusal::not_allowed_by_acl, kDiagnosticsReportCommand));
      return Handled::yes;
    }
    report(std::move(reply));
    return Handled::yes;
  }

 private:
  void report(ReplySink reply) {
    const AppConfig& config = *sources_.config;
    // Each printer callback holds a share of this object, so it outlives this function and goes
    // once the last callback is released.
    auto gathering = std::make_shared<Gathering>();
    DiagnosticsFacts& facts = gathering->facts;
    facts.till = sources_.settings.till;
    facts.version = config.identity.version;
    facts.settings_source = config.shop_settings_source;
    facts.devices = device_facts(sources_.settings, sources_.devices.get());
    if (sources_.errors) facts.errors = sources_.errors->newest_first();
    facts.return_to = config.pos_url;
    facts.stay = config.diagnostics_stay;
    gathering->reply = std::move(reply);
    // All printers are listed before any is asked: the callbacks find their entry by index, and
    // the list must not change under them.
    for (const auto& printer : sources_.settings.printers) {
      facts.printers.push_back({printer, std::nullopt});
    }
    // A label printer would print the status query as text: it is never
    // asked, here as everywhere.
    std::vector<std::size_t> asked;
    for (std::size_t i = 0; i < facts.printers.size(); ++i) {
      if (facts.printers[i].printer.language != printing::PrinterLanguage::zpl) asked.push_back(i);
    }
    // The full count is set before the loop, because a printer may answer within its status()
    // call. Counting up inside the loop could let the first answer reach 0 and send a report
    // without the others.
    gathering->waiting = asked.size();
    if (asked.empty()) return gathering->answered();
    for (std::size_t i : asked) {
      sources_.printers.status(facts.printers[i].printer,
                               [gathering, i](Result<printing::PrinterStatus> status) {
                                 gathering->facts.printers[i].status = std::move(status);
                                 gathering->answered();
                               });
    }
  }

  // The printer port and the window host are held by reference, so both must outlive this group.
  DiagnosticsSources sources_;
};

}  // namespace

std::unique_ptr<CommandGroup> make_diagnostics_group(DiagnosticsSources sources) {
  return std::make_unique<DiagnosticsGroup>(std::move(sources));
}

Result<void> add_diagnostics_grants(CapabilityTable& table, const AppConfig& config) {
  // A build without the page leaves the table untouched, so the command has no grant from here.
  if (diagnostics_of(config) == Diagnostics::absent) return {};
  CommandGrant grant;
  grant.window_patterns = {std::string(kMainLabel)};
  grant.webview_patterns = {std::string(kMainLabel)};
  grant.origin.kind = OriginRule::Kind::local;
  table.allowed[std::string(kDiagnosticsReportCommand)] = {grant};
  return {};
}

bool is_diagnostics_page(std::string_view address) {
  // Without a query or fragment the search finds nothing and substr keeps the whole address.
  address = address.substr(0, address.find_first_of("?#"));
  // The exact length together with prefix and suffix amounts to comparing with origin plus path,
  // without building that string. The length matters: an extra segment between the two would pass
  // both other tests.
  return address.size() == url::kLocalOrigin.size() + kDiagnosticsPagePath.size() &&
         address.starts_with(url::kLocalOrigin) && address.ends_with(kDiagnosticsPagePath);
}

}  // namespace kavru
