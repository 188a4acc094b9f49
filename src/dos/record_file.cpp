// SPDX-License-Identifier: MIT
// Random-access files of fixed-length records.
#include "dos/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "base/failure.h"
#include "dos/failure_details.h"
#include "dos/host_errors.h"
#include "dos/open_regular.h"
#include "dos/permission_text.h"
#include "platform/scratch_buffer.h"

namespace cord {
namespace {

// Opens the file Resolve named as `host` through the handle of its
// directory by the judged open (a file another program's lease holds is
// tried for the bounded wait); with `create`, a missing one is made (never
// through a link).
JudgedFile OpenResolved(DosDrives& drives, const ResolvedName& host, int flags, bool create) {
  HostFs& fs = drives.fs();
  const int dir = drives.Directory(host.directory).handle();
  JudgedFile made;
  if (dir < 0) {
    made.error = -dir;
    return made;
  }
  if (create && !host.exists) {
    made.fd = fs.OpenAt(dir, host.name, flags | O_CREAT | O_EXCL, 0666);
    if (made.fd != -EEXIST) {
      made.verdict = made.fd >= 0 ? Judged::kOpened : Judged::kFailed;
      made.error = made.fd < 0 ? -made.fd : 0;
      return made;
    }
  }
  return OpenJudgedWithin(fs, dir, host.name, flags);
}

}  // namespace

RecordFile::RecordFile(ProbedFile&& file, std::size_t record_length)
    : fs_(file.fs()), record_length_(record_length), name_(file.host()) {
  if (name_.info) known_length_ = name_.info->size;
  if (file.head_read()) {
    // The probe's own buffer, taken over rather than copied.
    head_ = file.head();
    whole_ = file.whole();
    head_buffer_ = file.TakeHead();
    if (whole_) length_ = head_.size();
  }
  fd_ = file.Release();
}

bool RecordFile::OpenAtOnce(DosDrives& drives, std::string_view dos_name) {
  // The name as spelled, opened for reading and writing in one call: the
  // common case, never waiting. Whatever else it meets is left to the
  // lookup, which then tells it with its own failure and detail.
  int failure = 0;
  const int fd = drives.OpenFile(dos_name, O_RDWR | O_CLOEXEC, &failure, &name_, /*probe=*/true);
  if (fd < 0) return false;
  fd_ = fd;
  if (name_.info) known_length_ = name_.info->size;
  return true;
}

RecordFile::RecordFile(DosDrives& drives, std::string_view dos_name, std::size_t record_length,
                       bool create)
    : fs_(drives.fs()), record_length_(record_length) {
  if (!create && OpenAtOnce(drives, dos_name)) return;
  const Access access = create ? Access::kWrite : Access::kRead;
  name_ =
      NamingFailures(drives, dos_name, access, [&] { return drives.Resolve(dos_name, access); });
  if (!name_.exists && !create) return;
  // Through the handle of its directory, as a handle first: a link or a
  // special file planted since is neither followed nor opened.
  JudgedFile opened = OpenResolved(drives, name_, O_RDWR | O_CLOEXEC, create);
  if (opened.verdict == Judged::kOpened && name_.exists) {
    drives.Directory(name_.directory).OpenedForWriting(name_.name);
    name_.writable = true;
  }
  const int error = opened.error;
  if (opened.verdict == Judged::kFailed && (error == EACCES || error == EPERM || error == EROFS)) {
    // A file that may only be read is still read.
    JudgedFile read_only = OpenResolved(drives, name_, O_RDONLY | O_CLOEXEC, false);
    if (read_only.verdict == Judged::kOpened) opened = read_only;
  }
  const std::string detail = HostDetail(name_.dos_path, name_.path, 0);
  switch (opened.verdict) {
    case Judged::kOpened: break;
    case Judged::kMissing:
      if (!create) return;  // vanished, or a dangling link
      Fail(FailureForError(ENOENT, access), HostDetail(name_.dos_path, name_.path, ENOENT));
    case Judged::kDirectory:
      Fail(kPathFileAccessError, HostDetail(name_.dos_path, name_.path, EISDIR));
    case Judged::kSpecial: Fail(kPathFileAccessError, detail + " is no regular file: not opened");
    case Judged::kNotTheFileSeen:
      Fail(kPathFileAccessError, detail + " changed while it was opened: not opened");
    case Judged::kBusy: Fail(kPermissionDenied, LeaseKeptDetail(name_.dos_path, name_.path));
    case Judged::kFailed:
      Fail(FailureForError(opened.error, access),
           HostDetail(name_.dos_path, name_.path, opened.error) +
               PermissionNote(drives.fs(), name_.path, opened.error, create ? W_OK : R_OK));
  }
  const int fd = opened.fd;
  fd_ = fd;
  if (name_.info) known_length_ = name_.info->size;
  if (!name_.exists) {
    name_.exists = true;
    known_length_ = 0;
    drives.Directory(name_.directory).Changed();
  }
}

uint64_t RecordFile::Length() {
  if (fd_ < 0) return 0;
  if (!length_) {
    FileInfo info;
    if (int answer = fs_.FileStat(fd_, &info); answer < 0) FailReading(-answer);
    length_ = info.size;
  }
  return *length_;
}

RecordFile::~RecordFile() {
  if (fd_ >= 0) fs_.Close(fd_);
}

void RecordFile::FailReading(int error) const {
  Fail(FailureForError(error, Access::kRead), HostDetail(name_.dos_path, name_.path, error));
}

std::string RecordFile::ReadRecord(uint64_t k) {
  if (k == 0 ||
      (record_length_ > 0 &&
       k - 1 > static_cast<uint64_t>(std::numeric_limits<off_t>::max()) / record_length_)) {
    Fail(kBadRecordNumber, "record " + std::to_string(k) + " of " + name_.dos_path);
  }
  std::string record(record_length_, '\0');
  if (fd_ < 0) return record;
  const off_t start = static_cast<off_t>((k - 1) * record_length_);
  const auto first = static_cast<uint64_t>(start);
  if (whole_ || first + record_length_ <= head_.size()) {
    // Within the bytes the probe read.
    if (first < head_.size()) {
      const auto n =
          static_cast<std::size_t>(std::min<uint64_t>(record_length_, head_.size() - first));
      record.replace(0, n, head_.substr(static_cast<std::size_t>(first), n));
    }
    return record;
  }
  std::size_t got = 0;
  while (got < record_length_) {
    ssize_t n = fs_.ReadAt(fd_, record.data() + got, record_length_ - got,
                           static_cast<uint64_t>(start) + got);
    if (n < 0) FailReading(static_cast<int>(-n));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return record;
}

std::string RecordFile::ReadAll(uint64_t most) {
  std::string all;
  if (fd_ < 0) return all;
  // Read straight into a string one byte longer than the length known, so a
  // large file is neither copied while it grows nor padded, and a read that
  // comes back short just at that length has met the end without a read
  // more; then on to the real end in small pieces, for a file that has grown
  // since.
  if (whole_)
    return std::string(head_.size() > most ? head_.substr(0, static_cast<std::size_t>(most) + 1)
                                           : head_);
  const uint64_t length = std::min(known_length_ ? *known_length_ : Length(), most);
  all.assign(head_);
  std::size_t have = all.size();
  if (length < (uint64_t{1} << 30) && length + 1 > have)
    all.resize(static_cast<std::size_t>(length) + 1);
  while (have < all.size()) {
    ssize_t n = fs_.ReadAt(fd_, all.data() + have, all.size() - have, have);
    if (n < 0) FailReading(static_cast<int>(-n));
    have += static_cast<std::size_t>(n);
    if (n == 0 || (have == length && have < all.size())) {
      all.resize(have);
      return all;
    }
  }
  // In pieces that grow with what was read, so a file much larger than its
  // known length costs few reads too.
  for (;;) {
    if (have > most) {
      all.resize(static_cast<std::size_t>(most) + 1);
      return all;
    }
    const auto piece = static_cast<std::size_t>(
        std::min<uint64_t>(std::max<std::size_t>(4096, have), most + 1 - have));
    all.resize(have + piece);
    ssize_t n = fs_.ReadAt(fd_, all.data() + have, piece, have);
    if (n < 0) FailReading(static_cast<int>(-n));
    have += static_cast<std::size_t>(n);
    if (n == 0) {
      all.resize(have);
      return all;
    }
  }
}

uint64_t RecordFile::ReadPieces(uint64_t most, const TakePiece& take) {
  if (fd_ < 0) return 0;
  const uint64_t limit = most == std::numeric_limits<uint64_t>::max() ? most : most + 1;
  // What the probe read comes first, without a call.
  uint64_t have = std::min<uint64_t>(head_.size(), limit);
  if (have > 0) take(0, head_.substr(0, static_cast<std::size_t>(have)));
  if (whole_) return have;
  const uint64_t length = known_length_ ? *known_length_ : Length();
  const ScratchLease lease;
  char* const buffer = lease.data();
  while (have < limit) {
    const auto want =
        static_cast<std::size_t>(std::min<uint64_t>(ScratchLease::kSize, limit - have));
    const ssize_t n = fs_.ReadAt(fd_, buffer, want, have);
    if (n < 0) FailReading(static_cast<int>(-n));
    if (n == 0) break;
    take(have, std::string_view(buffer, static_cast<std::size_t>(n)));
    have += static_cast<uint64_t>(n);
    // Short just at the length known: the end, without a read more.
    if (static_cast<std::size_t>(n) < want && have == length) break;
  }
  return have;
}

}  // namespace cord
