// Any bytes from a scale, in any pieces, through the scale reader: it keeps
// no more than its bound, every weight it reads is the scale's decimal text
// with a printable unit and a state that agrees with it, and how the bytes
// were cut into reads changes nothing it answers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devices/scale_protocol.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using kavru::devices::ScaleProtocol;
using kavru::devices::ScaleReader;
using kavru::devices::ScaleReading;
using kavru::devices::ScaleStatus;
using kavru::fuzz::require;

// An answer as a string, so that two runs' answers compare: the reading's
// fields, or the error's message.
std::string describe(const ScaleReader::Feed& fed) {
  if (!fed) return "error " + fed.error().message;
  const ScaleReading& r = **fed;
  return r.weight + "|" + r.unit + "|" + (r.stable ? "stable" : "unstable") + "|" +
         std::string(kavru::devices::to_string(r.status));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

void check_weight(std::string_view weight, ScaleProtocol protocol) {
  if (!weight.empty() && (weight.front() == '-' || weight.front() == '+')) {
    require(protocol == ScaleProtocol::mt_sics, "only an MT-SICS weight has a sign");
    weight.remove_prefix(1);
  }
  require(!weight.empty(), "a weight has digits");
  require(std::count(weight.begin(), weight.end(), '.') <= 1, "a weight has one point at most");
  require(std::all_of(weight.begin(), weight.end(), [](char c) { return is_digit(c) || c == '.'; }),
          "a weight is digits and a point");
  require(weight.front() != '.' && weight.back() != '.', "a weight's point has digits each side");
}

void check_reading(const ScaleReading& r, ScaleProtocol protocol, std::string_view toledo_unit) {
  const bool weighed = !r.weight.empty();
  if (weighed) check_weight(r.weight, protocol);
  require(weighed == !r.unit.empty(), "a weight has a unit, and nothing else does");
  require(std::all_of(r.unit.begin(), r.unit.end(), [](char c) { return c > ' ' && c < '\x7f'; }),
          "the unit is printable ASCII");
  require(protocol == ScaleProtocol::mt_sics || !weighed || r.unit == toledo_unit,
          "a Toledo weight is in the reader's unit");
  const bool settled = r.status == ScaleStatus::ok || r.status == ScaleStatus::net;
  require(r.stable == settled, "stable exactly when settled");
  require(!settled || weighed, "a settled reading has a weight");
  require(!weighed || settled || r.status == ScaleStatus::moving, "a weight is settled or moving");
  require(r.status != ScaleStatus::net || protocol == ScaleProtocol::toledo_8217,
          "only a Toledo frame says net");
  require(kavru::devices::to_string(r.status) != "unknown", "every status has a word");
  const auto refused = kavru::devices::refusal(r);
  require(refused.has_value() == !weighed, "refused exactly when there is no weight");
  require(!refused || !refused->empty(), "a refusal says why");
}

// Feeds `pieces` in turn; after each answer, feeds nothing until the reader
// needs more, so that what it kept is read before the next piece. Every
// answer is checked and returned in order.
std::vector<std::string> run(ScaleProtocol protocol, std::string_view unit,
                             const std::vector<std::string_view>& pieces, std::size_t total) {
  ScaleReader reader(protocol, std::string(unit));
  std::vector<std::string> answers;
  for (std::string_view piece : pieces) {
    for (auto fed = reader.feed(piece);; fed = reader.feed("")) {
      require(reader.kept() <= ScaleReader::kMostKept, "the reader keeps at most its bound");
      if (fed.ok() && !fed->has_value()) break;
      if (fed.ok()) {
        check_reading(**fed, protocol, unit);
      } else {
        require(!fed.error().message.empty(), "an error says what went wrong");
      }
      answers.push_back(describe(fed));
      require(answers.size() <= total, "each answer takes at least one byte");
    }
  }
  return answers;
}

}  // namespace

// Bytes: a choice (bit 0: MT-SICS, else Toledo; bit 1: the Toledo unit "lb",
// else "kg"), then what the scale sends, cut into reads at each byte 0x1e.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const unsigned choice = kavru::fuzz::take_choice(rest);
  const ScaleProtocol protocol = choice & 1 ? ScaleProtocol::mt_sics : ScaleProtocol::toledo_8217;
  const std::string_view unit = choice & 2 ? "lb" : "kg";

  // The reads as cut, each at most the reader's bound (a longer one is fed
  // in parts of that size, since the reader keeps only that much of what
  // follows an answer); and the same bytes one at a time.
  std::vector<std::string_view> reads;
  std::string joined;
  for (bool last = false; !last;) {
    const std::size_t end = rest.find(kavru::fuzz::kFieldSeparator);
    last = end == std::string_view::npos;
    std::string_view field = rest.substr(0, end);
    rest.remove_prefix(last ? rest.size() : end + 1);
    joined += field;
    if (field.empty()) reads.push_back(field);
    for (; !field.empty(); field.remove_prefix(std::min(field.size(), ScaleReader::kMostKept))) {
      reads.push_back(field.substr(0, ScaleReader::kMostKept));
    }
  }
  std::vector<std::string_view> bytes;
  for (std::size_t at = 0; at < joined.size(); ++at)
    bytes.push_back(std::string_view(joined).substr(at, 1));

  const auto as_cut = run(protocol, unit, reads, joined.size());
  require(as_cut == run(protocol, unit, bytes, joined.size()),
          "the reads' sizes change none of the answers");
  // All at once: more than the reader keeps after an answer may be lost,
  // but what it answers is checked all the same.
  run(protocol, unit, {std::string_view(joined)}, joined.size());
  return 0;
}
