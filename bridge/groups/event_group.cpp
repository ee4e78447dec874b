/*
 * Lets pages listen for named events and delivers events by running scripts in web views. listen
 * records an entry in EventListeners and registers the page's handler under the same id; emit and
 * emit_to find the listeners reached and run one script per web view. The listener list is shared
 * and guarded by its own mutex, which is released before any script is run.
 */
#include "bridge/groups/event_group.h"

#include <algorithm>
#include <map>

#include "common/label_characters.h"
#include "bridge/refusal.h"
#include "page_scripts/page_scripts.h"

namespace kavru {

namespace {

using nlohmann::json;

// No target, a null target and one of kind "Any" all mean the same: no restriction.
bool is_any_target(const json* target) {
  return !target || target->is_null() ||
         (target->is_object() && target->value("kind", std::string()) == "Any");
}

std::optional<std::string> target_label(const json& target) {
  if (target.is_object()) {
    if (auto label = target.find("label"); label != target.end() && label->is_string()) {
      return label->get<std::string>();
    }
  }
  return std::nullopt;
}

// The JSON library stores an integer as signed or unsigned, and both forms are accepted. Unsigned
// is read first, because a value above the int64 range would not survive a signed read. -1,
// 4294967296 and 1.5 give nullopt.
std::optional<std::uint32_t> as_u32(const json& value) {
  if (!value.is_number_integer()) return std::nullopt;
  if (value.is_number_unsigned()) {
    auto number = value.get<std::uint64_t>();
    if (number > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(number);
  }
  auto number = value.get<std::int64_t>();
  if (number < 0 || number > 0xFFFFFFFF) return std::nullopt;
  return static_cast<std::uint32_t>(number);
}

BridgeReply invalid_args(std::string_view command, std::string_view detail) {
  return refuse(Refusal::invalid_args, command, detail);
}

class EventGroup final : public CommandGroup {
 public:
  EventGroup(std::shared_ptr<EventListeners> listeners, PageScriptRunner run)
      : listeners_(std::move(listeners)), run_(std::move(run)), script_(event_group_script()) {}

  std::string_view name() const override { return "event"; }
  std::string_view page_script() const override { return script_; }

  // Checks the command name, then the argument object, then the event name, before any command
  // acts. An unknown command returns with `reply` unused; each other path calls it once.
  Handled handle(Invocation& invocation, ReplySink& reply) override {
    const std::string& command = invocation.command_name;
    if (command != "listen" && command != "unlisten" && command != "emit" && command != "emit_to") {
      return Handled::not_a_command;
    }
    // A raw-bytes body gives a null pointer here and is refused like JSON that is not an object.
    const json* args = std::get_if<json>(&invocation.request.body);
    if (!args || !args->is_object()) {
      reply(invalid_args(command, "expected an object"));
      return Handled::yes;
    }
    auto event = args->find("event");
    if (event == args->end() || !event->is_string() ||
        !is_valid_event_name(event->get<std::string>())) {
      reply(invalid_args(
          command, "event names may only hold letters, digits, \"-\", \"/\", \":\" and \"_\""));
      return Handled::yes;
    }
    std::string event_name = event->get<std::string>();
    if (command == "listen") {
      listen(invocation, *args, event_name, reply);
    } else if (command == "unlisten") {
      auto id = args->find("eventId");
      auto listener_id = id == args->end() ? std::nullopt : as_u32(*id);
      if (!listener_id) {
        reply(invalid_args(command, "eventId must be a listener id"));
        return Handled::yes;
      }
      // The result of remove() is ignored, so a repeated unlisten runs the removal script again
      // and still answers null.
      listeners_->remove(event_name, *listener_id);
      run_(invocation.webview_label, listener_removal_script(event_name, *listener_id));
      reply(BridgeReply::ok_json("null"));
    } else {
      // Read in place: a payload may be large, and copying it gains nothing.
      static const json no_payload;
      // An event without a payload is delivered with null. no_payload is static, so the reference
      // bound to it stays valid.
      auto found_payload = args->find("payload");
      const json& payload = found_payload == args->end() ? no_payload : *found_payload;
      // Stays null for a plain emit, even if the arguments hold a target, so the event reaches all
      // listeners of that name.
      const json* target = nullptr;
      if (command == "emit_to") {
        auto found = args->find("target");
        if (found != args->end()) target = &*found;
      }
      deliver_event(*listeners_, run_, event_name, payload, target);
      reply(BridgeReply::ok_json("null"));
    }
    return Handled::yes;
  }

 private:
  void listen(const Invocation& invocation, const json& args, const std::string& event,
              ReplySink& reply) {
    auto found = args.find("handler");
    auto handler = found == args.end() ? std::nullopt : as_u32(*found);
    if (!handler) {
      reply(invalid_args("listen", "handler must be a callback id"));
      return;
    }
    // A listener that gives no target is stored as "Any" and so hears the event whatever target
    // the sender names.
    json target = args.value("target", json{{"kind", "Any"}});
    // The entry has to be added first, because its id goes into the script and the reply.
    // `handler` is the page's own callback id, a separate number.
    std::uint32_t id = listeners_->add(event, target, invocation.webview_label);
    run_(invocation.webview_label, listener_registration_script(event, id, target, *handler));
    reply(BridgeReply::ok_json(std::to_string(id)));
  }

  std::shared_ptr<EventListeners> listeners_;
  PageScriptRunner run_;
  std::string script_;
};

}  // namespace

std::uint32_t EventListeners::add(std::string event, json target, std::string webview_label) {
  std::lock_guard lock(mutex_);
  // Taking the number under the lock keeps two threads from getting the same id. One counter
  // serves all events.
  std::uint32_t id = next_id_++;
  listeners_.push_back({id, std::move(event), std::move(target), std::move(webview_label)});
  return id;
}

bool EventListeners::remove(std::string_view event, std::uint32_t id) {
  std::lock_guard lock(mutex_);
  // Id and event name must both match: an id given out for "a" is not removed by a call that names
  // "b".
  auto found = std::find_if(listeners_.begin(), listeners_.end(), [&](const Listener& listener) {
    return listener.id == id && listener.event == event;
  });
  if (found == listeners_.end()) return false;
  listeners_.erase(found);
  return true;
}

// Drops the listeners registered from this web view, whatever their event or target, and returns
// how many there were. Later deliveries then run no script for them.
std::size_t EventListeners::remove_webview(std::string_view webview_label) {
  std::lock_guard lock(mutex_);
  return std::erase_if(listeners_, [&](const Listener& listener) {
    return listener.webview_label == webview_label;
  });
}

// Returns copies in order of registration, so the caller can run scripts without holding the lock
// and later changes to the list do not affect it.
std::vector<EventListeners::Listener> EventListeners::reached(std::string_view event,
                                                              const json* target) const {
  std::lock_guard lock(mutex_);
  std::vector<Listener> out;
  auto wanted = is_any_target(target) ? std::nullopt : target_label(*target);
  for (const auto& listener : listeners_) {
    if (listener.event != event) continue;
    // Compares the label of the listener's own target, not the web view it lives in, and ignores
    // the kind. If "main" is wanted, listeners targeting "main" or "Any" pass, while one targeting
    // "side" or having no label is skipped.
    if (wanted && !is_any_target(&listener.target) && target_label(listener.target) != wanted) {
      continue;
    }
    out.push_back(listener);
  }
  return out;
}

bool is_valid_event_name(std::string_view event) {
  return !event.empty() && has_only_label_characters(event);
}

void deliver_event(const EventListeners& listeners, const PageScriptRunner& run,
                   std::string_view event, const json& payload, const json* target) {
  // Groups the ids so that the payload is sent once per web view: listeners 3 and 5 in "main" and
  // 4 in "side" make two scripts, with ids 3, 5 and 4. If no listener is reached, nothing runs.
  std::map<std::string, std::vector<std::uint32_t>> ids_by_webview;
  for (const auto& listener : listeners.reached(event, target)) {
    ids_by_webview[listener.webview_label].push_back(listener.id);
  }
  for (const auto& [webview, ids] : ids_by_webview) {
    run(webview, event_delivery_script(event, payload, ids));
  }
}

std::unique_ptr<CommandGroup> make_event_group(std::shared_ptr<EventListeners> listeners,
                                               PageScriptRunner run) {
  return std::make_unique<EventGroup>(std::move(listeners), std::move(run));
}

}  // namespace kavru
