// SPDX-License-Identifier: MIT
// What stands between the running user and a file its permission bits keep
// closed, in the sysop's terms: whose file it is, its mode, who runs, the fix.
#pragma once

#include <string>

#include "platform/host_fs.h"

namespace cord {

// A file the running user may not use: whose it is and who runs, and the fix.
struct PermissionProblem {
  std::string
      what;  // "/dev/sr0 belongs to root, group cdrom, mode 0660, and the program runs as bbs"
  std::string fix;  // "adduser bbs cdrom (the program's next start has the group)"
  // Both in one: "what: fix".
  std::string Text() const { return what + ": " + fix; }
};

// Why the user the program runs as may not `want` (R_OK, W_OK, X_OK, or'ed)
// the file at host path `path`, of which the host said `info`, and the usual
// fix: the device's group for a device whose group may (adduser), else a
// udev rule giving it one (a device's owner and mode are udev's), chmod for
// the user's own file, "chmod o+x" for another's folder on the way, chown for
// any other file. Reads the user and group names.
PermissionProblem DescribePermission(HostFs& fs, const std::string& path, const FileInfo& info,
                                     int want);

// For host error `error` met using the file at host path `path` for `want`:
// when the permission bits refused it, ": " and DescribePermission's text,
// else nothing (another error, root, an attribute or a security module). A
// file there that may be written, or none, where W_OK was wanted, puts the
// question to its folder (a new file is made there). Asks the host again:
// for a failure's detail only.
std::string PermissionNote(HostFs& fs, const std::string& path, int error, int want);

}  // namespace cord
