#pragma once
// The page's transport sends an invocation again over the message channel
// when its endpoint request fails, and a request fails also when the page
// merely began to leave after the endpoint had taken it
// (`window.print(); location = next`). Such a resend carries the same
// command and callback ids, drawn at random for each invocation: it joins
// the first one's outcome instead of running the command twice (a receipt
// printed twice, the drawer fired twice).
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "bridge/bridge_request.h"
#include "bridge/groups/command_groups.h"

namespace kavru {

class ResendGuard {
 public:
  // How many invocations of a document are remembered: far more than a page
  // has in flight as it leaves.
  static constexpr std::size_t kRemembered = 64;

  // Records an invocation the endpoint took from the web view `label`; the
  // sink returned replies through `reply` and to any resend that joins it.
  ReplySink taken(std::string_view label, const BridgeRequest& request, ReplySink reply);

  // Whether `request`, over the channel from `label`, resends one the
  // endpoint took: then `reply` gets that one's outcome, at once or when it
  // comes, and the command is not run again. The caller checks the invoke
  // key first.
  bool joined(std::string_view label, const BridgeRequest& request, ReplySink& reply);

  // A new document: its invocations are its own.
  void document_started(std::string_view label);

 private:
  struct Relay {
    std::optional<BridgeReply> outcome;
    std::vector<ReplySink> waiting;
  };
  using Key = std::tuple<std::string, std::string, std::uint32_t, std::uint32_t>;

  std::mutex mutex_;
  std::map<Key, std::shared_ptr<Relay>> relays_;
  std::deque<Key> order_;
};

}  // namespace kavru
