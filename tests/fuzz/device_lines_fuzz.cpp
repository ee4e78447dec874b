// Any bytes from a device, in any pieces, through a LineSplitter: each code
// must be valid UTF-8 without CR or LF, and the codes must be those of the
// whole stream split at once, each cut to the longest a code may be before
// it is decoded, whatever the pieces.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_decoding.h"
#include "devices/line_splitter.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using kavru::fuzz::require;
using kavru::fuzz::take_choice;

bool is_valid_utf8(const std::string& text) {
  try {
    (void)nlohmann::json(text).dump();
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

// The codes of the whole stream, split in one go.
std::vector<std::string> codes_at_once(std::string_view bytes, std::size_t longest) {
  std::vector<std::string> codes;
  std::string code;
  for (char c : bytes) {
    if (c != '\r' && c != '\n') {
      code.push_back(c);
      continue;
    }
    if (code.size() > longest) code.resize(longest);
    if (!code.empty()) codes.push_back(kavru::utf8_lossy(code));
    code.clear();
  }
  return codes;
}

}  // namespace

// Fields: the choices (the longest code, then the sizes of the pieces in
// turn, a 0 taken as a piece of nothing), then the bytes the device sends.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto fields = kavru::fuzz::split_fields(data, size, 2);
  std::string_view choices = fields[0];
  const std::size_t longest = take_choice(choices);
  const std::string_view bytes = fields[1];

  kavru::devices::LineSplitter splitter(longest);
  std::vector<std::string> codes;
  std::size_t turn = 0;
  std::size_t empty_pieces = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t piece = choices.empty()
                            ? bytes.size()
                            : static_cast<unsigned char>(choices[turn++ % choices.size()]);
    // Pieces of nothing are fed too, but not for ever.
    if (piece == 0 && ++empty_pieces > 64) piece = 1;
    for (auto& code : splitter.feed(bytes.substr(at, piece))) codes.push_back(std::move(code));
    at += piece;
  }

  for (const auto& code : codes) {
    require(!code.empty(), "no empty code");
    require(code.find_first_of("\r\n") == std::string::npos, "no CR or LF inside a code");
    require(is_valid_utf8(code), "a code is valid UTF-8");
  }
  require(codes == codes_at_once(bytes, longest), "the codes are the stream's, cut to the longest");
  return 0;
}
