// SPDX-License-Identifier: MIT
// Reading the kernel's link protections from /proc/sys/fs.
#include "platform/link_protection.h"

#include <fcntl.h>

namespace cord {

// Reads each setting through `fs` and judges it by its first byte, so an empty result can also
// mean that nothing was readable.
std::vector<std::string> UnprotectedLinks(HostFs& fs) {
  std::vector<std::string> off;
  if (fs.EffectiveUser() != 0) return off;
  for (const char* name : {"protected_hardlinks", "protected_symlinks"}) {
    const int fd =
        fs.OpenNoLinks(std::string("/proc/sys/fs/") + name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    char value[8] = {};
    const ssize_t n = fs.Read(fd, value, sizeof value);
    fs.Close(fd);
    // The value is text: "0\n" adds the name, while "1\n", an empty read or an error adds nothing.
    if (n > 0 && value[0] == '0') off.push_back(std::string("fs.") + name);
  }
  return off;
}

}  // namespace cord
