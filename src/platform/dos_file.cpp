// The file kinds of the DOS drive layer on the host: buffered sequential
// input, fixed-record files, the probe's open, and committed replacements.
#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "common/failure.h"

namespace cord {
namespace {

// The most links followed from a replaced name to its file.
constexpr int kMaxLinks = 40;

// The permission bits a newly created file gets: 0666 less the umask.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The directory part of an absolute host path.
std::string ParentOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Opens a name for reading: a missing file or a directory counts as not
// found. Returns the descriptor, or -1 with the failure number in `failure`.
int TryOpenForReading(DosDrives& drives, std::string_view dos_name, int extra_flags, int* failure) {
  int fd = drives.OpenExisting(dos_name, O_RDONLY | O_CLOEXEC | extra_flags, failure);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0) {
    *failure = FailureForErrno(errno, Access::kRead);
    close(fd);
    return -1;
  }
  if (S_ISDIR(info.st_mode)) {
    close(fd);
    *failure = kFileNotFound;
    return -1;
  }
  return fd;
}

// The same, throwing the failure.
int OpenForReading(DosDrives& drives, std::string_view dos_name, int extra_flags) {
  int failure = 0;
  int fd = TryOpenForReading(drives, dos_name, extra_flags, &failure);
  if (fd < 0) Fail(failure);
  return fd;
}

// The owner and group a new file gets, read once: they do not change.
uid_t EffectiveUser() {
  static const uid_t user = geteuid();
  return user;
}
gid_t EffectiveGroup() {
  static const gid_t group = getegid();
  return group;
}

}  // namespace

int FailureForErrno(int error, Access access) {
  const bool reading = access == Access::kRead;
  switch (error) {
    case EACCES:
    case EPERM:
      return kPathFileAccessError;
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
      return kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EIO:
      return kDeviceIoError;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case ENOMEDIUM:
      return reading ? kFileNotFound : kDiskNotReady;
    case ENXIO:
    case ENODEV:
      return kDeviceUnavailable;
    case ENOENT:
      return reading ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EISDIR:
      return reading ? kFileNotFound : kPathFileAccessError;
    case ENAMETOOLONG:
      return kBadFileName;
    case EINVAL:
      return reading ? kFileNotFound : kBadFileName;
    case ELOOP:
      return reading ? kFileNotFound : kPathFileAccessError;
    case ENOMEM:
      return kOutOfMemory;
    default:
      return reading ? kFileNotFound : kDeviceIoError;
  }
}

int TryOpenAndClose(DosDrives& drives, std::string_view dos_name) {
  // Not blocking, so that a pipe named as the file cannot hold the probe.
  int failure = 0;
  int fd = TryOpenForReading(drives, dos_name, O_NONBLOCK, &failure);
  if (fd >= 0) close(fd);
  return failure;
}

void OpenAndClose(DosDrives& drives, std::string_view dos_name) {
  if (int failure = TryOpenAndClose(drives, dos_name)) Fail(failure);
}

InputFile::InputFile(DosDrives& drives, std::string_view dos_name)
    : fd_(OpenForReading(drives, dos_name, 0)) {}

InputFile::~InputFile() {
  if (fd_ >= 0) close(fd_);
}

bool InputFile::Fill() {
  pos_ = len_ = stop_ = 0;
  for (;;) {
    ssize_t n = read(fd_, buffer_, sizeof buffer_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(FailureForErrno(errno, Access::kRead));
    if (n == 0) {
      ended_ = true;
      return false;
    }
    len_ = stop_ = static_cast<std::size_t>(n);
    const void* mark = std::memchr(buffer_, kEndOfFile, len_);
    if (mark != nullptr) stop_ = static_cast<std::size_t>(static_cast<const char*>(mark) - buffer_);
    return true;
  }
}

bool InputFile::AtEndSlow() {
  if (ended_) return true;
  if (pos_ == len_ && !Fill()) return true;
  if (buffer_[pos_] == kEndOfFile) ended_ = true;
  return ended_;
}

uint8_t InputFile::ReadByteSlow() {
  if (AtEndSlow()) Fail(kInputPastEnd);
  return static_cast<uint8_t>(buffer_[pos_++]);
}

std::string_view InputFile::Buffered() {
  if (AtEnd()) return {};
  return std::string_view(buffer_ + pos_, stop_ - pos_);
}

std::size_t InputFile::Read(char* out, std::size_t max) {
  std::size_t done = 0;
  while (done < max && !AtEnd()) {
    std::size_t take = std::min(stop_ - pos_, max - done);
    std::memcpy(out + done, buffer_ + pos_, take);
    pos_ += take;
    done += take;
  }
  return done;
}

RecordFile::RecordFile(DosDrives& drives, std::string_view dos_name, std::size_t record_length,
                       bool create)
    : record_length_(record_length) {
  const Access access = create ? Access::kWrite : Access::kRead;
  name_ = drives.Resolve(dos_name, access);
  if (!name_.exists && !create) return;
  fd_ = open(name_.path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
  if (fd_ < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    // A file that may only be read is still read.
    int refusal = errno;
    fd_ = open(name_.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) errno = refusal;
  }
  if (fd_ < 0) {
    if (errno == ENOENT && !create) return;  // vanished, or a dangling link
    Fail(errno == EISDIR ? kPathFileAccessError : FailureForErrno(errno, access));
  }
  struct stat info;
  if (fstat(fd_, &info) != 0) {
    int error = errno;
    close(fd_);
    fd_ = -1;
    Fail(FailureForErrno(error, access));
  }
  length_ = static_cast<uint64_t>(info.st_size);
  if (!name_.exists) {
    name_.exists = true;
    drives.ForgetListings();
  }
}

RecordFile::~RecordFile() {
  if (fd_ >= 0) close(fd_);
}

std::string RecordFile::ReadRecord(uint64_t k) {
  if (k == 0 || (record_length_ > 0 && k - 1 > static_cast<uint64_t>(
                                                   std::numeric_limits<off_t>::max()) /
                                                   record_length_)) {
    Fail(kBadRecordNumber);
  }
  std::string record(record_length_, '\0');
  if (fd_ < 0) return record;
  const off_t start = static_cast<off_t>((k - 1) * record_length_);
  std::size_t got = 0;
  while (got < record_length_) {
    ssize_t n = pread(fd_, record.data() + got, record_length_ - got,
                      start + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(FailureForErrno(errno, Access::kRead));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return record;
}

std::string RecordFile::ReadAll() {
  std::string all;
  if (fd_ < 0) return all;
  // Read straight into a string of the length found at the open, so a large
  // file is neither copied while it grows nor padded; then on to the real end
  // in small pieces, for a file that has grown since.
  if (length_ < (uint64_t{1} << 30)) all.resize(static_cast<std::size_t>(length_));
  std::size_t have = 0;
  while (have < all.size()) {
    ssize_t n = pread(fd_, all.data() + have, all.size() - have, static_cast<off_t>(have));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(FailureForErrno(errno, Access::kRead));
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  all.resize(have);
  char piece[4096];
  for (;;) {
    ssize_t n = pread(fd_, piece, sizeof piece, static_cast<off_t>(all.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(FailureForErrno(errno, Access::kRead));
    if (n == 0) return all;
    all.append(piece, static_cast<std::size_t>(n));
  }
}

ReplacementFile::ReplacementFile(DosDrives& drives, std::string_view dos_name)
    : drives_(drives) {
  HostName host = drives.Resolve(dos_name, Access::kWrite);
  // Follow links, so the link stays and the file it leads to is replaced.
  std::string target = host.path;
  for (int links = 0;; ++links) {
    struct stat info;
    if (lstat(target.c_str(), &info) != 0) {
      if (errno == ENOENT) break;  // a new file, perhaps at the end of a dangling link
      Fail(FailureForErrno(errno, Access::kWrite));
    }
    if (!S_ISLNK(info.st_mode)) {
      if (!S_ISREG(info.st_mode)) Fail(kPathFileAccessError);
      break;
    }
    if (links == kMaxLinks) Fail(FailureForErrno(ELOOP, Access::kWrite));
    char text[4096];
    ssize_t n = readlink(target.c_str(), text, sizeof text);
    if (n < 0) Fail(FailureForErrno(errno, Access::kWrite));
    if (n == 0 || static_cast<std::size_t>(n) >= sizeof text) Fail(kBadFileName);
    std::string link(text, static_cast<std::size_t>(n));
    target = link.front() == '/' ? link : ParentOf(target) + "/" + link;
  }

  // The new file is a hidden name beside the target: ".NAME.XXXXXX".
  std::string temp = target;
  temp.insert(temp.rfind('/') + 1, ".");
  temp += ".XXXXXX";
  buffer_.reserve(kWriteBuffer);
  target_path_ = std::move(target);
  temp_path_ = std::move(temp);
  fd_ = mkostemp(temp_path_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    int error = errno;
    temp_path_.clear();
    Fail(FailureForErrno(error, Access::kWrite));
  }
}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) close(fd_);
  if (!committed_ && !temp_path_.empty()) unlink(temp_path_.c_str());
}

void ReplacementFile::Write(std::string_view bytes) {
  // The buffer never grows past its size: what does not fit is flushed first,
  // and a piece as large as the buffer goes to the file directly.
  if (buffer_.size() + bytes.size() > kWriteBuffer) Flush();
  if (bytes.size() >= kWriteBuffer) {
    if (int error = WriteOut(bytes)) Fail(FailureForErrno(error, Access::kWrite));
    return;
  }
  buffer_.append(bytes);
  if (buffer_.size() >= kWriteBuffer) Flush();
}

void ReplacementFile::Flush() {
  int error = WriteOut(buffer_);
  buffer_.clear();
  if (error != 0) Fail(FailureForErrno(error, Access::kWrite));
}

int ReplacementFile::WriteOut(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

void ReplacementFile::Finish() {
  if (fd_ < 0) return;  // finished already
  Flush();
  if (fsync(fd_) != 0 && errno != EINVAL) Fail(FailureForErrno(errno, Access::kWrite));

  // The new file takes the old one's owner (where allowed) and permission bits.
  mode_t mode;
  struct stat old;
  if (stat(target_path_.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
    if (old.st_uid != EffectiveUser() || old.st_gid != EffectiveGroup()) {
      if (fchown(fd_, old.st_uid, old.st_gid) != 0) {
        // Not allowed to give it away: the new file stays ours.
      }
    }
  } else {
    mode = NewFileMode();
  }
  if (fchmod(fd_, mode) != 0) Fail(FailureForErrno(errno, Access::kWrite));
  int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) Fail(FailureForErrno(errno, Access::kWrite));
}

void ReplacementFile::Commit() {
  if (committed_) return;
  Finish();
  if (rename(temp_path_.c_str(), target_path_.c_str()) != 0) {
    Fail(FailureForErrno(errno, Access::kWrite));
  }
  committed_ = true;

  // Make the rename itself lasting.
  int directory = open(ParentOf(target_path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    if (fsync(directory) != 0) {
      // The file's own data is on disk; a directory that cannot be synced is left so.
    }
    close(directory);
  }
  drives_.ForgetListings();
}

}  // namespace cord
