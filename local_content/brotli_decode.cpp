/*
 * Unpacks a Brotli stream by feeding it through two fixed 4096-byte buffers into a growing string.
 * Each turn of the loop refills the input if it is used up, lets the decoder run once, saves what
 * it produced and then acts on the result. Partial output is dropped on failure.
 */
#include "local_content/brotli_decode.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace kavru {

namespace {

constexpr std::size_t kChunk = 4096;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

std::optional<std::string> brotli_decode(std::string_view compressed) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  std::string decoded;
  decoded.reserve(compressed.size());
  std::array<std::uint8_t, kChunk> in_buffer;
  std::array<std::uint8_t, kChunk> out_buffer;
  std::size_t consumed = 0;
  std::size_t available_in = 0;
  const std::uint8_t* next_in = in_buffer.data();

  for (;;) {
    // Refilled only when empty, or unread bytes would be overwritten. An input of 10000 bytes goes
    // in as 4096, 4096 and 1808.
    if (available_in == 0 && consumed < compressed.size()) {
      available_in = std::min(kChunk, compressed.size() - consumed);
      std::memcpy(in_buffer.data(), compressed.data() + consumed, available_in);
      consumed += available_in;
      next_in = in_buffer.data();
    }
    std::size_t available_out = out_buffer.size();
    std::uint8_t* next_out = out_buffer.data();
    BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // Saved before the result is examined, because the call that reports success can also deliver
    // the last bytes.
    decoded.append(reinterpret_cast<const char*>(out_buffer.data()),
                   out_buffer.size() - available_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        return decoded;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        // Empty input ends here too, as 0 == 0 on the first turn.
        if (consumed == compressed.size()) return std::nullopt;  // truncated
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

}  // namespace kavru
