#pragma once
// One device of the counter, by its path: its open file or connection, the
// line of exchanges on it (one at a time, in the order asked) and those who
// watch it. Made and held by SerialDevices as a shared pointer, so that a
// connection or a drain that finishes after it went finds it gone.
#include <gio/gio.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/device_address.h"
#include "devices/device_port.h"
#include "shell/gtk/devices/fd_watch.h"
#include "shell/gtk/glib/gobject_ptr.h"
#include "shell/gtk/glib/one_shot_timer.h"

namespace kavru::gtk {

class DeviceLink : public std::enable_shared_from_this<DeviceLink> {
 public:
  explicit DeviceLink(std::string path);
  ~DeviceLink();
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;

  void write(const devices::DeviceLine& line, std::string bytes, devices::DevicePort::Done done);
  void ask(const devices::DeviceLine& line, std::string request, std::chrono::milliseconds wait,
           devices::DevicePort::Answer answer, devices::DevicePort::Done done);
  void watch(const devices::DeviceLine& line, std::function<void(std::string_view)> received,
             std::function<void(devices::Presence, const std::string&)> presence);

 private:
  enum class Kind { serial, tcp };
  enum class State { closed, connecting, open };
  // Where the exchange at the head of the line is. Bytes read while it is
  // writing, draining or answering are its answer's; before, they are older.
  enum class Step { starting, writing, draining, answering };

  struct Exchange {
    devices::SerialSettings serial;
    std::string bytes;
    std::size_t sent = 0;
    std::optional<std::chrono::milliseconds> wait;  // an ask's; none for a write
    devices::DevicePort::Answer answer;
    devices::DevicePort::Done done;
  };

  struct Watcher {
    std::function<void(std::string_view)> received;
    std::function<void(devices::Presence, const std::string&)> presence;
    std::optional<devices::Presence> told;
  };

  void take_line(const devices::DeviceLine& line);
  void enqueue(Exchange exchange);
  void advance();
  bool open_link();
  bool open_serial();
  void start_connect();
  void connected(GSocketConnection* connection, GError* error);
  void connect_timed_out();
  void close_link();
  bool path_names_open_device() const;

  void begin();
  void try_write();
  void writable(GIOCondition condition);
  void write_timed_out();
  void start_drain();
  void poll_drain();
  void wait_for_hardware();
  void hardware_drained(Result<void> result);
  void drain_timed_out();
  void drained();
  void answer_timed_out();

  void readable(GIOCondition condition);
  bool take_pending_input();
  void deliver(std::string_view piece);

  void finish(Result<void> result);
  void lost(const std::string& reason);
  void tell(devices::Presence presence, const std::string& reason);
  void look_again();

  Error failure(const std::string& what) const;

  const std::string path_;
  const Kind kind_;
  HostPortRead address_;            // a TCP device's
  std::string label_;               // "the scale at /dev/ttyUSB0", for messages
  devices::SerialSettings serial_;  // the last line's, for a watch's open

  State state_ = State::closed;
  int fd_ = -1;  // a serial device's own, or the connection's socket's
  GObjectPtr<GSocketConnection> connection_;
  GObjectPtr<GCancellable> connecting_;
  bool connect_too_slow_ = false;
  struct stat_identity {
    dev_t device = 0;
    ino_t inode = 0;
    dev_t special = 0;
  } opened_{};
  bool terminal_ = false;
  std::optional<devices::SerialSettings> applied_;
  // Counts opens and closes, so that a read loop stops when a callback it
  // made closed the device.
  std::uint64_t generation_ = 0;
  // Counts exchanges that ended, so that a drain finishing on a worker
  // after its exchange failed is dropped.
  std::uint64_t finished_ = 0;

  std::deque<Exchange> queue_;
  std::optional<Exchange> current_;
  Step step_ = Step::starting;
  std::chrono::steady_clock::time_point drain_deadline_;
  std::vector<Watcher> watchers_;

  FdWatch input_;
  FdWatch output_;
  OneShotTimer kick_;
  OneShotTimer step_timer_;
  OneShotTimer connect_timer_;
  OneShotTimer look_again_;
};

}  // namespace kavru::gtk
