#pragma once
// Files of the source tree as the tests see them, and what is computed from
// them, so that expected values follow the files instead of being copied.
#include <fstream>
#include <iterator>
#include <string>

namespace kavru::test {

inline std::string read_source_file(const std::string& relative) {
  std::ifstream in(std::string(KAVRU_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A local page as the build put it together (see local_content/CMakeLists.txt).
inline std::string read_built_page(const std::string& name) {
  std::ifstream in(std::string(KAVRU_PAGES_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string base64(const std::string& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += kAlphabet[(v >> shift) & 63];
  }
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// A script's hash source from its SHA-256 digest in hex.
inline std::string script_hash_source(const std::string& hex) {
  std::string digest;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    digest.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return "'sha256-" + base64(digest) + "'";
}

// The policy sources that admit dist/retry.js and dist/diagnostics.js. Their
// digests are taken by CMake from the files themselves, apart from the
// generator that builds the asset table.
inline std::string retry_script_hash_source() {
  return script_hash_source(KAVRU_RETRY_SCRIPT_SHA256);
}

inline std::string diagnostics_script_hash_source() {
  return script_hash_source(KAVRU_DIAGNOSTICS_SCRIPT_SHA256);
}

}  // namespace kavru::test
