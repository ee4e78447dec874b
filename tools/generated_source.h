#pragma once
// What the build-time generators share: reading an input whole, and writing
// bytes as the elements of a C++ array, so that the program carries the data
// itself and reads nothing at run time.
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace kavru::tools {

inline bool read_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// "b0,b1,...," with a line break after every 24 bytes, for an array's braces.
inline std::string byte_list(const std::string& data) {
  std::ostringstream os;
  for (std::size_t i = 0; i < data.size(); ++i) {
    os << static_cast<unsigned>(static_cast<unsigned char>(data[i])) << ',';
    if (i % 24 == 23) os << '\n';
  }
  return os.str();
}

}  // namespace kavru::tools
