// SPDX-License-Identifier: MIT
// Opening a name of a held directory only once its handle says it is a
// regular file: a FIFO, socket or device is never opened, a link never followed.
#pragma once

#include <string>

#include "platform/host_fs.h"

namespace cord {

// What OpenRegularAt answers for a FIFO, socket or device (-EBADFD), and
// for a file other than the one `expected` describes (-ESTALE).
constexpr int kNoRegularFile = EBADFD;
constexpr int kNotTheFileSeen = ESTALE;

// Opens `name` of the directory on handle `dir` as a handle first (O_PATH,
// no link followed), asks its kind, and reopens only a regular file with
// `flags`, and only the one `expected` describes (its device and inode),
// when given. Returns the descriptor, or -errno: -EISDIR for a directory,
// -kNoRegularFile, -kNotTheFileSeen. `now`, when given, gets what fstat told.
int OpenRegularAt(HostFs& fs, int dir, const std::string& name, int flags,
                  const FileInfo* expected = nullptr, FileInfo* now = nullptr);

}  // namespace cord
