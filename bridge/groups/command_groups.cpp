/*
 * Keeps command groups in the order they were added and passes an invocation to the one with the
 * wanted name. A single mutex guards the list, and each registry method holds it while it calls
 * into the groups. A group must therefore not call the registry from handle() or initialise(): the
 * same thread would lock a non-recursive mutex twice.
 */
#include "bridge/groups/command_groups.h"

namespace kavru {

namespace {

class GroupWithoutCommands final : public CommandGroup {
 public:
  // The script is copied into script_, so the caller's text need not outlive the group.
  GroupWithoutCommands(std::string name, std::string_view script)
      : name_(std::move(name)), script_(script) {}
  std::string_view name() const override { return name_; }
  std::string_view page_script() const override { return script_; }
  Handled handle(Invocation&, ReplySink&) override { return Handled::not_a_command; }

 private:
  std::string name_;
  std::string script_;
};

}  // namespace

std::unique_ptr<CommandGroup> make_group_without_commands(std::string name,
                                                          std::string_view page_script) {
  return std::make_unique<GroupWithoutCommands>(std::move(name), page_script);
}

Result<void> CommandGroupRegistry::add(std::unique_ptr<CommandGroup> group) {
  std::lock_guard lock(mutex_);
  for (const auto& existing : groups_) {
    // On a duplicate name the group already registered stays, and the new one is destroyed with
    // the parameter.
    if (existing->name() == group->name()) {
      return Error{"plugin " + std::string(group->name()) + " is already registered"};
    }
  }
  groups_.push_back(std::move(group));
  return {};
}

CommandGroupRegistry::Outcome CommandGroupRegistry::dispatch(std::string_view group_name,
                                                             Invocation& invocation,
                                                             ReplySink& reply) {
  std::lock_guard lock(mutex_);
  for (const auto& group : groups_) {
    if (group->name() != group_name) continue;
    // add() keeps names unique, so the first match is final: a group that does not know the
    // command gives no_command, and no other group is asked.
    return group->handle(invocation, reply) == CommandGroup::Handled::yes ? Outcome::handled
                                                                          : Outcome::no_command;
  }
  return Outcome::no_group;
}

Result<void> CommandGroupRegistry::initialise_all(
    const std::map<std::string, nlohmann::json>& settings) {
  std::lock_guard lock(mutex_);
  for (const auto& group : groups_) {
    auto found = settings.find(std::string(group->name()));
    // A group without an entry in the settings gets a null pointer, not a JSON null. Otherwise the
    // pointer refers into the caller's map.
    auto initialised = group->initialise(found == settings.end() ? nullptr : &found->second);
    // Groups before the failing one stay initialised; those after it are not reached.
    if (!initialised) return initialised;
  }
  return {};
}

std::vector<std::string> CommandGroupRegistry::page_scripts() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& group : groups_) {
    // Copies each script into a string, so the result stays valid after the lock is released.
    // Groups without a script add no entry.
    if (!group->page_script().empty()) out.emplace_back(group->page_script());
  }
  return out;
}

std::vector<std::string> CommandGroupRegistry::names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& group : groups_) out.emplace_back(group->name());
  return out;
}

}  // namespace kavru
