/*
 * Hands each call to the link kept for its line's path, which does the queueing, opening and
 * reading itself.
 */
#include "shell/gtk/devices/serial_devices.h"

#include <utility>

#include "shell/gtk/devices/device_link.h"

namespace kavru::gtk {

SerialDevices::SerialDevices() = default;

// Dropping the links closes their devices; exchanges still waiting end without their done being
// called.
SerialDevices::~SerialDevices() = default;

DeviceLink& SerialDevices::link_for(const devices::DeviceLine& line) {
  auto& link = links_[line.path];
  // A path's first use finds the null entry that operator[] just inserted. The link must be owned
  // by a shared_ptr, since its asynchronous steps call weak_from_this.
  if (!link) link = std::make_shared<DeviceLink>(line.path);
  return *link;
}

void SerialDevices::write(const devices::DeviceLine& line, std::string bytes, Done done) {
  link_for(line).write(line, std::move(bytes), std::move(done));
}

void SerialDevices::ask(const devices::DeviceLine& line, std::string request,
                        std::chrono::milliseconds wait, Answer answer, Done done) {
  link_for(line).ask(line, std::move(request), wait, std::move(answer), std::move(done));
}

void SerialDevices::watch(
    const devices::DeviceLine& line, std::function<void(std::string_view)> received,
    std::function<void(devices::Presence, const std::string& reason)> presence) {
  // Nothing is called back from inside this call: the link arms a timer, and presence is first
  // told from the loop.
  link_for(line).watch(line, std::move(received), std::move(presence));
}

}  // namespace kavru::gtk
