/*
 * Decides from owner and mode bits alone whether a settings file and its folder are writable by
 * root only. It does not touch the file system: the caller supplies both sets of facts, and the
 * first fault found is returned.
 */
#include "shop/settings_file.h"

#include <sys/stat.h>

namespace kavru::shop {

namespace {

std::string owned_by(std::uint32_t owner) {
  return "owned by uid " + std::to_string(owner) + ", not by root";
}

Result<void> check(std::string_view path, std::string_view what, const FileFacts& facts) {
  const std::string name = std::string(path) + (what.empty() ? "" : std::string(what));
  if (facts.owner != 0) return Error{name + " is " + owned_by(facts.owner)};
  // Mode 0644 passes both tests, 0664 stops here and 0646 at the next one.
  if (facts.mode & S_IWGRP) return Error{name + " is writable by its group"};
  if (facts.mode & S_IWOTH) return Error{name + " is writable by every user"};
  return {};
}

}  // namespace

Result<void> check_settings_file(std::string_view path, const FileFacts& file,
                                 const FileFacts& folder) {
  if (!S_ISREG(file.mode)) return Error{std::string(path) + " is not a plain file"};
  if (auto checked = check(path, "", file); !checked) return checked;
  // A folder others may write lets them put another file in its place.
  const auto slash = path.rfind('/');
  // "/etc/kavru-pos/shop.conf" gives "/etc/kavru-pos"; a bare "shop.conf" gives ".", the current
  // folder.
  const std::string_view folder_path =
      slash == std::string_view::npos ? "." : path.substr(0, slash);
  if (!S_ISDIR(folder.mode)) return Error{std::string(folder_path) + " is not a folder"};
  return check(folder_path, "", folder);
}

}  // namespace kavru::shop
