#pragma once
// What a test program may see of the shell: window events, the built menu,
// invocations, the invoke key, ..., one name and one JSON detail each. The
// shipped program has none.
#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>

namespace kavru {

using TestObserver = std::function<void(std::string_view what, const nlohmann::json& detail)>;

}  // namespace kavru
