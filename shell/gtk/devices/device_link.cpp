#include "shell/gtk/devices/device_link.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "devices/device_path.h"
#include "shell/gtk/devices/serial_line_setup.h"
#include "shell/gtk/glib/glib_ptr.h"
#include "shell/gtk/glib/worker_task.h"

namespace kavru::gtk {

using devices::Presence;
using namespace std::chrono_literals;

namespace {

// A device that takes no byte for this long is off, held by flow control or
// wedged: its exchange fails rather than hold the line.
constexpr std::chrono::milliseconds kWriteTimeout = 5s;
// How often a serial line's output queue, or a connection's unacknowledged
// bytes, are looked at while they empty.
constexpr std::chrono::milliseconds kDrainPoll = 10ms;
// The port's hardware holds at most a FIFO's worth once the queue is empty:
// 128 bytes take about a second at 1200 bit/s.
constexpr std::chrono::milliseconds kHardwareDrain = 2s;
// A device on the shop's network answers a connection within this, or it
// is off.
constexpr std::chrono::milliseconds kConnectTimeout = 3s;
// How often a watched device that is gone is looked for.
constexpr std::chrono::seconds kLookAgain{1};
// Read at most this much per wake-up, so that a device sending without end
// does not keep the loop from everything else.
constexpr int kReadsPerWake = 16;

std::string millis_text(std::chrono::milliseconds time) {
  if (time.count() % 1000 == 0) return std::to_string(time.count() / 1000) + " s";
  return std::to_string(time.count()) + " ms";
}

// What became of an Answer's call.
enum class Whole { no, yes, failed };

}  // namespace

DeviceLink::DeviceLink(std::string path)
    : path_(std::move(path)),
      kind_(path_.starts_with(devices::kTcpScheme) ? Kind::tcp : Kind::serial),
      address_(kind_ == Kind::tcp
                   ? read_host_port(std::string_view(path_).substr(devices::kTcpScheme.size()))
                   : HostPortRead{}),
      label_("the device at " + path_) {}

DeviceLink::~DeviceLink() { close_link(); }

void DeviceLink::take_line(const devices::DeviceLine& line) {
  label_ = (line.name.empty() ? std::string("the device") : "the " + line.name) + " at " + path_;
  serial_ = line.serial;
}

Error DeviceLink::failure(const std::string& what) const { return Error{label_ + " " + what}; }

void DeviceLink::write(const devices::DeviceLine& line, std::string bytes,
                       devices::DevicePort::Done done) {
  take_line(line);
  enqueue(Exchange{line.serial, std::move(bytes), 0, std::nullopt, nullptr, std::move(done)});
}

void DeviceLink::ask(const devices::DeviceLine& line, std::string request,
                     std::chrono::milliseconds wait, devices::DevicePort::Answer answer,
                     devices::DevicePort::Done done) {
  take_line(line);
  enqueue(Exchange{line.serial, std::move(request), 0, wait, std::move(answer), std::move(done)});
}

void DeviceLink::watch(const devices::DeviceLine& line,
                       std::function<void(std::string_view)> received,
                       std::function<void(Presence, const std::string&)> presence) {
  take_line(line);
  watchers_.push_back(Watcher{std::move(received), std::move(presence), std::nullopt});
  look_again_.arm<"a device's look-out", &DeviceLink::look_again>(kLookAgain, this);
  kick_.arm<"a device's line", &DeviceLink::advance>(0ms, this);
}

// Exchanges start from the loop, never inside the call that asks for one nor
// inside a callback of the exchange before it: the caller's stack never
// holds a device in the middle of reading.
void DeviceLink::enqueue(Exchange exchange) {
  queue_.push_back(std::move(exchange));
  kick_.arm<"a device's line", &DeviceLink::advance>(0ms, this);
}

void DeviceLink::advance() {
  if (current_) return;
  if (state_ == State::open && kind_ == Kind::serial && !path_names_open_device()) {
    // Unplugged and back between two exchanges: the path names a new
    // device, and the one open is a dead file.
    close_link();
    tell(Presence::gone, label_ + " was unplugged");
  }
  if (state_ == State::closed && (!queue_.empty() || !watchers_.empty())) {
    if (!open_link()) return;
  }
  if (state_ != State::open) return;
  tell(Presence::present, "");
  if (current_ || queue_.empty()) return;
  current_ = std::move(queue_.front());
  queue_.pop_front();
  step_ = Step::starting;
  begin();
}

bool DeviceLink::open_link() {
  if (kind_ == Kind::serial) return open_serial();
  start_connect();
  return false;
}

bool DeviceLink::open_serial() {
  const int fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int why = errno;
    lost(label_ + (why == ENOENT || why == ENXIO || why == ENODEV
                       ? std::string(" is not there")
                       : " cannot be opened (" + std::string(std::strerror(why)) + ")"));
    return false;
  }
  struct stat opened {};
  fstat(fd, &opened);
  opened_ = {opened.st_dev, opened.st_ino, opened.st_rdev};
  fd_ = fd;
  state_ = State::open;
  ++generation_;
  terminal_ = isatty(fd) != 0;
  if (terminal_) {
    if (auto set_up = set_up_serial_line(fd_, serial_); !set_up) {
      lost(label_ + " cannot be set up (" + set_up.error().message + ")");
      return false;
    }
    applied_ = serial_;
  }
  input_.arm<"a device's input", &DeviceLink::readable>(fd_, G_IO_IN, this);
  return true;
}

bool DeviceLink::path_names_open_device() const {
  struct stat now {};
  if (stat(path_.c_str(), &now) != 0) return false;
  return now.st_dev == opened_.device && now.st_ino == opened_.inode &&
         now.st_rdev == opened_.special;
}

void DeviceLink::start_connect() {
  if (address_.fault) {
    lost(label_ + " has no host and port");
    return;
  }
  state_ = State::connecting;
  connect_too_slow_ = false;
  connecting_ = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  auto client = GObjectPtr<GSocketClient>::adopt(g_socket_client_new());
  // The callback may come after this link went: it holds a weak pointer,
  // released into the call and taken back there.
  struct Attempt {
    std::weak_ptr<DeviceLink> link;
    GCancellable* cancellable;  // which attempt, while the link holds it
  };
  auto attempt = std::make_unique<Attempt>(Attempt{weak_from_this(), connecting_.get()});
  g_socket_client_connect_to_host_async(
      client.get(), address_.value.host.c_str(), address_.value.port, connecting_.get(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Attempt> owner(static_cast<Attempt*>(data));
        GError* raw_error = nullptr;
        auto connection = GObjectPtr<GSocketConnection>::adopt(
            g_socket_client_connect_to_host_finish(G_SOCKET_CLIENT(source), result, &raw_error));
        GErrorPtr error(raw_error);
        at_boundary("a device's connection", [&] {
          // An attempt given up (closed, or timed out and tried anew) is
          // not the one the link waits for.
          auto link = owner->link.lock();
          if (link && link->connecting_.get() == owner->cancellable) {
            link->connected(connection.get(), error.get());
          }
        });
      },
      attempt.release());
  connect_timer_.arm<"a device's connection time-out", &DeviceLink::connect_timed_out>(
      kConnectTimeout, this);
}

void DeviceLink::connect_timed_out() {
  connect_too_slow_ = true;
  if (connecting_) g_cancellable_cancel(connecting_.get());
}

void DeviceLink::connected(GSocketConnection* connection, GError* error) {
  connect_timer_.disarm();
  connecting_.reset();
  state_ = State::closed;
  if (!connection) {
    std::string why = error ? error->message : "unknown error";
    if (connect_too_slow_) {
      why = "no answer within " + millis_text(kConnectTimeout);
    } else if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED)) {
      why = "connection refused";
    }
    lost(label_ + " cannot be reached (" + why + ")");
    return;
  }
  connection_ = GObjectPtr<GSocketConnection>::retain(connection);
  GSocket* socket = g_socket_connection_get_socket(connection);
  g_socket_set_blocking(socket, FALSE);
  g_socket_set_timeout(socket, 0);
  fd_ = g_socket_get_fd(socket);
  state_ = State::open;
  ++generation_;
  terminal_ = false;
  input_.arm<"a device's input", &DeviceLink::readable>(fd_, G_IO_IN, this);
  advance();
}

void DeviceLink::close_link() {
  input_.disarm();
  output_.disarm();
  connect_timer_.disarm();
  if (connecting_) g_cancellable_cancel(connecting_.get());
  connecting_.reset();
  if (connection_) {
    g_io_stream_close(G_IO_STREAM(connection_.get()), nullptr, nullptr);
    connection_.reset();
  } else if (fd_ >= 0) {
    ::close(fd_);
  }
  fd_ = -1;
  state_ = State::closed;
  applied_.reset();
  ++generation_;
}

void DeviceLink::begin() {
  Exchange& exchange = *current_;
  if (terminal_ && exchange.serial != applied_) {
    if (auto set_up = set_up_serial_line(fd_, exchange.serial); !set_up) {
      applied_.reset();
      finish(failure("cannot be set up (" + set_up.error().message + ")"));
      return;
    }
    applied_ = exchange.serial;
  }
  if (exchange.wait) {
    // An answer is never an earlier one's: what came before the request is
    // the watchers' (if any) and no more.
    if (!take_pending_input()) return;
    if (terminal_) tcflush(fd_, TCIFLUSH);
  }
  step_ = Step::writing;
  step_timer_.arm<"a device's write time-out", &DeviceLink::write_timed_out>(kWriteTimeout, this);
  try_write();
}

void DeviceLink::try_write() {
  Exchange& exchange = *current_;
  while (exchange.sent < exchange.bytes.size()) {
    const char* from = exchange.bytes.data() + exchange.sent;
    const std::size_t size = exchange.bytes.size() - exchange.sent;
    // A connection closed by the device would raise SIGPIPE on write().
    const ssize_t wrote =
        kind_ == Kind::tcp ? ::send(fd_, from, size, MSG_NOSIGNAL) : ::write(fd_, from, size);
    if (wrote > 0) {
      exchange.sent += static_cast<std::size_t>(wrote);
      // Each byte taken is progress: the time-out is for a device that
      // takes nothing.
      step_timer_.arm<"a device's write time-out", &DeviceLink::write_timed_out>(kWriteTimeout,
                                                                                 this);
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!output_.armed())
        output_.arm<"a device's output", &DeviceLink::writable>(fd_, G_IO_OUT, this);
      return;
    }
    lost(label_ + " is gone (" + std::string(wrote < 0 ? std::strerror(errno) : "it took nothing") +
         ")");
    return;
  }
  output_.disarm();
  start_drain();
}

void DeviceLink::writable(GIOCondition) {
  if (current_ && step_ == Step::writing) {
    try_write();
  } else {
    output_.disarm();
  }
}

void DeviceLink::write_timed_out() {
  finish(failure("did not take the data within " + millis_text(kWriteTimeout)));
}

// Done means sent: the bytes have left the serial port's output queue (and
// then its hardware), or the device's end has acknowledged them.
void DeviceLink::start_drain() {
  step_ = Step::draining;
  drain_deadline_ = std::chrono::steady_clock::now() + kWriteTimeout;
  poll_drain();
}

void DeviceLink::poll_drain() {
  int queued = 0;
  if (kind_ == Kind::tcp) {
    if (ioctl(fd_, SIOCOUTQ, &queued) != 0) queued = 0;
  } else if (terminal_ && ioctl(fd_, TIOCOUTQ, &queued) != 0) {
    const int why = errno;
    lost(label_ + " is gone (" + std::strerror(why) + ")");
    return;
  }
  if (queued > 0) {
    if (std::chrono::steady_clock::now() >= drain_deadline_) {
      finish(failure("did not send the data within " + millis_text(kWriteTimeout)));
      return;
    }
    step_timer_.arm<"a device's drain", &DeviceLink::poll_drain>(kDrainPoll, this);
    return;
  }
  if (terminal_) {
    wait_for_hardware();
  } else {
    drained();
  }
}

// tcdrain waits for the port's hardware to send what it still holds, which
// takes a FIFO's time at the line's speed; it blocks, so it runs on a
// worker, on a descriptor of its own (closing the device meanwhile leaves it
// valid), bounded by a timer on this side.
void DeviceLink::wait_for_hardware() {
  const int copy = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    drained();
    return;
  }
  step_timer_.arm<"a device's drain", &DeviceLink::drain_timed_out>(kHardwareDrain, this);
  run_on_worker(
      [copy]() -> Result<void> {
        int result = 0;
        while ((result = tcdrain(copy)) != 0 && errno == EINTR) {
        }
        const int why = errno;
        ::close(copy);
        if (result != 0) return Error{std::strerror(why)};
        return {};
      },
      [owner = weak_from_this(), exchange = finished_](Result<void> result) {
        auto link = owner.lock();
        if (link && link->finished_ == exchange && link->current_ &&
            link->step_ == Step::draining) {
          link->hardware_drained(std::move(result));
        }
      });
}

void DeviceLink::hardware_drained(Result<void> result) {
  if (!result) {
    lost(label_ + " is gone (" + result.error().message + ")");
    return;
  }
  drained();
}

void DeviceLink::drain_timed_out() {
  finish(failure("did not send the data within " + millis_text(kHardwareDrain)));
}

void DeviceLink::drained() {
  step_timer_.disarm();
  if (!current_->wait) {
    finish({});
    return;
  }
  // The wait starts when the request's last byte has left.
  step_ = Step::answering;
  step_timer_.arm<"a device's answer time-out", &DeviceLink::answer_timed_out>(*current_->wait,
                                                                               this);
}

void DeviceLink::answer_timed_out() {
  finish(failure("did not answer within " + millis_text(*current_->wait)));
}

void DeviceLink::readable(GIOCondition condition) {
  const std::uint64_t generation = generation_;
  char buffer[4096];
  for (int read_count = 0; read_count < kReadsPerWake; ++read_count) {
    const ssize_t got = kind_ == Kind::tcp ? ::recv(fd_, buffer, sizeof buffer, 0)
                                           : ::read(fd_, buffer, sizeof buffer);
    if (got > 0) {
      deliver(std::string_view(buffer, static_cast<std::size_t>(got)));
      if (generation != generation_) return;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if ((condition & (G_IO_HUP | G_IO_ERR)) != 0) {
        lost(label_ + (kind_ == Kind::tcp ? " closed the connection" : " was unplugged"));
      }
      return;
    }
    if (got == 0) {
      // A terminal read with VMIN 1 says 0 only once it hung up: the USB
      // adapter is unplugged, or the stand-in's end closed.
      lost(label_ + (kind_ == Kind::tcp ? " closed the connection" : " was unplugged"));
    } else {
      const int why = errno;
      lost(label_ + " is gone (" + std::strerror(why) + ")");
    }
    return;
  }
}

bool DeviceLink::take_pending_input() {
  const std::uint64_t generation = generation_;
  readable(G_IO_IN);
  return generation == generation_;
}

void DeviceLink::deliver(std::string_view piece) {
  const std::uint64_t generation = generation_;
  // By index: a watcher's callback may add another watcher.
  for (std::size_t index = 0; index < watchers_.size(); ++index) {
    if (!watchers_[index].received) continue;
    auto received = watchers_[index].received;
    at_boundary("a device's reading", [&] { received(piece); });
    if (generation != generation_) return;
  }
  if (!current_ || !current_->answer || step_ == Step::starting) return;
  const Whole whole = at_boundary(
      "a device's answer", [&] { return current_->answer(piece) ? Whole::yes : Whole::no; },
      [] { return Whole::failed; });
  if (whole == Whole::yes) {
    finish({});
  } else if (whole == Whole::failed) {
    finish(failure("gave an answer that could not be read"));
  }
}

void DeviceLink::finish(Result<void> result) {
  auto done = std::move(current_->done);
  current_.reset();
  step_ = Step::starting;
  step_timer_.disarm();
  output_.disarm();
  ++finished_;
  kick_.arm<"a device's line", &DeviceLink::advance>(0ms, this);
  if (done) at_boundary("a device's exchange", [&] { done(std::move(result)); });
}

// The device is gone: the exchange under way and every one behind it fail
// now, with the reason, rather than wait their turn on a line that cannot
// move; a later call opens it anew.
void DeviceLink::lost(const std::string& reason) {
  close_link();
  std::deque<Exchange> failed = std::exchange(queue_, {});
  if (current_) failed.push_front(std::move(*current_));
  current_.reset();
  step_ = Step::starting;
  step_timer_.disarm();
  ++finished_;
  for (Exchange& exchange : failed) {
    if (!exchange.done) continue;
    at_boundary("a device's exchange", [&] { exchange.done(Error{reason}); });
  }
  tell(Presence::gone, reason);
  if (!queue_.empty()) kick_.arm<"a device's line", &DeviceLink::advance>(0ms, this);
}

void DeviceLink::tell(Presence presence, const std::string& reason) {
  for (std::size_t index = 0; index < watchers_.size(); ++index) {
    if (watchers_[index].told == presence) continue;
    watchers_[index].told = presence;
    auto told = watchers_[index].presence;
    if (told) at_boundary("a device's presence", [&] { told(presence, reason); });
  }
}

// A watched device is looked for while it is gone; while it is open, its
// path is checked too, since a by-id link that went, or now names another
// port, means the one open was unplugged.
void DeviceLink::look_again() {
  look_again_.arm<"a device's look-out", &DeviceLink::look_again>(kLookAgain, this);
  if (state_ == State::open && kind_ == Kind::serial && !current_ && !path_names_open_device()) {
    lost(label_ + " was unplugged");
    return;
  }
  if (state_ != State::closed) return;
  if (kind_ == Kind::serial && access(path_.c_str(), F_OK) != 0) return;
  advance();
}

}  // namespace kavru::gtk
