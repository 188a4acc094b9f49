// SPDX-License-Identifier: MIT
// The one table from host errors to failure numbers.
#include "dos/host_errors.h"

#include <cerrno>
#include <cstring>

#include "base/failure.h"
#include "base/report_text.h"

namespace cord {
namespace {

// A row matches an error at a place for a use; kAnyPlace and kBoth match all.
constexpr int kAnyPlace = -1;
enum Use { kReading, kWriting, kBoth };

struct Row {
  int error;
  int place;  // a HostPlace, or kAnyPlace
  Use use;
  int failure;
};

constexpr int kRoot = static_cast<int>(HostPlace::kDriveRoot);
constexpr int kDir = static_cast<int>(HostPlace::kDirectory);

// The first row that matches decides. Rows for a place come before the rows
// for any place.
constexpr Row kTable[] = {
    // A drive root that is missing, no directory, a dangling or looping map
    // entry, or a drive without a medium (systemd's automounter answers ENODEV
    // for an empty CD drive): nothing to read there is the plain refusal an
    // empty drive gives, so the disc's file is absent; writing there finds the
    // drive not ready.
    {ENOENT, kRoot, kReading, kFileNotFound},
    {ENOTDIR, kRoot, kReading, kFileNotFound},
    {ELOOP, kRoot, kReading, kFileNotFound},
    {ENOMEDIUM, kRoot, kReading, kFileNotFound},
    {ENODEV, kRoot, kReading, kFileNotFound},
    {ENOENT, kRoot, kWriting, kDiskNotReady},
    {ENOTDIR, kRoot, kWriting, kDiskNotReady},
    {ELOOP, kRoot, kWriting, kDiskNotReady},
    {ENOMEDIUM, kRoot, kWriting, kDiskNotReady},
    {ENODEV, kRoot, kWriting, kDiskNotReady},
    // A directory on the way that is missing, a file, or a link loop: the
    // path is not found, whatever the use.
    {ENOENT, kDir, kBoth, kPathNotFound},
    {ENOTDIR, kDir, kBoth, kPathNotFound},
    {ELOOP, kDir, kBoth, kPathNotFound},
    // Access refused by permissions: DOS's access error.
    {EACCES, kAnyPlace, kBoth, kPathFileAccessError},
    {EPERM, kAnyPlace, kBoth, kPathFileAccessError},
    // A read-only medium is DOS's write-protected disk; a file busy or held
    // by another program is the lock refusal.
    {EROFS, kAnyPlace, kBoth, kPermissionDenied},
    {ETXTBSY, kAnyPlace, kBoth, kPermissionDenied},
    {EBUSY, kAnyPlace, kBoth, kPermissionDenied},
    {EAGAIN, kAnyPlace, kBoth, kPermissionDenied},
    // No room: the disk is full (a quota or the largest file size as well).
    {ENOSPC, kAnyPlace, kBoth, kDiskFull},
    {EDQUOT, kAnyPlace, kBoth, kDiskFull},
    {EFBIG, kAnyPlace, kBoth, kDiskFull},
    // The hardware failed.
    {EIO, kAnyPlace, kBoth, kDeviceIoError},
    // No descriptor left: DOS's "too many files".
    {EMFILE, kAnyPlace, kBoth, kTooManyFiles},
    {ENFILE, kAnyPlace, kBoth, kTooManyFiles},
    // No medium in the drive of the file itself: absent when read, not ready when written.
    {ENOMEDIUM, kAnyPlace, kReading, kFileNotFound},
    {ENOMEDIUM, kAnyPlace, kWriting, kDiskNotReady},
    // A device that is not there.
    {ENXIO, kAnyPlace, kBoth, kDeviceUnavailable},
    {ENODEV, kAnyPlace, kBoth, kDeviceUnavailable},
    // The file is missing: not found when read; when written, its directory is.
    {ENOENT, kAnyPlace, kReading, kFileNotFound},
    {ENOENT, kAnyPlace, kWriting, kPathNotFound},
    // A file used as a directory.
    {ENOTDIR, kAnyPlace, kBoth, kPathNotFound},
    // A directory where a file is wanted, opened for writing.
    {EISDIR, kAnyPlace, kBoth, kPathFileAccessError},
    // A name the host cannot take.
    {ENAMETOOLONG, kAnyPlace, kBoth, kBadFileName},
    {EINVAL, kAnyPlace, kReading, kFileNotFound},
    {EINVAL, kAnyPlace, kWriting, kBadFileName},
    // A link loop at the file: nothing readable there; not writable.
    {ELOOP, kAnyPlace, kReading, kFileNotFound},
    {ELOOP, kAnyPlace, kWriting, kPathFileAccessError},
    {ENOMEM, kAnyPlace, kBoth, kOutOfMemory},
};

}  // namespace

int FailureForError(int error, Access access, HostPlace place) {
  const Use use = access == Access::kRead ? kReading : kWriting;
  for (const Row& row : kTable) {
    if (row.error != error) continue;
    if (row.place != kAnyPlace && row.place != static_cast<int>(place)) continue;
    if (row.use != kBoth && row.use != use) continue;
    return row.failure;
  }
  // Anything else: a refusal when reading (the file counts as not there),
  // a hardware error when writing.
  return access == Access::kRead ? kFileNotFound : kDeviceIoError;
}

std::string HostDetail(std::string_view dos_name, std::string_view host_path, int error) {
  // Names and paths come from the host: their control bytes are shown.
  std::string detail = ShowControls(dos_name);
  if (!host_path.empty()) {
    detail += " (";
    detail += ShowControls(host_path);
    detail += ")";
  }
  if (error != 0) {
    detail += ": ";
    detail += std::strerror(error);
  }
  return detail;
}

}  // namespace cord
