#include "devices/scale_protocol.h"

#include <gtest/gtest.h>

#include <bitset>
#include <string>
#include <vector>

namespace kavru::devices {
namespace {

using namespace std::string_literals;
using namespace std::chrono_literals;

constexpr auto kToledo = ScaleProtocol::toledo_8217;
constexpr auto kSics = ScaleProtocol::mt_sics;
// Toledo frames start with STX, which a hex escape would run into the digits.
const std::string kStx = "\x02";

// What a feed answered: nothing yet, a reading, or an error's message.
struct Answer {
  enum class Kind { need_more, reading, error } kind;
  ScaleReading reading;
  std::string error;

  friend bool operator==(const Answer&, const Answer&) = default;
};

Answer answer_of(const ScaleReader::Feed& fed) {
  if (!fed) return {Answer::Kind::error, {}, fed.error().message};
  if (!*fed) return {Answer::Kind::need_more, {}, {}};
  return {Answer::Kind::reading, **fed, {}};
}

std::string describe(const Answer& a) {
  switch (a.kind) {
    case Answer::Kind::need_more:
      return "need more";
    case Answer::Kind::error:
      return "error: " + a.error;
    case Answer::Kind::reading:
      return "\"" + a.reading.weight + "\" \"" + a.reading.unit + "\" " +
             (a.reading.stable ? "stable " : "unstable ") +
             std::string(to_string(a.reading.status));
  }
  return "?";
}

ScaleReading weighed(std::string weight, std::string unit, ScaleStatus status) {
  return {std::move(weight), std::move(unit),
          status == ScaleStatus::ok || status == ScaleStatus::net, status};
}

ScaleReading state(ScaleStatus status) { return {"", "", false, status}; }

// How each byte goes over a 7E1 line: bit 7 set where the other seven hold
// an odd number of ones, as a port set to 8 data bits reads it.
std::string with_even_parity(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto bits = static_cast<unsigned char>(c);
    out += static_cast<char>(std::bitset<7>(bits).count() % 2 ? bits | 0x80 : bits);
  }
  return out;
}

struct AnswerCase {
  ScaleProtocol protocol;
  std::string bytes;
  // The reading, or nothing for an answer that is no answer (an error).
  std::optional<ScaleReading> reading;
  // How many of the bytes are read: the rest is kept for the next feed.
  std::size_t read;
};

AnswerCase whole(ScaleProtocol protocol, std::string bytes, std::optional<ScaleReading> reading) {
  const std::size_t size = bytes.size();
  return {protocol, std::move(bytes), std::move(reading), size};
}

// An MT-SICS answer is whole at its CR; the LF after it waits for the next.
AnswerCase line(const std::string& text, std::optional<ScaleReading> reading) {
  return {kSics, text + "\r\n", std::move(reading), text.size() + 1};
}

std::vector<AnswerCase> answer_cases() {
  using enum ScaleStatus;
  return {
      // Toledo 8217: a stable gross weight, as the scale wrote it.
      whole(kToledo, kStx + "01.234\r", weighed("01.234", "kg", ok)),
      whole(kToledo, kStx + "00.000\r", weighed("00.000", "kg", ok)),
      // Pounds, WW.WW, and a scale that pads with spaces rather than zeros.
      whole(kToledo, kStx + "02.50\r", weighed("02.50", "kg", ok)),
      whole(kToledo, kStx + "  1.234 \r", weighed("1.234", "kg", ok)),
      whole(kToledo, kStx + "1234\r", weighed("1234", "kg", ok)),
      // Net: an N before the CR.
      whole(kToledo, kStx + "01.234N\r", weighed("01.234", "kg", net)),
      whole(kToledo, kStx + " 0.500N\r", weighed("0.500", "kg", net)),
      // Status frames: the bits of the byte after '?', in either style of
      // letter (bit 5 set on one model, clear on another).
      whole(kToledo, "\x02?A\r", state(moving)),
      whole(kToledo, "\x02?a\r", state(moving)),
      whole(kToledo, "\x02?B\r", state(over_capacity)),
      whole(kToledo, "\x02?b\r", state(over_capacity)),
      whole(kToledo, "\x02?D\r", state(under_zero)),
      whole(kToledo, "\x02?d\r", state(under_zero)),
      // Over capacity or under zero while moving: the state that refuses.
      whole(kToledo, "\x02?C\r", state(over_capacity)),
      whole(kToledo, "\x02?E\r", state(under_zero)),
      // Outside the zero capture range, centre of zero: no weight all the same.
      whole(kToledo, "\x02?H\r", state(no_weight)),
      whole(kToledo, "\x02?P\r", state(no_weight)),
      whole(kToledo, "\x02?@\r", state(no_weight)),
      // The status byte goes by position: a CR there is motion, under zero
      // and outside the zero range.
      whole(kToledo, "\x02?\r\r", state(under_zero)),
      // Frames that cannot be a Toledo answer. Negative weights come only as
      // status, so a sign is as wrong as a letter.
      whole(kToledo, "\x02\r", std::nullopt),
      whole(kToledo, kStx + "1.2.3\r", std::nullopt),
      whole(kToledo, kStx + ".5\r", std::nullopt),
      whole(kToledo, kStx + "5.\r", std::nullopt),
      whole(kToledo, kStx + "1 2\r", std::nullopt),
      whole(kToledo, "\x02N\r", std::nullopt),
      {kToledo, kStx + "-1.234\r", std::nullopt, 2},
      {kToledo, kStx + "12x4\r", std::nullopt, 4},
      {kToledo, kStx + "1.2N5\r", std::nullopt, 6},
      {kToledo, "\x02?A5\r", std::nullopt, 4},
      {kToledo, kStx + "1?\r", std::nullopt, 3},

      // MT-SICS: stable (S S) and dynamic (S D) values, sign and leading
      // zeros as sent, the unit the balance names.
      line("S S     100.00 g", weighed("100.00", "g", ok)),
      line("S D     100.02 g", weighed("100.02", "g", moving)),
      line("S S    -12.345 kg", weighed("-12.345", "kg", ok)),
      line("S S    +12.345 kg", weighed("+12.345", "kg", ok)),
      line("S S -   12.345 kg", weighed("-12.345", "kg", ok)),
      line("S S    0012.00 lb", weighed("0012.00", "lb", ok)),
      line("S D         -0 ct", weighed("-0", "ct", moving)),
      // Not now, overload, underload, and the errors.
      line("S I", state(busy)),
      line("S +", state(over_capacity)),
      line("S -", state(under_zero)),
      line("ES", state(not_understood)),
      line("ET", state(garbled)),
      line("EL", state(cannot_execute)),
      // A weigh module's hardware fault in the value field.
      line("S S  Error 10b", state(scale_fault)),
      line("S D  Error 2", state(scale_fault)),
      // A balance set to end its lines with CR only, or LF only.
      whole(kSics, "S S     100.00 g\r", weighed("100.00", "g", ok)),
      whole(kSics, "S S     100.00 g\n", weighed("100.00", "g", ok)),
      // Lines that begin as an answer does but are none.
      line("S", std::nullopt),
      line("S X", std::nullopt),
      line("S S", std::nullopt),
      line("S S     100.00", std::nullopt),
      line("S S     100.00 g extra", std::nullopt),
      line("S S     1.0.0 g", std::nullopt),
      line("S S     -.5 g", std::nullopt),
      line("S S     12a g", std::nullopt),
      line("S S - - 12 g", std::nullopt),
      line("S S     100.00 g\x01", std::nullopt),
      line("EX", std::nullopt),
      line("E S", std::nullopt),
  };
}

// Feeds `bytes` one at a time; the answer, and how many bytes it took.
std::pair<Answer, std::size_t> fed_bytewise(ScaleReader& reader, std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    Answer got = answer_of(reader.feed(bytes.substr(at, 1)));
    EXPECT_LE(reader.kept(), ScaleReader::kMostKept);
    if (got.kind != Answer::Kind::need_more) return {got, at + 1};
  }
  return {Answer{Answer::Kind::need_more, {}, {}}, bytes.size()};
}

TEST(ScaleProtocol, EachAnswerReadWholeByteByByteAndWithParity) {
  for (const auto& c : answer_cases()) {
    const auto expected = [&](const Answer& got) {
      if (c.reading) return got == Answer{Answer::Kind::reading, *c.reading, {}};
      return got.kind == Answer::Kind::error;
    };
    const std::string what = testing::PrintToString(c.bytes);
    ScaleReader at_once(c.protocol);
    const Answer got = answer_of(at_once.feed(c.bytes));
    EXPECT_TRUE(expected(got)) << what << ": " << describe(got);
    EXPECT_EQ(at_once.kept(), c.bytes.size() - c.read) << what;

    ScaleReader bytewise(c.protocol);
    const auto [one_by_one, taken] = fed_bytewise(bytewise, c.bytes);
    EXPECT_EQ(one_by_one, got) << what << " byte by byte: " << describe(one_by_one);
    EXPECT_EQ(taken, c.read) << what << " byte by byte";

    ScaleReader parity(c.protocol);
    const Answer with_parity = answer_of(parity.feed(with_even_parity(c.bytes)));
    EXPECT_EQ(with_parity, got) << what << " with parity: " << describe(with_parity);
  }
}

TEST(ScaleProtocol, ToledoStatusIsItsBitsWhateverTheLetter) {
  for (int byte = 0; byte < 0x80; ++byte) {
    if (byte == 0x02) continue;  // STX starts a frame anew
    ScaleReader reader(kToledo);
    const Answer got = answer_of(reader.feed("\x02?"s + static_cast<char>(byte) + "\r"));
    // Bits 3 to 6 differ between models and say nothing of the weight.
    ScaleReader lowest(kToledo);
    const Answer same =
        answer_of(lowest.feed("\x02?"s + static_cast<char>((byte & 0x07) | 0x40) + "\r"));
    EXPECT_EQ(got, same) << byte;
    ASSERT_EQ(got.kind, Answer::Kind::reading) << byte;
    EXPECT_EQ(got.reading.weight, "") << byte;
    EXPECT_FALSE(got.reading.stable) << byte;
  }
}

TEST(ScaleProtocol, TheToledoUnitIsTheReaders) {
  ScaleReader reader(kToledo, "lb");
  EXPECT_EQ(answer_of(reader.feed(kStx + "02.50N\r")).reading,
            weighed("02.50", "lb", ScaleStatus::net));
  EXPECT_EQ(answer_of(reader.feed("\x02?D\r")).reading, state(ScaleStatus::under_zero));
  ScaleReader sics(kSics, "lb");
  EXPECT_EQ(answer_of(sics.feed("S S  1.5 kg\r\n")).reading, weighed("1.5", "kg", ScaleStatus::ok));
}

TEST(ScaleProtocol, TwoAnswersInOneReadAreReadOneAFeed) {
  struct Case {
    ScaleProtocol protocol;
    std::string bytes;
    ScaleReading first, second;
  } cases[] = {
      {kToledo, kStx + "01.234\r" + kStx + "?A\r", weighed("01.234", "kg", ScaleStatus::ok),
       state(ScaleStatus::moving)},
      {kSics, "S D     100.02 g\r\nS S     100.00 g\r\n",
       weighed("100.02", "g", ScaleStatus::moving), weighed("100.00", "g", ScaleStatus::ok)},
      {kSics, "S I\r\nES\r\n", state(ScaleStatus::busy), state(ScaleStatus::not_understood)},
  };
  for (const auto& c : cases) {
    ScaleReader reader(c.protocol);
    EXPECT_EQ(answer_of(reader.feed(c.bytes)), (Answer{Answer::Kind::reading, c.first, {}}));
    EXPECT_GT(reader.kept(), 0u);
    EXPECT_EQ(answer_of(reader.feed("")), (Answer{Answer::Kind::reading, c.second, {}}));
    EXPECT_EQ(answer_of(reader.feed("")).kind, Answer::Kind::need_more);
  }
  // The kept bytes come before the next read's.
  ScaleReader reader(kToledo);
  EXPECT_EQ(answer_of(reader.feed(kStx + "1.0\r" + kStx + "2.")).reading.weight, "1.0");
  EXPECT_EQ(answer_of(reader.feed("5\r")).reading.weight, "2.5");
}

TEST(ScaleProtocol, NoiseBeforeAFrameIsDropped) {
  struct Case {
    ScaleProtocol protocol;
    std::string bytes;
    ScaleReading reading;
  } cases[] = {
      {kToledo, "xy\0\r\n\x7f?A"s + kStx + "01.234\r", weighed("01.234", "kg", ScaleStatus::ok)},
      // A frame broken off by the next one's start.
      {kToledo, kStx + "01.2" + kStx + "01.234\r", weighed("01.234", "kg", ScaleStatus::ok)},
      {kToledo, "\x02?\x02?B\r", state(ScaleStatus::over_capacity)},
      // The end of a line cut off by an earlier read, and empty lines.
      {kSics, "00 g\r\n\r\n\nS S     100.00 g\r\n", weighed("100.00", "g", ScaleStatus::ok)},
      {kSics, "\0\x01xS S 1 g\r\nS I\r\n"s, state(ScaleStatus::busy)},
  };
  for (const auto& c : cases) {
    ScaleReader reader(c.protocol);
    EXPECT_EQ(answer_of(reader.feed(c.bytes)), (Answer{Answer::Kind::reading, c.reading, {}}))
        << testing::PrintToString(c.bytes);
    ScaleReader bytewise(c.protocol);
    EXPECT_EQ(fed_bytewise(bytewise, c.bytes).first, (Answer{Answer::Kind::reading, c.reading, {}}))
        << testing::PrintToString(c.bytes) << " byte by byte";
  }
}

TEST(ScaleProtocol, AnAnswerCutShortNeedsMore) {
  const std::pair<ScaleProtocol, std::string> cases[] = {
      {kToledo, ""},
      {kToledo, "\x02"},
      {kToledo, kStx + "01.23"},
      {kToledo, kStx + "01.234N"},
      {kToledo, "\x02?"},
      {kToledo, "\x02?A"},
      {kSics, ""},
      {kSics, "S"},
      {kSics, "S S     100"},
      {kSics, "S S     100.00 g"},
      {kSics, "\r\n"},
  };
  for (const auto& [protocol, bytes] : cases) {
    ScaleReader reader(protocol);
    EXPECT_EQ(answer_of(reader.feed(bytes)).kind, Answer::Kind::need_more)
        << testing::PrintToString(bytes);
    EXPECT_LE(reader.kept(), ScaleReader::kMostKept);
  }
  // And the rest, when it comes, finishes it.
  ScaleReader reader(kSics);
  EXPECT_EQ(answer_of(reader.feed("S S     100")).kind, Answer::Kind::need_more);
  EXPECT_EQ(reader.kept(), 11u);
  EXPECT_EQ(answer_of(reader.feed(".00 g\r\n")).reading, weighed("100.00", "g", ScaleStatus::ok));
}

TEST(ScaleProtocol, EndlessNoiseIsBoundedThenAnError) {
  struct Case {
    ScaleProtocol protocol;
    std::string noise;
    std::string frame;
    ScaleReading reading;
  } cases[] = {
      // Bytes that start no frame: a line at the wrong speed reads so.
      {kToledo, std::string(1000, 'x'), kStx + "01.234\r",
       weighed("01.234", "kg", ScaleStatus::ok)},
      {kToledo, std::string(1000, '\x02'), kStx + "01.234\r",
       weighed("01.234", "kg", ScaleStatus::ok)},
      {kSics, std::string(1000, 'x'), "\r\nS I\r\n", state(ScaleStatus::busy)},
      {kSics, std::string(1000, '\n'), "S I\r\n", state(ScaleStatus::busy)},
      // A frame that never ends.
      {kToledo, kStx + std::string(1000, '0'), kStx + "01.234\r",
       weighed("01.234", "kg", ScaleStatus::ok)},
      {kSics, "S S" + std::string(1000, ' '), "\r\nS I\r\n", state(ScaleStatus::busy)},
  };
  for (const auto& c : cases) {
    const std::string what = testing::PrintToString(c.noise.substr(0, 4));
    // One byte at a time: the noise is held to the bound, and answered with
    // an error once it passes it.
    ScaleReader bytewise(c.protocol);
    const auto [first, taken] = fed_bytewise(bytewise, c.noise);
    EXPECT_EQ(first.kind, Answer::Kind::error) << what;
    EXPECT_LE(taken, ScaleReader::kMostKept + 2) << what;
    EXPECT_GE(taken, ScaleReader::kMostKept) << what;

    // All at once: an error, at most kMostKept bytes kept.
    ScaleReader reader(c.protocol);
    EXPECT_EQ(answer_of(reader.feed(c.noise)).kind, Answer::Kind::error) << what;
    EXPECT_LE(reader.kept(), ScaleReader::kMostKept) << what;
    // Then the next frame after it is read: the reader looked for its start.
    Answer after = answer_of(reader.feed(c.frame));
    for (int more = 0; after.kind == Answer::Kind::error && more < 40; ++more) {
      after = answer_of(reader.feed(""));
    }
    EXPECT_EQ(after, (Answer{Answer::Kind::reading, c.reading, {}}))
        << what << ": " << describe(after);
    EXPECT_LE(reader.kept(), ScaleReader::kMostKept) << what;
  }
}

TEST(ScaleProtocol, AfterABrokenFrameTheNextOneIsRead) {
  ScaleReader toledo(kToledo);
  EXPECT_EQ(answer_of(toledo.feed(kStx + "12x4\r" + kStx + "5.5\r")).kind, Answer::Kind::error);
  EXPECT_EQ(answer_of(toledo.feed("")).reading.weight, "5.5");
  ScaleReader sics(kSics);
  EXPECT_EQ(answer_of(sics.feed("S X\r\nS S 7 g\r\n")).kind, Answer::Kind::error);
  EXPECT_EQ(answer_of(sics.feed("")).reading.weight, "7");
}

TEST(ScaleProtocol, ErrorsSayWhatTheScaleSent) {
  ScaleReader toledo(kToledo);
  EXPECT_EQ(answer_of(toledo.feed(kStx + "1x")).error,
            "the scale sent an answer that does not read as Toledo 8217");
  EXPECT_EQ(answer_of(toledo.feed(std::string(100, 'x'))).error,
            "the scale sends bytes that are no Toledo 8217 answer: are the serial line's speed and "
            "parity the scale's?");
  ScaleReader sics(kSics);
  EXPECT_EQ(answer_of(sics.feed("S X\r\n")).error,
            "the scale sent an answer that does not read as MT-SICS");
}

TEST(ScaleProtocol, RefusalsForTheCashier) {
  using enum ScaleStatus;
  const std::pair<ScaleStatus, const char*> cases[] = {
      {moving, "the scale is still settling"},
      {over_capacity, "the scale is over its capacity"},
      {under_zero, "the scale is below zero"},
      {no_weight, "the scale sent no weight"},
      {busy, "the scale is busy"},
      {not_understood, "the scale did not understand the request"},
      {garbled, "the scale received the request garbled"},
      {cannot_execute, "the scale cannot weigh now"},
      {scale_fault, "the scale reports a fault"},
  };
  for (const auto& [status, message] : cases) {
    EXPECT_EQ(refusal(state(status)), std::optional<std::string>(message)) << to_string(status);
  }
  // A weight is no refusal, settled or not.
  EXPECT_EQ(refusal(weighed("1.000", "kg", ok)), std::nullopt);
  EXPECT_EQ(refusal(weighed("1.000", "kg", net)), std::nullopt);
  EXPECT_EQ(refusal(weighed("1.002", "kg", moving)), std::nullopt);
}

TEST(ScaleProtocol, StatusWords) {
  using enum ScaleStatus;
  const std::pair<ScaleStatus, const char*> cases[] = {
      {ok, "ok"},
      {net, "net"},
      {moving, "moving"},
      {over_capacity, "over_capacity"},
      {under_zero, "under_zero"},
      {no_weight, "no_weight"},
      {busy, "busy"},
      {not_understood, "not_understood"},
      {garbled, "garbled"},
      {cannot_execute, "cannot_execute"},
      {scale_fault, "scale_fault"},
  };
  for (const auto& [status, word] : cases) EXPECT_EQ(to_string(status), word);
}

TEST(ScaleProtocol, SettingsWordsRequestsAndWaits) {
  EXPECT_EQ(*parse_scale_protocol("toledo-8217"), kToledo);
  EXPECT_EQ(*parse_scale_protocol("mt-sics"), kSics);
  for (const char* wrong : {"", "toledo", "Toledo-8217", "mt_sics", "mt-sics ", "sics"}) {
    const auto parsed = parse_scale_protocol(wrong);
    ASSERT_FALSE(parsed.ok()) << wrong;
    EXPECT_EQ(parsed.error().message, "toledo-8217 or mt-sics, not \""s + wrong + "\"");
  }
  for (const char* unit : {"kg", "lb", "g", "oz", "kg/lb-ab"})
    EXPECT_EQ(*parse_scale_unit(unit), unit);
  for (const char* wrong : {"", "k g", "kilograms", "kg\r", "\xc2\xb5g"}) {
    EXPECT_FALSE(parse_scale_unit(wrong).ok()) << wrong;
  }
  EXPECT_EQ(weight_request(kToledo), "W");
  EXPECT_EQ(weight_request(kSics), "SI\r\n");
  EXPECT_EQ(reply_time(kToledo), 1000ms);
  EXPECT_EQ(reply_time(kSics), 500ms);
}

}  // namespace
}  // namespace kavru::devices
