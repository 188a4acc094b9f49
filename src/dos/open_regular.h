// SPDX-License-Identifier: MIT
// The one judged open: a name of a held directory opened only once its kind
// is known to be a regular file (or a disc), and checked to be the one seen.
#pragma once

#include <string>

#include "platform/host_fs.h"

namespace cord {

// What a judged open found at the name.
enum class Judged {
  kOpened,          // the file wanted, open on `fd`
  kMissing,         // no such name (or gone while asked)
  kDirectory,       // a directory
  kSpecial,         // a link, FIFO, socket or device: never opened to be read
  kNotTheFileSeen,  // another file than the one asked stood there at the open
  kBusy,            // another program's lease holds the file (EWOULDBLOCK at the open)
  kFailed,          // the host refused: `error`
};

// What is wanted at the name: a regular file, or, for a drive's root, a
// regular file or a block device holding a disc.
enum class Wanted { kRegularFile, kDisc };

// The answer of a judged open: the verdict, the descriptor when kOpened,
// the errno when kFailed, and what the host told of the file (the fstat of
// the descriptor once opened, else what was asked of the name).
struct JudgedFile {
  Judged verdict = Judged::kFailed;
  int fd = -1;
  int error = 0;
  FileInfo info;
};

// Opens `name` of the directory on handle `dir` with `flags`: its kind asked
// (fstatat, no link followed) unless `seen` already tells it, then, only for
// what is `wanted`, openat with O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, and the
// descriptor's device, inode and kind checked against what was seen (a
// special file swapped in meanwhile is opened without blocking, never read,
// and refused). A `seen` of inode 0 tells the kind alone, as a directory
// listing does (d_type): the descriptor's kind is checked then. O_NONBLOCK
// is then cleared unless `flags` holds it. A lease another program holds is
// kBusy at once.
JudgedFile OpenJudged(HostFs& fs, int dir, const std::string& name, int flags,
                      Wanted wanted = Wanted::kRegularFile, const FileInfo* seen = nullptr);

// As OpenJudged, a file another program's lease holds tried again every
// kLockRetry for kLockPatience (bounded_lock.h), as a lock is: still kBusy then.
JudgedFile OpenJudgedWithin(HostFs& fs, int dir, const std::string& name, int flags,
                            Wanted wanted = Wanted::kRegularFile, const FileInfo* seen = nullptr);

// The detail line of a file another program's lease kept: the DOS name, its
// host path and what happened.
std::string LeaseKeptDetail(std::string_view dos_name, std::string_view host_path);

}  // namespace cord
