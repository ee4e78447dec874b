/*
 * Answers fetch with the reply kept under the channel id that a request header names. The group
 * shares ownership of the ChannelStore with its creator, and the store's mutex guards the map on
 * both reads and writes.
 */
#include "bridge/groups/channel_group.h"

#include "bridge/bridge_text.h"
#include "bridge/refusal.h"
#include "page_scripts/bridge_names.h"

namespace kavru {

namespace {

constexpr std::string_view kFetchCommandName = "fetch";

class ChannelGroup final : public CommandGroup {
 public:
  explicit ChannelGroup(std::shared_ptr<ChannelStore> store) : store_(std::move(store)) {}
  std::string_view name() const override { return kChannelGroupName; }

  Handled handle(Invocation& invocation, ReplySink& reply) override {
    // Returns without touching `reply`, which leaves the answer to the caller.
    if (invocation.command_name != kFetchCommandName) return Handled::not_a_command;
    const std::string* header = invocation.request.headers.find(kChannelIdHeader);
    // A missing header and one that is not a 32-bit number end in the same refusal.
    std::optional<std::uint32_t> id = header ? parse_u32_decimal(*header) : std::nullopt;
    if (!id) {
      reply(refuse(Refusal::missing_channel_id));
    } else if (auto data = store_->find(*id)) {
      reply(std::move(*data));
    } else {
      reply(refuse(Refusal::data_not_found));
    }
    return Handled::yes;
  }

 private:
  std::shared_ptr<ChannelStore> store_;
};

}  // namespace

void ChannelStore::store(std::uint32_t id, BridgeReply data) {
  std::lock_guard lock(mutex_);
  // Storing under an id already in use replaces the earlier data.
  data_[id] = std::move(data);
}

std::optional<BridgeReply> ChannelStore::find(std::uint32_t id) const {
  std::lock_guard lock(mutex_);
  auto found = data_.find(id);
  if (found == data_.end()) return std::nullopt;
  // Returns a copy made under the lock and leaves the entry in place, so fetching the same id
  // again gives the same data.
  return found->second;
}

std::unique_ptr<CommandGroup> make_channel_group(std::shared_ptr<ChannelStore> store) {
  return std::make_unique<ChannelGroup>(std::move(store));
}

}  // namespace kavru
