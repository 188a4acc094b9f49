// SPDX-License-Identifier: MIT
#include "platform/user_names.h"

#include <fcntl.h>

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

}  // namespace

std::string UserName(HostFs& fs, uid_t uid) {
  const std::string passwd = ReadWhole(fs, "/etc/passwd");
  const std::string number = std::to_string(uid);
  // Lines "name:password:uid:gid:...".
  std::string_view rest = passwd;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    // A last line without a newline is still looked at; the empty rest then ends the loop.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const std::size_t first = line.find(':');
    // A missing colon is carried along as npos, because npos + 1 would wrap to 0 and search from
    // the line's start.
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    const std::size_t third =
        second == std::string_view::npos ? second : line.find(':', second + 1);
    if (third == std::string_view::npos || first == 0) continue;
    // In "ann:x:1000:1000:" the colons at 5 and 10 enclose "1000". Digits are compared as text,
    // and the first matching line wins.
    if (line.substr(second + 1, third - second - 1) == number)
      return std::string(line.substr(0, first));
  }
  return "user " + number;
}

}  // namespace cord
