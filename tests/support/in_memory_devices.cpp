/*
 * Each call is queued with the device's path and its callbacks, and none of them runs until a test
 * calls it, directly or, for an ask, through answer_oldest().
 */
#include "tests/support/in_memory_devices.h"

#include <algorithm>
#include <utility>

namespace kavru::test_support {

void InMemoryDevices::write(const devices::DeviceLine& line, std::string bytes, Done done) {
  writes.push_back({line.path, std::move(bytes), std::move(done)});
}

void InMemoryDevices::ask(const devices::DeviceLine& line, std::string request,
                          std::chrono::milliseconds wait, Answer answer, Done done) {
  asks.push_back({line.path, std::move(request), wait, std::move(answer), std::move(done)});
}

void InMemoryDevices::watch(const devices::DeviceLine& line,
                            std::function<void(std::string_view)> received,
                            std::function<void(devices::Presence, const std::string&)> presence) {
  watches.push_back({line.path, std::move(received), std::move(presence)});
}

void InMemoryDevices::answer_oldest(std::string_view bytes, std::size_t piece) {
  // The ask leaves the queue before its callbacks run, so one that asks again cannot disturb it.
  // At least one ask must be waiting.
  Ask asked = std::move(asks.front());
  asks.erase(asks.begin());
  // Ten bytes with `piece` 4 arrive as 4, 4 and 2; `piece` must be above 0 for the loop to
  // advance.
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    if (asked.answer(bytes.substr(at, std::min(piece, bytes.size() - at)))) {
      return asked.done({});
    }
  }
  asked.done(
      Error{"the device did not answer within " + std::to_string(asked.wait.count()) + " ms"});
}

}  // namespace kavru::test_support
