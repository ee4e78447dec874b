#pragma once
// Built-in command groups and the registry that dispatches to them.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge_request.h"
#include "common/result.h"
#include "config/capability_table.h"

namespace kavru {

// Receives the one reply of an invocation. Dropping it unanswered leaves the
// request without a reply.
using ReplySink = std::function<void(BridgeReply)>;

// An admitted invocation as a command group sees it.
struct Invocation {
  BridgeRequest request;
  std::string command_name;  // the part after "|"
  std::vector<CommandGrant> grants;
  std::string webview_label;
  std::string window_label;
};

class CommandGroup {
 public:
  virtual ~CommandGroup() = default;
  virtual std::string_view name() const = 0;
  // The script this group adds to every page (empty for none).
  virtual std::string_view page_script() const { return {}; }
  // The error that ends the shell build, if any.
  virtual Result<void> initialise(const nlohmann::json* /*settings*/) { return {}; }
  enum class Handled { yes, not_a_command };
  // Replies through `reply` now, or moves it away to reply later.
  virtual Handled handle(Invocation& invocation, ReplySink& reply) = 0;
};

// A group that carries out no command of its own here (it may still add a
// page script). The path, app, resources, image and menu groups are such.
// They exist so that their commands have a group, as the capability table's
// permission data names them: the shipped table grants none, so admission
// refuses each with "Command ... not allowed by ACL" before any group is
// asked; a table that does grant one (a test program's) gets "Command ...
// not found" from the group, never "plugin ... not found".
std::unique_ptr<CommandGroup> make_group_without_commands(std::string name,
                                                          std::string_view page_script = {});

class CommandGroupRegistry {
 public:
  // The error when a group of that name is already registered.
  Result<void> add(std::unique_ptr<CommandGroup> group);

  enum class Outcome { handled, no_group, no_command };
  // Finds the group by name in registration order and lets it handle the
  // invocation, holding the registry lock meanwhile.
  Outcome dispatch(std::string_view group_name, Invocation& invocation, ReplySink& reply);

  // Initialises every group in registration order; the first error.
  Result<void> initialise_all(const std::map<std::string, nlohmann::json>& settings);

  std::vector<std::string> page_scripts() const;
  std::vector<std::string> names() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<CommandGroup>> groups_;
};

}  // namespace kavru
