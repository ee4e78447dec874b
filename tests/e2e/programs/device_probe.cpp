// device_probe: the platform's serial and network devices (SerialDevices)
// on a GLib main loop, driven by the device tests one JSON line per command
// on stdin, each result or event one JSON line on stdout. Bytes travel as
// hex. Ends at the end of stdin.
//
//   {"id":1,"op":"ask","path":P,"request":HEX,"wait_ms":N,"until":TEXT}
//       the answer is whole once what came holds TEXT (or, with "length",
//       that many bytes);
//   {"id":2,"op":"write","path":P,"bytes":HEX}
//   {"id":3,"op":"watch","path":P}
// each with an optional "name" and "line" ({"speed":9600,"data_bits":7,
// "parity":"even","stop_bits":1}). Prints {"event":"ready"} first; then
// {"id":1,"ok":true,"answer":HEX,"pieces":N,"elapsed_ms":T} or
// {"id":1,"ok":false,"error":TEXT,"elapsed_ms":T} for an ask (a write the
// same without the answer), and for a watch {"id":3,"event":"received",
// "bytes":HEX} and {"id":3,"event":"presence","presence":"gone",
// "reason":TEXT}.
#include <glib-unix.h>
#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "common/callback_boundary.h"
#include "shell/gtk/devices/serial_devices.h"

namespace {

using kavru::devices::DeviceLine;
using kavru::devices::Parity;
using kavru::devices::Presence;
using nlohmann::json;

// Goes through unsigned char because a plain char may be signed, and a byte from 0x80 up would
// then shift to a negative index. Byte 0xb5 gives 0xb5 >> 4 = 11, "b", then 0xb5 & 0xf = 5, "5".
std::string to_hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xf];
  }
  return hex;
}

// Takes two digits at a time, so "0d0a" becomes the bytes 13 and 10. A digit left without a
// partner adds nothing, and std::stoi throws on a pair that does not start as a number.
std::string from_hex(const std::string& hex) {
  std::string bytes;
  for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
  }
  return bytes;
}

// std::endl flushes each line, so a test reading through a pipe gets it at once instead of when
// the buffer fills.
void emit(const json& line) { std::cout << line.dump() << std::endl; }

// "path" is required: at() throws without it. With no "line" the serial settings stay as
// DeviceLine sets them; with one, each key left out takes the default given here, and any parity
// word but "even" and "odd" means none.
DeviceLine line_of(const json& command) {
  DeviceLine line;
  line.name = command.value("name", std::string("device"));
  line.path = command.at("path").get<std::string>();
  if (command.contains("line")) {
    const json& serial = command.at("line");
    line.serial.speed = serial.value("speed", 9600);
    line.serial.data_bits = serial.value("data_bits", 8);
    const std::string parity = serial.value("parity", std::string("none"));
    line.serial.parity = parity == "even"  ? Parity::even
                         : parity == "odd" ? Parity::odd
                                           : Parity::none;
    line.serial.stop_bits = serial.value("stop_bits", 1);
  }
  return line;
}

// The steady clock never goes back, so a change of the system's time cannot distort a measured
// wait.
double millis_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Cuts stdin into lines and hands each command to devices_, whose callbacks print the outcome. The
// callbacks hold copies of the id and start time and no pointer to the Probe, so answers may come
// in another order than the commands and are matched by id.
class Probe {
 public:
  explicit Probe(GMainLoop* loop) : loop_(loop) {}

  void input() {
    char buffer[65536];
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
      g_main_loop_quit(loop_);
      return;
    }
    // A read may end in the middle of a command; the rest stays in pending_ until its newline
    // comes. Text still without a newline at the end of stdin is not run.
    pending_.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
      const std::string text = pending_.substr(0, end);
      // Removed before it runs, so a command that throws is not met again at the next input.
      pending_.erase(0, end + 1);
      if (!text.empty()) run(json::parse(text));
    }
  }

 private:
  void run(const json& command) {
    const auto id = command.value("id", 0);
    const std::string op = command.at("op").get<std::string>();
    const auto start = std::chrono::steady_clock::now();
    if (op == "ask") {
      struct Received {
        std::string bytes;
        int pieces = 0;
      };
      // Shared by the two callbacks below, which outlive this call: one gathers the bytes, the
      // other reports them.
      auto received = std::make_shared<Received>();
      const std::string until = command.value("until", std::string());
      const std::size_t length = command.value("length", std::size_t{0});
      devices_.ask(
          line_of(command), from_hex(command.value("request", std::string())),
          std::chrono::milliseconds(command.value("wait_ms", 1000)),
          [received, until, length](std::string_view piece) {
            received->bytes += piece;
            ++received->pieces;
            // A length takes precedence over "until". With length 4, pieces of 3 and 2 bytes end
            // the ask at the second, and the answer holds all 5.
            if (length > 0) return received->bytes.size() >= length;
            // Searches everything received so far, not the piece alone, so a text split between
            // two pieces is still found. With neither key given, the first piece is enough.
            return received->bytes.find(until) != std::string::npos;
          },
          [id, received, start](kavru::Result<void> result) {
            // The bytes and the piece count are reported for a failed ask too, which shows how
            // much came before it failed.
            json line = {{"id", id},
                         {"ok", result.ok()},
                         {"elapsed_ms", millis_since(start)},
                         {"answer", to_hex(received->bytes)},
                         {"pieces", received->pieces}};
            if (!result) line["error"] = result.error().message;
            emit(line);
          });
    } else if (op == "write") {
      devices_.write(
          line_of(command), from_hex(command.value("bytes", std::string())),
          [id, start](kavru::Result<void> result) {
            json line = {{"id", id}, {"ok", result.ok()}, {"elapsed_ms", millis_since(start)}};
            if (!result) line["error"] = result.error().message;
            emit(line);
          });
    } else if (op == "watch") {
      devices_.watch(
          line_of(command),
          [id](std::string_view bytes) {
            emit({{"id", id}, {"event", "received"}, {"bytes", to_hex(bytes)}});
          },
          [id](Presence presence, const std::string& reason) {
            emit({{"id", id},
                  {"event", "presence"},
                  {"presence", presence == Presence::present ? "present" : "gone"},
                  {"reason", reason}});
          });
    } else {
      // An unknown command is answered under its id, so the test sees an error instead of waiting
      // for a reply.
      emit({{"id", id}, {"ok", false}, {"error", "no command " + op}});
    }
  }

  GMainLoop* loop_;
  std::string pending_;
  kavru::gtk::SerialDevices devices_;
};

}  // namespace

int main() {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  {
    // The block destroys the probe and its devices while the loop still exists. The input source
    // holds a bare pointer to the probe, so the loop must not run after the block.
    Probe probe(loop);
    // Input shares its thread with the device callbacks, and a blocking read would hold them up.
    g_unix_set_fd_nonblocking(STDIN_FILENO, TRUE, nullptr);
    g_unix_fd_add(
        STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
        [](gint, GIOCondition, gpointer self) -> gboolean {
          kavru::at_boundary("the probe's input", [&] { static_cast<Probe*>(self)->input(); });
          return G_SOURCE_CONTINUE;
        },
        &probe);
    emit({{"event", "ready"}});
    g_main_loop_run(loop);
  }
  g_main_loop_unref(loop);
  return 0;
}
