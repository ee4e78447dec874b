/*
 * Ties a resend to the first invocation through a shared relay, filed under the label, command and
 * both ids. The relay holds either the sinks waiting for an outcome or the outcome itself. One
 * mutex guards all of this, and sinks are called only after it is released.
 */
#include "bridge/resend_guard.h"

#include <algorithm>
#include <utility>

namespace kavru {

namespace {

std::tuple<std::string, std::string, std::uint32_t, std::uint32_t> key_of(
    std::string_view label, const BridgeRequest& request) {
  return {std::string(label), request.command, request.callback_id, request.error_id};
}

}  // namespace

ReplySink ResendGuard::taken(std::string_view label, const BridgeRequest& request,
                             ReplySink reply) {
  auto relay = std::make_shared<Relay>();
  {
    std::lock_guard lock(mutex_);
    Key key = key_of(label, request);
    // A key already on file keeps its first relay and is not queued twice, so order_ and relays_
    // hold the same keys.
    if (relays_.emplace(key, relay).second) order_.push_back(key);
    // The limit is shared by all web views: the 65th key evicts the oldest.
    while (order_.size() > kRemembered) {
      relays_.erase(order_.front());
      order_.pop_front();
    }
  }
  return [this, relay, reply = std::move(reply)](BridgeReply outcome) {
    std::vector<ReplySink> waiting;
    {
      std::lock_guard lock(mutex_);
      // Storing the outcome and taking the waiting sinks under one lock means that a resend either
      // is in the list or finds the outcome.
      relay->outcome = outcome;
      waiting = std::exchange(relay->waiting, {});
    }
    for (auto& joined : waiting) joined(outcome);
    reply(std::move(outcome));
  };
}

bool ResendGuard::joined(std::string_view label, const BridgeRequest& request, ReplySink& reply) {
  std::optional<BridgeReply> outcome;
  {
    std::lock_guard lock(mutex_);
    auto found = relays_.find(key_of(label, request));
    if (found == relays_.end()) return false;
    if (!found->second->outcome) {
      found->second->waiting.push_back(std::move(reply));
      return true;
    }
    outcome = found->second->outcome;
  }
  reply(std::move(*outcome));
  return true;
}

void ResendGuard::document_started(std::string_view label) {
  std::lock_guard lock(mutex_);
  std::erase_if(order_, [&](const Key& key) { return std::get<0>(key) == label; });
  std::erase_if(relays_, [&](const auto& entry) { return std::get<0>(entry.first) == label; });
}

}  // namespace kavru
