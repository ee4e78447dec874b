#include "app/till_settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shop/settings_file.h"

namespace kavru {

namespace {

// A settings file is a few kilobytes; anything near this is no settings file.
constexpr off_t kLargestFile = 1 << 20;

struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

shop::FileFacts facts_of(const struct stat& status) {
  return {static_cast<std::uint32_t>(status.st_uid), static_cast<std::uint32_t>(status.st_mode)};
}

Error cannot_read(const std::string& path, int error) {
  return Error{path + " cannot be read: " + std::strerror(error)};
}

}  // namespace

Result<std::optional<std::string>> read_till_settings_file(const std::string& path) {
  // The file is opened once, without following a link, and what is checked
  // is what was opened: no other file can be put in its place meanwhile.
  Descriptor file{open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
  if (file.fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    if (errno == ELOOP) return Error{path + " is not a plain file"};
    return cannot_read(path, errno);
  }
  struct stat file_status {};
  if (fstat(file.fd, &file_status) != 0) return cannot_read(path, errno);
  const auto slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  struct stat folder_status {};
  if (stat(folder.c_str(), &folder_status) != 0) return cannot_read(folder, errno);
  if (auto trusted =
          shop::check_settings_file(path, facts_of(file_status), facts_of(folder_status));
      !trusted) {
    return trusted.error();
  }
  if (file_status.st_size > kLargestFile) return Error{path + " is larger than 1 MiB"};
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t got = read(file.fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return cannot_read(path, errno);
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    if (static_cast<off_t>(text.size()) > kLargestFile)
      return Error{path + " is larger than 1 MiB"};
  }
  return std::optional<std::string>(std::move(text));
}

}  // namespace kavru
