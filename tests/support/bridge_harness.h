#pragma once
// The bridge as both transports reach it, without a window: the compiled-in
// capability table plus grants for the event and receipt commands (so that
// page-supplied payloads reach a command group), fresh command groups per input, and
// admission collecting its replies and diagnostic lines.
#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/admission/admission.h"
#include "bridge/groups/channel_group.h"
#include "bridge/groups/event_group.h"
#include "tests/support/in_memory_host.h"

namespace kavru::fuzz {

inline constexpr std::string_view kInvokeKey = "fuzz-invoke-key-5f0c2a9e";
inline constexpr std::string_view kWindowLabel = "main";

// How deep the JSON that pages send may nest: the 256 levels pages are
// promised, written out rather than read from kJsonNestingLimit, so that the
// seeds one level past it fail the replay when the limit is moved.
inline constexpr std::size_t kPromisedJsonDepth = 256;

// How many arrays and objects deep `value` nests (a scalar is 0), counted
// without recursion, since what is measured may be deeper than it should.
std::size_t nesting_depth(const nlohmann::json& value);

class BridgeHarness {
 public:
  BridgeHarness();
  BridgeHarness(const BridgeHarness&) = delete;
  BridgeHarness& operator=(const BridgeHarness&) = delete;

  // Admits `request` and checks what admission may say; the replies it gave.
  std::vector<BridgeReply> admit(BridgeRequest request);

  std::size_t scripts_run() const { return scripts_run_; }

 private:
  void run_page_script(std::string_view webview_label, std::string script);

  CustomSchemeRegistry schemes_;
  OriginPolicy origins_;
  GuardedCapabilityTable capabilities_;
  CommandGroupRegistry groups_;
  std::vector<std::string> diagnostics_;
  AdmissionEnv env_;
  WindowState window_;
  // Takes what the receipt group would send; nothing is ever settled.
  test_support::InMemoryHost printer_host_;
  std::size_t scripts_run_ = 0;
};

}  // namespace kavru::fuzz
