// SPDX-License-Identifier: MIT
// The kind asked, and only then the file, through its directory's handle.
#include "dos/open_regular.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "dos/bounded_lock.h"
#include "dos/host_errors.h"

namespace cord {
namespace {

// The verdict on a kind of file, before anything opens it.
Judged JudgeKind(mode_t mode, Wanted wanted) {
  if (S_ISREG(mode)) return Judged::kOpened;
  if (S_ISBLK(mode) && wanted == Wanted::kDisc) return Judged::kOpened;
  if (S_ISDIR(mode)) return Judged::kDirectory;
  return Judged::kSpecial;
}

JudgedFile Refused(Judged verdict, const FileInfo& info, int error = 0) {
  JudgedFile answer;
  answer.verdict = verdict;
  answer.error = error;
  answer.info = info;
  return answer;
}

}  // namespace

JudgedFile OpenJudged(HostFs& fs, int dir, const std::string& name, int flags, Wanted wanted,
                      const FileInfo* seen) {
  FileInfo asked;
  if (seen == nullptr) {
    if (int answer = fs.StatAt(dir, name, &asked); answer < 0) {
      return Refused(answer == -ENOENT ? Judged::kMissing : Judged::kFailed, asked, -answer);
    }
    seen = &asked;
  }
  if (Judged kind = JudgeKind(seen->mode, wanted); kind != Judged::kOpened) {
    return Refused(kind, *seen);
  }
  const int fd = fs.OpenAt(dir, name, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (fd == -EWOULDBLOCK || fd == -EAGAIN) return Refused(Judged::kBusy, *seen);
    if (fd == -ENOENT) return Refused(Judged::kMissing, *seen);
    // A link put in its place meanwhile (O_NOFOLLOW), or a FIFO without a
    // reader opened for writing.
    if (fd == -ELOOP || fd == -ENXIO) return Refused(Judged::kNotTheFileSeen, *seen);
    return Refused(Judged::kFailed, *seen, -fd);
  }
  JudgedFile answer;
  if (int stat = fs.FileStat(fd, &answer.info); stat < 0) {
    fs.Close(fd);
    return Refused(Judged::kFailed, *seen, -stat);
  }
  const bool identified = seen->inode != 0;  // else only the listing's kind is known
  if ((identified && (answer.info.device != seen->device || answer.info.inode != seen->inode)) ||
      (answer.info.mode & S_IFMT) != (seen->mode & S_IFMT)) {
    fs.Close(fd);
    return Refused(Judged::kNotTheFileSeen, answer.info);
  }
  if ((flags & O_NONBLOCK) == 0) {
    if (int cleared = fs.SetStatusFlags(fd, flags & ~O_NONBLOCK); cleared < 0) {
      fs.Close(fd);
      return Refused(Judged::kFailed, answer.info, -cleared);
    }
  }
  answer.verdict = Judged::kOpened;
  answer.fd = fd;
  return answer;
}

JudgedFile OpenJudgedWithin(HostFs& fs, int dir, const std::string& name, int flags, Wanted wanted,
                            const FileInfo* seen) {
  JudgedFile answer;
  TryWithin([&] {
    answer = OpenJudged(fs, dir, name, flags, wanted, seen);
    return answer.verdict != Judged::kBusy;
  });
  return answer;
}

std::string LeaseKeptDetail(std::string_view dos_name, std::string_view host_path) {
  return HostDetail(dos_name, host_path, 0) + ": held by another program (a lease), tried for " +
         std::to_string(kLockPatience.count() / 1000) + " s";
}

}  // namespace cord
