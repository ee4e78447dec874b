#pragma once
// The counter's serial and network devices on the GLib main loop: each
// device's file or connection is opened without blocking and kept open
// between exchanges (a scale asked every half second is not reopened), read
// and written as the loop finds it ready, and its exchanges run one at a
// time in the order they were asked. Nothing here blocks the main thread
// but for the moment a non-blocking open takes; only the last wait for a
// serial port's hardware to send its final bytes runs on a worker.
//
// A device that is unplugged (an I/O error or hang-up on its file, its path
// gone or now naming another device, its connection closed or refused) is
// gone: the exchange on it and those queued behind it fail at once with the
// reason, and the next call opens it anew. A watched device that is gone is
// looked for every second and opened again when it is back.
#include <map>
#include <memory>
#include <string>

#include "devices/device_port.h"

namespace kavru::gtk {

class DeviceLink;

class SerialDevices final : public devices::DevicePort {
 public:
  // Call on the main thread, whose default main context runs the loop; every
  // callback is called from it.
  SerialDevices();
  ~SerialDevices() override;
  SerialDevices(const SerialDevices&) = delete;
  SerialDevices& operator=(const SerialDevices&) = delete;

  void write(const devices::DeviceLine& line, std::string bytes, Done done) override;
  void ask(const devices::DeviceLine& line, std::string request, std::chrono::milliseconds wait,
           Answer answer, Done done) override;
  // `presence` is told first whether the device is there when the watch
  // starts, and then each time it goes and comes back.
  void watch(const devices::DeviceLine& line, std::function<void(std::string_view)> received,
             std::function<void(devices::Presence, const std::string& reason)> presence) override;

 private:
  DeviceLink& link_for(const devices::DeviceLine& line);

  // By path as written: two names for one path share its line of exchanges.
  std::map<std::string, std::shared_ptr<DeviceLink>> links_;
};

}  // namespace kavru::gtk
