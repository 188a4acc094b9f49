// SPDX-License-Identifier: MIT
#include "dos/failure_details.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "base/drive_letter.h"
#include "base/report_text.h"
#include "base/text_rules.h"
#include "dos/permission_text.h"
#include "dos/replace_guards.h"

namespace cord {
namespace {

// The number of the drive a name is on: its own letter's, or C:'s, the
// current drive; 0 for a letter that names no drive.
int DriveOf(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':') return DriveNumber(name[0]);
  return DriveNumber('C');
}

// The host's error for a name that resolved, 0 when the host sees nothing
// wrong with it (the failure came from reading or writing, not the open);
// `refused` and `want` say which file refused it and what was wanted of it.
int HostError(HostFs& fs, const ResolvedName& host, Access access, std::string* refused,
              int* want) {
  FileInfo info;
  auto ask = [&](const std::string& path, int mode) {
    *refused = path;
    *want = mode;
    return -fs.Access(path, mode);
  };
  if (!host.exists) {
    if (access == Access::kRead) return ENOENT;
    return ask(host.directory, W_OK | X_OK);
  }
  if (int answer = fs.Stat(host.path, &info); answer < 0) return -answer;
  if (S_ISDIR(info.mode)) return EISDIR;
  // Asked, never opened: the name may stand for a FIFO or a device.
  if (access == Access::kRead) return ask(host.path, R_OK);
  if (int error = ask(host.path, W_OK)) return error;
  return ask(host.directory, W_OK | X_OK);
}

// The first directory on the way to `name` that is missing or no directory,
// as a detail; nothing when every one is there.
std::optional<std::string> MissingDirectory(DosDrives& drives, std::string_view name,
                                            bool* closed = nullptr) {
  std::string prefix;
  if (name.size() >= 2 && name[1] == ':') {
    prefix = std::string(name.substr(0, 2));
    name.remove_prefix(2);
  }
  for (;;) {
    std::size_t separator = name.find_first_of("\\/");
    if (separator == std::string_view::npos) return std::nullopt;  // the rest is the file
    std::string_view part = name.substr(0, separator);
    prefix += part;
    name.remove_prefix(separator + 1);
    if (TrimTrailingBlanks(part).empty() || part == "." || part == "..") {
      prefix += '\\';
      continue;
    }
    ResolvedName directory = drives.Resolve(prefix, Access::kRead);
    if (!directory.exists) return HostDetail(directory.dos_path, directory.path, ENOENT);
    FileInfo info;
    if (int answer = drives.fs().Stat(directory.path, &info); answer < 0) {
      return HostDetail(directory.dos_path, directory.path, -answer);
    }
    if (!S_ISDIR(info.mode)) return HostDetail(directory.dos_path, directory.path, ENOTDIR);
    if (drives.fs().Access(directory.path, X_OK) < 0) {
      // There, but closed to the user: never "does not exist".
      if (closed != nullptr) *closed = true;
      return HostDetail(directory.dos_path, directory.path, EACCES) +
             PermissionNote(drives.fs(), directory.path, EACCES, X_OK);
    }
    prefix += '\\';
  }
}

// DescribeFailure, which may throw: the drive, the drive root, the
// directories on the way, then the file itself.
std::string Describe(DosDrives& drives, std::string_view name, int failure, Access access) {
  const std::string bad_name = ShowControls(name) + ": not a name DOS accepts";
  if (name.empty()) return "an empty file name";
  // No descriptor left: looking at the name again would meet the same want
  // and tell a wrong cause.
  if (failure == kTooManyFiles) return ShowControls(name) + ": too many open files";
  const int number = DriveOf(name);
  if (number == 0) return bad_name;
  const std::string drive = std::string(1, DriveLetter(number)) + ":";
  std::optional<std::string> root = drives.facts().Root(number);
  if (!root) return drive + " has no entry in dosdevices";

  ResolvedName host;
  try {
    host = drives.Resolve(name, access);
  } catch (const Failure& refused) {
    if (refused.number() == kBadFileName) return bad_name;
    // A link not followed on the way (76), or in the way of writing (75):
    // the failure carries why.
    const int failed = refused.number();
    if ((failed == kPathNotFound || failed == kPathFileAccessError) && !refused.detail().empty()) {
      return ShowControls(refused.detail());
    }
    FileInfo info;
    if (int answer = drives.fs().Stat(*root, &info); answer < 0) {
      return HostDetail(drive, *root, -answer);
    } else if (!S_ISDIR(info.mode)) {
      return HostDetail(drive, *root, ENOTDIR);
    }
    if (std::optional<std::string> missing = MissingDirectory(drives, name)) return *missing;
    return ShowControls(name);
  }
  if (failure == kBadFileName) return bad_name;
  // A link the policy did not follow reads as a name not there: say why.
  if (!host.refusal.empty()) return ShowControls(host.refusal);
  std::string refused;
  int want = 0;
  if (int error = HostError(drives.fs(), host, access, &refused, &want)) {
    return HostDetail(host.dos_path, host.path, error) +
           PermissionNote(drives.fs(), refused, error, want);
  }
  // The name opens now: what failed was the reading or writing itself (a
  // full disk, a read error), whose answer is gone.
  return HostDetail(host.dos_path, host.path, 0) +
         (access == Access::kRead ? ": could not be read" : ": could not be written");
}

}  // namespace

std::string DescribeFailure(DosDrives& drives, std::string_view dos_name, int failure,
                            Access access) {
  std::string_view name = TrimTrailingBlanks(dos_name);
  try {
    return Describe(drives, name, failure, access);
  } catch (...) {
    // Describing must not fail in its turn: the name as given is still worth a line.
    return ShowControls(name);
  }
}

std::optional<std::string> ClosedOnTheWay(DosDrives& drives, std::string_view dos_name) {
  bool closed = false;
  try {
    std::optional<std::string> detail = MissingDirectory(drives, dos_name, &closed);
    if (closed) return detail;
  } catch (...) {
    // A name that cannot be resolved at all tells nothing of permissions.
  }
  return std::nullopt;
}

void CheckWritable(DosDrives& drives, std::string_view dos_name) {
  HostFs& fs = drives.fs();
  auto refuse = [&](const ResolvedName& name, const std::string& path, int error, int want = 0) {
    Fail(error == EISDIR ? kPathFileAccessError : FailureForError(error, Access::kWrite),
         HostDetail(name.dos_path, path, error) + PermissionNote(fs, path, error, want));
  };
  // A directory standing where the file goes is refused (75).
  ResolvedName named = NamingFailures(drives, dos_name, Access::kWrite,
                                      [&] { return drives.Resolve(dos_name, Access::kWrite); });
  FileInfo info;
  if (named.exists && fs.Stat(named.path, &info) == 0 && S_ISDIR(info.mode)) {
    refuse(named, named.path, EISDIR);
  }
  // The file a link leads to, where the link policy lets it be followed.
  ResolvedName host = NamingFailures(drives, dos_name, Access::kWrite,
                                     [&] { return drives.ResolveForReplacing(dos_name); });
  // Asked through the handle of the directory, as the write would go.
  const int dir = drives.Directory(host.directory).handle();
  if (dir < 0) refuse(host, host.directory, -dir);
  if (host.exists) {
    // An existing file that may be written is rewritten in place where its
    // directory takes no new entry.
    CheckNotGuarded(fs, host.dos_path, host.path, dir, host.name, /*exists=*/true);
    if (int answer = fs.AccessAt(dir, host.name, W_OK); answer < 0)
      refuse(host, host.path, -answer, W_OK);
    return;
  }
  // A new file becomes a new entry of the directory.
  if (int answer = fs.AccessAt(dir, ".", W_OK | X_OK); answer < 0) {
    refuse(host, host.directory, -answer, W_OK | X_OK);
  }
  CheckNotGuarded(fs, host.dos_path, host.path, dir, host.name, /*exists=*/false);
}

}  // namespace cord
