#pragma once
// The channel command group: its one command hands a page the data stored
// under a channel id by commands that stream data to pages.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "bridge/groups/command_groups.h"

namespace kavru {

class ChannelStore {
 public:
  void store(std::uint32_t id, BridgeReply data);
  std::optional<BridgeReply> find(std::uint32_t id) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::uint32_t, BridgeReply> data_;
};

std::unique_ptr<CommandGroup> make_channel_group(std::shared_ptr<ChannelStore> store);

}  // namespace kavru
