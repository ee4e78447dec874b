#pragma once
// The event command group: page listeners for named events, and the delivery
// of events to them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/groups/command_groups.h"

namespace kavru {

// Runs a script in the main frame of the web view with that label.
using PageScriptRunner = std::function<void(std::string_view webview_label, std::string script)>;

class EventListeners {
 public:
  struct Listener {
    std::uint32_t id = 0;
    std::string event;
    nlohmann::json target;
    std::string webview_label;
  };

  std::uint32_t add(std::string event, nlohmann::json target, std::string webview_label);
  bool remove(std::string_view event, std::uint32_t id);
  // Removes every listener of the web view `webview_label`; returns how many.
  std::size_t remove_webview(std::string_view webview_label);

  // Listeners of `event` that an emission to `target` reaches (every
  // listener when `target` is absent or of kind "Any").
  std::vector<Listener> reached(std::string_view event, const nlohmann::json* target) const;

 private:
  mutable std::mutex mutex_;
  std::uint32_t next_id_ = 1;
  std::vector<Listener> listeners_;
};

// Event names may hold letters, digits, "-", "/", ":" and "_".
bool is_valid_event_name(std::string_view event);

// Runs the delivery script in every web view with a listener reached.
void deliver_event(const EventListeners& listeners, const PageScriptRunner& run,
                   std::string_view event, const nlohmann::json& payload,
                   const nlohmann::json* target);

std::unique_ptr<CommandGroup> make_event_group(std::shared_ptr<EventListeners> listeners,
                                               PageScriptRunner run);

}  // namespace kavru
