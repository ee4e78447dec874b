#pragma once
// The counter's devices other than printers as the command groups reach
// them: a port of the core, which a platform implements (shell/gtk/devices/)
// and the tests fake. Each device has one line of exchanges, one at a time
// and in the order asked; devices do not wait for one another, and nothing
// waits on the main thread.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "devices/serial_settings.h"

namespace kavru::devices {

// One device of the shop settings: a serial device under /dev/ (a stable
// /dev/serial/by-id/ name is best) with its line settings, or a TCP
// address ("tcp://host:port") where the serial settings mean nothing.
struct DeviceLine {
  std::string name;  // "scale", "pole-display", "scanner", or a [device NAME]'s
  std::string path;  // as written: "/dev/ttyUSB0" or "tcp://192.168.1.20:8000"
  SerialSettings serial;
};

// Whether a watched device is there.
enum class Presence { present, gone };

class DevicePort {
 public:
  using Done = std::function<void(Result<void>)>;
  // Handed what the device sent in answer, as it arrives, in pieces of any
  // size; answers whether the answer is whole.
  using Answer = std::function<bool(std::string_view received)>;
  virtual ~DevicePort() = default;

  // Writes `bytes` to the device, opening it if it is not open (or no
  // longer: a device unplugged and back is opened anew), and calls `done`
  // once, from the event loop, when every byte has left (drained), or with
  // the reason it could not ("the device /dev/ttyUSB1 is not there").
  virtual void write(const DeviceLine& line, std::string bytes, Done done) = 0;

  // Writes `request`, then hands what the device sends back to `answer`
  // until it says the answer is whole, or `wait` has passed since the
  // request left (then `done` says the device did not answer in time).
  // Bytes that arrived before the request are dropped, so an answer is
  // never an earlier one's.
  virtual void ask(const DeviceLine& line, std::string request, std::chrono::milliseconds wait,
                   Answer answer, Done done) = 0;

  // Keeps the device open and read for the rest of the run: `received` gets
  // what it sends, in pieces of any size, and `presence` each time it goes
  // (unplugged, an I/O error, the connection closed or refused: with the
  // reason) and comes back (it is then opened again by itself). Both are
  // called from the event loop.
  virtual void watch(const DeviceLine& line, std::function<void(std::string_view)> received,
                     std::function<void(Presence, const std::string& reason)> presence) = 0;
};

}  // namespace kavru::devices
