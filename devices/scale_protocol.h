#pragma once
// What a counter scale says over its serial line, and what to send it: the
// Toledo 8217 protocol (one request byte, STX ... CR answers) and MT-SICS
// level 0 (CR LF lines). Pure: the device port moves the bytes; this reads
// them, in whatever pieces the reads give.
//
// A weight is handed on as the scale's own text, never as a number: a
// certified scale's reading is its digits and its resolution (three decimals
// stay three, "01.234" stays "01.234", leading zeros kept), and turning it
// into a float and back could show the customer a weight the scale did not.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace kavru::devices {

enum class ScaleProtocol { toledo_8217, mt_sics };

// The shop settings' words: "toledo-8217" or "mt-sics".
Result<ScaleProtocol> parse_scale_protocol(std::string_view text);

// A Toledo scale's unit, which its frames never carry, as the settings give
// it: 1 to 8 printable ASCII characters, no space ("kg", "lb", "g").
Result<std::string> parse_scale_unit(std::string_view text);

// The bytes that ask for one weight. Toledo: "W", no terminator. MT-SICS:
// "SI" CR LF, the immediate value: "S" would hold its answer until the
// weight settles, or until a timeout of the balance's own whose length we
// cannot know, while a cashier waits; SI answers at once, "S D" while the
// load still moves, and the page asks again.
std::string_view weight_request(ScaleProtocol protocol);

// How long a read waits for the whole answer before it says the scale did
// not answer. Toledo: a second (drivers read the answer 200 ms after the
// request and take a second of silence as its end). MT-SICS: SI answers at
// once, so half a second is several of a balance's reading intervals and
// the line time of its longest answer.
std::chrono::milliseconds reply_time(ScaleProtocol protocol);

enum class ScaleStatus {
  ok,              // a settled gross weight
  net,             // a settled net weight (the scale holds a tare)
  moving,          // still settling: MT-SICS "S D" with its value, Toledo with none
  over_capacity,   // Toledo status bit 1, MT-SICS "S +"
  under_zero,      // Toledo status bit 2, MT-SICS "S -" (also a missing pan)
  no_weight,       // a Toledo status frame with none of the above bits
  busy,            // MT-SICS "S I": not now
  not_understood,  // MT-SICS "ES": an unknown command
  garbled,         // MT-SICS "ET": the request came garbled (parity, break)
  cannot_execute,  // MT-SICS "EL": the scale cannot carry it out
  scale_fault,     // MT-SICS "S S Error ...": a weigh module's hardware fault
};

// One finished answer. `weight` is the scale's text with its spaces trimmed:
// digits, at most one '.' with a digit on each side, and for MT-SICS the sign
// it sent ('-' or '+'); `unit` is the MT-SICS answer's, or the Toledo
// reader's. Both are empty when the scale sent no weight. `stable` holds for
// ok and net only.
struct ScaleReading {
  std::string weight;
  std::string unit;
  bool stable = false;
  ScaleStatus status = ScaleStatus::ok;

  friend bool operator==(const ScaleReading&, const ScaleReading&) = default;
};

// The page's word for a status: "ok", "net", "moving", "over_capacity", ...
std::string_view to_string(ScaleStatus status);

// Why a reading gives the page no weight, as a cashier can read it ("the
// scale is over its capacity"); nothing when it has one (a moving weight
// included: `stable` tells the page to wait).
std::optional<std::string> refusal(const ScaleReading& reading);

// Reads a scale's answers from the bytes as they arrive: one at a time, many
// answers at once, or noise first. Bit 7 of every byte is dropped: the
// platform sets a Toledo's 7E1 line as such, but a line set to 8 data bits
// reads the parity there, and no answer of either protocol uses it.
class ScaleReader {
 public:
  // The most bytes the reader keeps between calls, and the most noise it
  // drops in a row before it says the line carries no answers.
  static constexpr std::size_t kMostKept = 64;

  // Nothing yet (the answer is not whole), one answer, or an Error when the
  // bytes cannot be an answer: a frame broken off by a byte it cannot hold,
  // or longer than kMostKept, or more than kMostKept bytes of noise with no
  // frame (a line set to the wrong speed or framing reads so).
  using Feed = Result<std::optional<ScaleReading>>;

  // `toledo_unit` is the unit of a Toledo scale's weights (see
  // parse_scale_unit); MT-SICS answers name their own.
  explicit ScaleReader(ScaleProtocol protocol, std::string toledo_unit = "kg");

  // Reads `bytes` up to the end of the first answer (or error) they finish,
  // and keeps the bytes after it for the next call, their first kMostKept
  // only. An MT-SICS answer is whole at its CR (or a lone LF: a balance
  // may be set to end lines so); the LF after it is an empty line, dropped.
  // Noise before a frame start (a Toledo STX; an MT-SICS line that does not
  // begin as an answer does, up to its end) is dropped, and a Toledo frame
  // broken off by the next STX is too. After an error the reader looks for
  // the next frame start.
  Feed feed(std::string_view bytes);

  // How many bytes the reader holds: never more than kMostKept.
  std::size_t kept() const { return frame_.size() + rest_.size(); }

 private:
  enum class State { between, in_frame, in_noise };

  std::optional<Feed> step(char byte);
  std::optional<Feed> step_toledo(char byte);
  std::optional<Feed> step_mt_sics(char byte);
  std::optional<Feed> dropped(std::size_t count);
  Feed finish_frame();

  ScaleProtocol protocol_;
  std::string toledo_unit_;
  State state_ = State::between;
  std::string frame_;      // the frame so far (Toledo: after its STX)
  std::string rest_;       // what came after the last answer, not read yet
  std::size_t noise_ = 0;  // bytes dropped since the last answer
};

}  // namespace kavru::devices
