#pragma once
// The channel command group: its one command, fetch, hands a page the data
// stored under a channel id. No command of this program stores any, so a
// fetch finds nothing; the group is kept because the page scripts' transport
// asks for it by name and admission exempts it from the table.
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
