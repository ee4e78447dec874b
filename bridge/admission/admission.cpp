/*
 * Decides what happens to each bridge invocation. The page's address is classed as local or
 * remote, the invoke key is compared, and the grants for the command are looked up under the table
 * and window locks. A call that passes is dispatched to its command group; one that fails is
 * refused through the reply sink, except that a wrong key gets only a diagnostic line.
 */
#include "bridge/admission/admission.h"

#include <optional>

#include "bridge/bridge_text.h"
#include "bridge/refusal.h"
#include "common/constant_time.h"
#include "common/log_line.h"
#include "page_scripts/bridge_names.h"

namespace kavru {

namespace {

constexpr std::string_view kGroupPrefix = "plugin:";

struct SplitCommand {
  bool group_command = false;
  std::string group;
  std::string name;
};

// "plugin:event|listen" gives group event and name listen. Without a bar the name stays empty, and
// anything after a second bar is dropped: "plugin:a|b|c" gives a and b. Without the prefix
// group_command stays false.
SplitCommand split_command(std::string_view command) {
  if (command.substr(0, kGroupPrefix.size()) != kGroupPrefix) return {};
  std::string_view rest = command.substr(kGroupPrefix.size());
  auto bar = rest.find('|');
  if (bar == std::string_view::npos) return {true, std::string(rest), {}};
  std::string_view name = rest.substr(bar + 1);
  name = name.substr(0, name.find('|'));
  return {true, std::string(rest.substr(0, bar)), std::string(name)};
}

// The page chooses how long a received key is. This much of it tells what
// was sent (the real key is 20 characters) and keeps a page from writing
// megabytes to the log with every message.
constexpr std::size_t kShownKeyBytes = 64;

std::string shown_key(std::string_view key) {
  // Cut before escaping, so the limit counts received bytes and no escape sequence is split. A
  // 100-byte key shows 64 and then "and 36 bytes more".
  std::string shown = "\"" + escape_for_log_line(key.substr(0, kShownKeyBytes)) + "\"";
  if (key.size() > kShownKeyBytes) {
    shown += " and " + std::to_string(key.size() - kShownKeyBytes) + " bytes more";
  }
  return shown;
}

}  // namespace

void CustomSchemeRegistry::add(std::string scheme) {
  std::lock_guard lock(mutex_);
  schemes_.insert(std::move(scheme));
}

bool CustomSchemeRegistry::contains(std::string_view scheme) const {
  std::lock_guard lock(mutex_);
  return schemes_.find(scheme) != schemes_.end();
}

RequestOrigin::Kind classify_origin(const url::ParsedUrl& url, const OriginPolicy& policy) {
  if (url.address.scheme == policy.local_scheme && url.host == policy.local_host) {
    return RequestOrigin::Kind::local;
  }
  // Unlike the local scheme above, the base address must match in port as well.
  if (url.address.scheme == policy.base_url.address.scheme && url.host == policy.base_url.host &&
      url.address.port == policy.base_url.address.port) {
    return RequestOrigin::Kind::local;
  }
  if (policy.custom_schemes && policy.custom_schemes->contains(url.address.scheme)) {
    return RequestOrigin::Kind::local;
  }
  return RequestOrigin::Kind::remote;
}

void admit_invocation(AdmissionEnv& env, std::string_view webview_label, const WindowState& window,
                      BridgeRequest request, ReplySink reply) {
  auto origin_kind = classify_origin(request.url, env.origins);

  // Compared in constant time so that the duration does not tell how much of a guessed key was
  // right.
  if (!constant_time_equals(request.invoke_key, env.invoke_key)) {
    // The received key is shown escaped so the report stays one printable
    // line; the expected key is never written.
    env.write_diagnostic_line("Kavru: invoke key mismatch, received key " +
                              shown_key(request.invoke_key));
    return;
  }

  // Points into request, so it must not be used once request is moved into the invocation below.
  RequestOrigin origin{origin_kind,
                       origin_kind == RequestOrigin::Kind::remote ? &request.url.address : nullptr};

  std::optional<std::vector<CommandGrant>> grants;
  std::string window_label;
  bool own_manifest = false;
  {
    // Lock order is table first, then window; code that takes both the other way round could
    // deadlock. Label and grants are copied out, so refusal and dispatch run with neither lock
    // held.
    std::lock_guard table_lock(env.capabilities.mutex);
    {
      std::lock_guard window_lock(window.mutex);
      window_label = window.label;
      grants =
          find_grants(env.capabilities.table, request.command, window_label, webview_label, origin);
    }
    own_manifest = env.capabilities.table.own_manifest;
  }

  SplitCommand split = split_command(request.command);
  // A local page's command without the group prefix skips this refusal when own_manifest is false,
  // and is then answered as not found.
  bool table_applies =
      split.group_command || origin.kind == RequestOrigin::Kind::remote || own_manifest;
  if (table_applies && !grants && request.command != kChannelFetchCommand) {
    reply(refuse(Refusal::not_allowed_by_acl, request.command));
    return;
  }

  if (!split.group_command) {
    // This program defines no commands of its own.
    reply(refuse(Refusal::command_not_found, request.command));
    return;
  }
  // request is moved from here on, so the refusals below take their text from split.
  Invocation invocation{std::move(request), split.name,
                        grants.value_or(std::vector<CommandGrant>{}), std::string(webview_label),
                        std::move(window_label)};
  switch (env.groups.dispatch(split.group, invocation, reply)) {
    case CommandGroupRegistry::Outcome::handled:
      break;
    case CommandGroupRegistry::Outcome::no_group:
      reply(refuse(Refusal::group_not_found, split.group));
      break;
    case CommandGroupRegistry::Outcome::no_command:
      reply(refuse(Refusal::command_not_found, split.name));
      break;
  }
}

}  // namespace kavru
