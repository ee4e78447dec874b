// Text decoding: percent-decoding, lossy UTF-8, the log-line escape and the
// URL parser's code-point conversion, on arbitrary bytes.
#include <nlohmann/json.hpp>

#include "common/log_line.h"
#include "common/text_decoding.h"
#include "tests/fuzz/fuzz_input.h"
#include "url/url_text.h"

namespace {

using kavru::fuzz::require;

bool is_valid_utf8(const std::string& text) {
  // The JSON library's dump() throws type_error on invalid UTF-8 under its default strict
  // handling, which makes it a check independent of the decoders under test.
  try {
    (void)nlohmann::json(text).dump();
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::string lossy = kavru::utf8_lossy(bytes);
  require(is_valid_utf8(lossy), "utf8_lossy gives valid UTF-8");
  require(kavru::utf8_lossy(lossy) == lossy, "utf8_lossy keeps valid UTF-8 as it is");
  if (is_valid_utf8(std::string(bytes))) require(lossy == bytes, "valid input passes unchanged");

  const std::string decoded = kavru::percent_decode(bytes);
  // An escape shrinks from three bytes to one. The plain result may be invalid UTF-8, as "%FF"
  // becomes the single byte 0xFF, so only the lossy variant is held to validity.
  require(decoded.size() <= bytes.size(), "percent-decoding never grows the text");
  require(is_valid_utf8(kavru::percent_decode_lossy(bytes)), "percent_decode_lossy gives UTF-8");

  const std::string escaped = kavru::escape_for_log_line(bytes);
  for (char c : escaped) {
    const auto b = static_cast<unsigned char>(c);
    require(b >= 0x20 && b < 0x7f, "a log line holds printable ASCII only");
  }

  const std::u32string points = kavru::url::to_code_points(bytes);
  const std::string reencoded = kavru::url::to_utf8(points);
  // Both decoders must agree even on how many U+FFFD a broken sequence becomes, or the two texts
  // would differ in length.
  require(reencoded == lossy, "code points read back as the lossy text");
  std::string storage;
  require(kavru::url::valid_utf8(bytes, storage) == lossy, "the URL parser reads the lossy text");
  for (auto set : {kavru::url::EncodeSet::c0_control, kavru::url::EncodeSet::path,
                   kavru::url::EncodeSet::component}) {
    // The re-encoded text already holds U+FFFD where the input was broken, so a raw 0xFF byte must
    // come out as %EF%BF%BD and not as %FF, whichever set is used.
    require(kavru::url::percent_encode(bytes, set) == kavru::url::percent_encode(reencoded, set),
            "percent-encoding reads invalid sequences as U+FFFD");
  }
  return 0;
}
