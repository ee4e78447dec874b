#pragma once
// A till's own settings file, which configuration management writes as
// root: what makes it trustworthy enough to name the till's printers and
// devices. Only root may have written it: a file another user owns, or one
// its group or anyone may write, could point the till's receipts anywhere.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

namespace kavru::shop {

// Where a fleet build reads its till's settings.
inline constexpr std::string_view kTillSettingsPath = "/etc/kavru-pos/shop.conf";

// What the file system says of the file, or of its folder.
struct FileFacts {
  std::uint32_t owner = 0;  // uid
  std::uint32_t mode = 0;   // st_mode
};

// Whether `file` (at `path`), in `folder`, is one only root could have
// written; the error says what is wrong in one line that names the path.
Result<void> check_settings_file(std::string_view path, const FileFacts& file,
                                 const FileFacts& folder);

}  // namespace kavru::shop
