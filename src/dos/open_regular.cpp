// SPDX-License-Identifier: MIT
// A handle, its kind, and only then the file.
#include "dos/open_regular.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace cord {

// Checks and reopens one and the same handle, so a name replaced in between cannot change which
// file is opened. The first failed check decides the answer and skips the reopen. `now` is filled
// even on refusal, but untouched when the handle cannot be had.
int OpenRegularAt(HostFs& fs, int dir, const std::string& name, int flags, const FileInfo* expected,
                  FileInfo* now) {
  const int handle = fs.OpenAt(dir, name, O_PATH | O_CLOEXEC);
  if (handle < 0) return handle;
  FileInfo info;
  int answer = fs.FileStat(handle, &info);
  if (answer == 0 && S_ISDIR(info.mode)) answer = -EISDIR;
  if (answer == 0 && !S_ISREG(info.mode)) answer = -kNoRegularFile;
  if (answer == 0 && expected != nullptr &&
      (info.device != expected->device || info.inode != expected->inode)) {
    answer = -kNotTheFileSeen;
  }
  const int fd = answer < 0 ? answer : fs.Reopen(handle, flags);
  fs.Close(handle);
  if (now != nullptr) *now = info;
  return fd;
}

}  // namespace cord
