// SPDX-License-Identifier: MIT
// How the host's errors become DOS failure numbers: one table for every
// operation of the drive layer, kept in host_errors.cpp with a reason a row.
#pragma once

#include <string>
#include <string_view>

namespace cord {

// What a name is being used for; reading and writing meet some errors
// differently (a drive without a medium: absent when read, not ready when written).
enum class Access { kRead, kWrite };

// Where in an operation the host answered.
enum class HostPlace {
  kFile,       // opening, reading, writing, syncing or renaming the file itself
  kDirectory,  // a directory on the way to the file
  kDriveRoot,  // the drive's root directory
};

// The failure number for the host error `error` (an errno value, positive)
// met at `place` while a name is used for `access`.
int FailureForError(int error, Access access, HostPlace place = HostPlace::kFile);

// The detail line of a failure in the sysop's terms: the DOS name, the host
// path it led to and the host's own text for `error`, as
// "C:\CV\CORDVANE.ASC (/srv/bbs/CV/CORDVANE.ASC): No such file or directory".
// Without a host path the parenthesis is left out; with `error` 0 the text.
std::string HostDetail(std::string_view dos_name, std::string_view host_path, int error);

}  // namespace cord
