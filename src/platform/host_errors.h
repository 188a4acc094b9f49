// How the host's errors become DOS failure numbers: one table for every
// operation of the drive layer, kept in host_errors.cpp with a reason a row.
#pragma once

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

}  // namespace cord
