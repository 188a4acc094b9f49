// SPDX-License-Identifier: MIT
#include "platform/user_names.h"

#include <fcntl.h>

#include <optional>
#include <string_view>

namespace cord {
namespace {

// The whole file at `path`, or "" when it cannot be read.
std::string ReadWhole(HostFs& fs, const std::string& path) {
  const int fd = fs.Open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string text;
  char buffer[8192];
  ssize_t n;
  // A failed read ends the loop too, and what came before it is kept.
  while ((n = fs.Read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  fs.Close(fd);
  return text;
}

// The first field of the line of `table` (lines "name:password:id:...", as
// /etc/passwd and /etc/group have them) whose third field is `number`, or
// nothing.
std::optional<std::string> NameWithId(const std::string& table, const std::string& number) {
  std::string_view rest = table;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    const std::size_t third =
        second == std::string_view::npos ? second : line.find(':', second + 1);
    const std::string_view id = second == std::string_view::npos
                                    ? std::string_view()
                                    : line.substr(second + 1, third - second - 1);
    if (first == 0 || first == std::string_view::npos || id != number) continue;
    return std::string(line.substr(0, first));
  }
  return std::nullopt;
}

}  // namespace

std::string UserName(HostFs& fs, uid_t uid) {
  const std::string number = std::to_string(uid);
  return NameWithId(ReadWhole(fs, "/etc/passwd"), number).value_or("user " + number);
}

std::string GroupName(HostFs& fs, gid_t gid) {
  const std::string number = std::to_string(gid);
  return NameWithId(ReadWhole(fs, "/etc/group"), number).value_or("group " + number);
}

}  // namespace cord
