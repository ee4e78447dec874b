#pragma once
// Comparing secrets without telling a timing observer where they differ.
#include <string_view>

namespace kavru {

// Byte-for-byte equality whose running time depends only on the lengths.
bool constant_time_equals(std::string_view a, std::string_view b);

}  // namespace kavru
