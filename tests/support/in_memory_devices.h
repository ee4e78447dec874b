#pragma once
// A device port with no devices: everything the core asks of the counter's
// devices is written down, and the test answers it.
#include <string>
#include <vector>

#include "devices/device_port.h"

namespace kavru::test_support {

class InMemoryDevices final : public devices::DevicePort {
 public:
  struct Write {
    std::string path;
    std::string bytes;
    Done done;
  };
  struct Ask {
    std::string path;
    std::string request;
    std::chrono::milliseconds wait{0};
    Answer answer;
    Done done;
  };
  struct Watch {
    std::string path;
    std::function<void(std::string_view)> received;
    std::function<void(devices::Presence, const std::string&)> presence;
  };

  void write(const devices::DeviceLine& line, std::string bytes, Done done) override;
  void ask(const devices::DeviceLine& line, std::string request, std::chrono::milliseconds wait,
           Answer answer, Done done) override;
  void watch(const devices::DeviceLine& line, std::function<void(std::string_view)> received,
             std::function<void(devices::Presence, const std::string&)> presence) override;

  // Answers the oldest ask with `bytes`, in pieces of `piece` bytes, as a
  // device would, and settles it: whole once the answer said so, else the
  // time-out's error.
  void answer_oldest(std::string_view bytes, std::size_t piece = 1);

  std::vector<Write> writes;
  std::vector<Ask> asks;
  std::vector<Watch> watches;
};

}  // namespace kavru::test_support
