// SPDX-License-Identifier: MIT
#include "dos/permission_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/user_names.h"

namespace cord {
namespace {

// The letters of `want` as chmod takes them: "r", "rx", "w".
std::string Letters(int want) {
  std::string letters;
  if ((want & R_OK) != 0) letters += 'r';
  if ((want & W_OK) != 0) letters += 'w';
  if ((want & X_OK) != 0) letters += 'x';
  return letters;
}

// The permission bits of `want` for the group class.
mode_t GroupBits(int want) {
  return ((want & R_OK) != 0 ? S_IRGRP : 0) | ((want & W_OK) != 0 ? S_IWGRP : 0) |
         ((want & X_OK) != 0 ? S_IXGRP : 0);
}

}  // namespace

PermissionProblem DescribePermission(HostFs& fs, const std::string& path, const FileInfo& info,
                                     int want) {
  const uid_t user = fs.EffectiveUser();
  const std::string runner = UserName(fs, user);
  const std::string group = GroupName(fs, info.group);
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.mode & 07777));
  PermissionProblem problem;
  problem.what = path + " belongs to " + UserName(fs, info.owner) + ", group " + group + ", mode " +
                 mode + ", and the program runs as " + runner;
  const bool device = S_ISBLK(info.mode) || S_ISCHR(info.mode);
  const mode_t group_bits = GroupBits(want);
  if (device && info.group != 0 && (info.mode & group_bits) == group_bits) {
    // A CD drive's group (cdrom on Debian): the user joins it.
    problem.fix = "adduser " + runner + " " + group + " (the program's next start has the group)";
  } else if (device) {
    // A device node's owner and mode are udev's to set, each time it appears.
    problem.fix = "give " + path +
                  " a group that may read it with a udev rule (GROUP=\"cdrom\", MODE=\"0660\"), "
                  "then adduser " +
                  runner + " cdrom";
  } else if (info.owner == user) {
    problem.fix = "chmod u+" + Letters(want) + " " + path;
  } else if (S_ISDIR(info.mode) && want == X_OK) {
    // Another's folder on the way: passing through it is enough.
    problem.fix = "chmod o+x " + path;
  } else {
    problem.fix = "chown " + runner + " " + path;
  }
  return problem;
}

std::string PermissionNote(HostFs& fs, const std::string& path, int error, int want) {
  if ((error != EACCES && error != EPERM) || path.empty()) return "";
  FileInfo info;
  const bool there = fs.Stat(path, &info) == 0;
  if (there && fs.Access(path, want) < 0)
    return ": " + DescribePermission(fs, path, info, want).Text();
  const std::size_t slash = path.find_last_of('/');
  if ((want & W_OK) == 0 || slash == std::string::npos) return "";
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  if (fs.Stat(folder, &info) != 0 || fs.Access(folder, W_OK | X_OK) == 0) return "";
  return ": " + DescribePermission(fs, folder, info, W_OK | X_OK).Text();
}

}  // namespace cord
