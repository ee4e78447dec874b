#include "devices/scale_protocol.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kavru::devices {

namespace {

constexpr char kStx = '\x02';
constexpr char kCr = '\r';
constexpr char kLf = '\n';

// Toledo status bits; the others (zero range, centre of zero, and bits that
// differ between models or are always set) say nothing a sale needs, and
// the letters differ by model ("?A" or "?a" for motion), so only these are
// tested.
constexpr unsigned kMotionBit = 0x01;
constexpr unsigned kOverCapacityBit = 0x02;
constexpr unsigned kUnderZeroBit = 0x04;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_printable(char c) { return c > ' ' && c < '\x7f'; }

std::string_view trim_spaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Digits, and at most one '.' with a digit on each side; a sign first when
// `sign_allowed`.
bool is_weight(std::string_view text, bool sign_allowed) {
  if (sign_allowed && !text.empty() && (text.front() == '-' || text.front() == '+')) {
    text.remove_prefix(1);
  }
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view("0") : text.substr(point + 1);
  return !whole.empty() && !fraction.empty() && std::all_of(whole.begin(), whole.end(), is_digit) &&
         std::all_of(fraction.begin(), fraction.end(), is_digit);
}

ScaleReading weight_reading(std::string_view weight, std::string_view unit, ScaleStatus status) {
  return ScaleReading{std::string(weight), std::string(unit),
                      status == ScaleStatus::ok || status == ScaleStatus::net, status};
}

ScaleReading no_weight_reading(ScaleStatus status) { return ScaleReading{"", "", false, status}; }

std::string_view protocol_name(ScaleProtocol protocol) {
  return protocol == ScaleProtocol::toledo_8217 ? "Toledo 8217" : "MT-SICS";
}

Error broken_frame(ScaleProtocol protocol) {
  return Error{"the scale sent an answer that does not read as " +
               std::string(protocol_name(protocol))};
}

// The status frame's byte: the worst state it reports first.
ScaleStatus toledo_status(char byte) {
  const auto bits = static_cast<unsigned char>(byte);
  if (bits & kOverCapacityBit) return ScaleStatus::over_capacity;
  if (bits & kUnderZeroBit) return ScaleStatus::under_zero;
  if (bits & kMotionBit) return ScaleStatus::moving;
  return ScaleStatus::no_weight;
}

// Whether a Toledo frame's bytes after STX can go on with `byte` (a CR ends
// it, except as the status byte). A weight frame is digits, points and
// spaces, then an 'N' for a net weight; a status frame is '?' and its byte.
bool toledo_may_continue(std::string_view frame, char byte) {
  if (frame == "?") return true;
  if (!frame.empty() && (frame.front() == '?' || frame.back() == 'N')) return false;
  if (frame.empty() && byte == '?') return true;
  return is_digit(byte) || byte == '.' || byte == ' ' || byte == 'N';
}

std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  while (!(line = trim_spaces(line)).empty()) {
    const std::size_t end = std::min(line.find(' '), line.size());
    fields.push_back(line.substr(0, end));
    line.remove_prefix(end);
  }
  return fields;
}

std::optional<ScaleReading> mt_sics_reading(std::string_view line) {
  if (!std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || is_printable(c); })) {
    return std::nullopt;
  }
  const std::vector<std::string_view> fields = split_fields(line);
  if (fields.size() == 1) {
    if (fields[0] == "ES") return no_weight_reading(ScaleStatus::not_understood);
    if (fields[0] == "ET") return no_weight_reading(ScaleStatus::garbled);
    if (fields[0] == "EL") return no_weight_reading(ScaleStatus::cannot_execute);
    return std::nullopt;
  }
  if (fields[0] != "S") return std::nullopt;
  if (fields.size() == 2) {
    if (fields[1] == "I") return no_weight_reading(ScaleStatus::busy);
    if (fields[1] == "+") return no_weight_reading(ScaleStatus::over_capacity);
    if (fields[1] == "-") return no_weight_reading(ScaleStatus::under_zero);
    return std::nullopt;
  }
  if (fields[1] != "S" && fields[1] != "D") return std::nullopt;
  // A weigh module puts its fault where the value goes, with a code after.
  if (fields[2] == "Error") return no_weight_reading(ScaleStatus::scale_fault);
  const ScaleStatus status = fields[1] == "S" ? ScaleStatus::ok : ScaleStatus::moving;
  // The sign sits inside the right-aligned value field, next to the digits
  // as a rule; a balance that puts it at the field's left edge leaves spaces
  // between, and it is still this value's.
  if (fields.size() == 5 && (fields[2] == "-" || fields[2] == "+")) {
    const std::string weight = std::string(fields[2]) + std::string(fields[3]);
    if (!is_weight(weight, true)) return std::nullopt;
    return weight_reading(weight, fields[4], status);
  }
  if (fields.size() != 4 || !is_weight(fields[2], true)) return std::nullopt;
  return weight_reading(fields[2], fields[3], status);
}

}  // namespace

Result<ScaleProtocol> parse_scale_protocol(std::string_view text) {
  if (text == "toledo-8217") return ScaleProtocol::toledo_8217;
  if (text == "mt-sics") return ScaleProtocol::mt_sics;
  return Error{"toledo-8217 or mt-sics, not \"" + std::string(text) + "\""};
}

Result<std::string> parse_scale_unit(std::string_view text) {
  if (text.empty() || text.size() > 8 || !std::all_of(text.begin(), text.end(), is_printable)) {
    return Error{"a unit such as kg or lb (1 to 8 letters), not \"" + std::string(text) + "\""};
  }
  return std::string(text);
}

std::string_view weight_request(ScaleProtocol protocol) {
  return protocol == ScaleProtocol::toledo_8217 ? "W" : "SI\r\n";
}

std::chrono::milliseconds reply_time(ScaleProtocol protocol) {
  return protocol == ScaleProtocol::toledo_8217 ? std::chrono::milliseconds(1000)
                                                : std::chrono::milliseconds(500);
}

std::string_view to_string(ScaleStatus status) {
  switch (status) {
    case ScaleStatus::ok:
      return "ok";
    case ScaleStatus::net:
      return "net";
    case ScaleStatus::moving:
      return "moving";
    case ScaleStatus::over_capacity:
      return "over_capacity";
    case ScaleStatus::under_zero:
      return "under_zero";
    case ScaleStatus::no_weight:
      return "no_weight";
    case ScaleStatus::busy:
      return "busy";
    case ScaleStatus::not_understood:
      return "not_understood";
    case ScaleStatus::garbled:
      return "garbled";
    case ScaleStatus::cannot_execute:
      return "cannot_execute";
    case ScaleStatus::scale_fault:
      return "scale_fault";
  }
  return "unknown";
}

std::optional<std::string> refusal(const ScaleReading& reading) {
  if (!reading.weight.empty()) return std::nullopt;
  switch (reading.status) {
    case ScaleStatus::ok:
    case ScaleStatus::net:
    case ScaleStatus::no_weight:
      return "the scale sent no weight";
    case ScaleStatus::moving:
      return "the scale is still settling";
    case ScaleStatus::over_capacity:
      return "the scale is over its capacity";
    case ScaleStatus::under_zero:
      return "the scale is below zero";
    case ScaleStatus::busy:
      return "the scale is busy";
    case ScaleStatus::not_understood:
      return "the scale did not understand the request";
    case ScaleStatus::garbled:
      return "the scale received the request garbled";
    case ScaleStatus::cannot_execute:
      return "the scale cannot weigh now";
    case ScaleStatus::scale_fault:
      return "the scale reports a fault";
  }
  return "the scale sent no weight";
}

ScaleReader::ScaleReader(ScaleProtocol protocol, std::string toledo_unit)
    : protocol_(protocol), toledo_unit_(std::move(toledo_unit)) {}

ScaleReader::Feed ScaleReader::feed(std::string_view bytes) {
  const std::string earlier = std::exchange(rest_, {});
  auto keep = [this](std::string_view first, std::string_view then) {
    rest_ = first.substr(0, kMostKept);
    rest_ += then.substr(0, kMostKept - rest_.size());
  };
  for (std::size_t at = 0; at < earlier.size(); ++at) {
    if (auto answer = step(earlier[at])) {
      keep(std::string_view(earlier).substr(at + 1), bytes);
      return std::move(*answer);
    }
  }
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (auto answer = step(bytes[at])) {
      keep(bytes.substr(at + 1), {});
      return std::move(*answer);
    }
  }
  return {std::nullopt};
}

std::optional<ScaleReader::Feed> ScaleReader::step(char byte) {
  byte = static_cast<char>(static_cast<unsigned char>(byte) & 0x7f);
  return protocol_ == ScaleProtocol::toledo_8217 ? step_toledo(byte) : step_mt_sics(byte);
}

std::optional<ScaleReader::Feed> ScaleReader::step_toledo(char byte) {
  if (byte == kStx) {
    // A frame broken off by the next one's start is noise: the whole one
    // that follows is the answer.
    const std::size_t broken = state_ == State::in_frame ? frame_.size() + 1 : 0;
    frame_.clear();
    state_ = State::in_frame;
    return dropped(broken);
  }
  if (state_ != State::in_frame) return dropped(1);
  // The status byte is any byte, a CR too: it follows the '?' by position.
  if (frame_ != "?" && byte == kCr) return finish_frame();
  if (!toledo_may_continue(frame_, byte) || frame_.size() == kMostKept) {
    frame_.clear();
    state_ = State::between;
    noise_ = 0;
    return Feed(broken_frame(protocol_));
  }
  frame_ += byte;
  return std::nullopt;
}

std::optional<ScaleReader::Feed> ScaleReader::step_mt_sics(char byte) {
  if (byte == kCr || byte == kLf) {
    // A line ends at either, so CR LF ends one and the LF after it is an
    // empty line; a balance set to end its lines with one of them is read
    // as well.
    if (state_ == State::in_frame) return finish_frame();
    state_ = State::between;
    return dropped(1);
  }
  switch (state_) {
    case State::between:
      // Every answer begins with an 'S' ("S S", "S I", ...) or an 'E' ("ES"):
      // any other line, such as the end of one cut off by an earlier read,
      // is dropped up to its end.
      if (byte != 'S' && byte != 'E') {
        state_ = State::in_noise;
        return dropped(1);
      }
      state_ = State::in_frame;
      frame_ = byte;
      return std::nullopt;
    case State::in_noise:
      return dropped(1);
    case State::in_frame:
      if (frame_.size() == kMostKept) {
        frame_.clear();
        state_ = State::in_noise;
        noise_ = 0;
        return Feed(broken_frame(protocol_));
      }
      frame_ += byte;
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<ScaleReader::Feed> ScaleReader::dropped(std::size_t count) {
  noise_ += count;
  if (noise_ <= kMostKept) return std::nullopt;
  noise_ = 0;
  return Feed(Error{"the scale sends bytes that are no " + std::string(protocol_name(protocol_)) +
                    " answer: are the serial line's speed and parity the scale's?"});
}

ScaleReader::Feed ScaleReader::finish_frame() {
  const std::string frame = std::exchange(frame_, {});
  state_ = State::between;
  noise_ = 0;
  if (protocol_ == ScaleProtocol::mt_sics) {
    if (auto reading = mt_sics_reading(frame)) return {std::move(reading)};
    return broken_frame(protocol_);
  }
  if (frame.size() == 2 && frame.front() == '?') {
    return {no_weight_reading(toledo_status(frame.back()))};
  }
  std::string_view weight = frame;
  const bool net = !weight.empty() && weight.back() == 'N';
  if (net) weight.remove_suffix(1);
  weight = trim_spaces(weight);
  if (!is_weight(weight, false)) return broken_frame(protocol_);
  return {weight_reading(weight, toledo_unit_, net ? ScaleStatus::net : ScaleStatus::ok)};
}

}  // namespace kavru::devices
