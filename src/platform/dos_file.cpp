// The file kinds of the DOS drive layer on the host: buffered sequential
// input, fixed-record files, the probe's open, and committed replacements.
#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "base/failure.h"
#include "platform/file_checks.h"
#include "platform/host_errors.h"

namespace cord {
namespace {

// The permission bits a newly created file gets: 0666 less the umask.
mode_t NewFileMode(HostFs& fs) { return 0666 & ~fs.Umask(); }

// The directory part of an absolute host path.
std::string ParentOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Opens a name for reading: a directory standing where the file is wanted is
// refused as DOS refuses it (75). Returns the descriptor, or -1 with the
// failure number in `failure`.
int TryOpenForReading(DosDrives& drives, std::string_view dos_name, int extra_flags, int* failure) {
  return drives.OpenFile(dos_name, O_RDONLY | O_CLOEXEC | extra_flags, failure);
}

// The same, throwing the failure with the detail of what stood in the way.
int OpenForReading(DosDrives& drives, std::string_view dos_name, int extra_flags) {
  int failure = 0;
  int fd = TryOpenForReading(drives, dos_name, extra_flags, &failure);
  if (fd < 0) Fail(failure, DescribeFailure(drives, dos_name, failure, Access::kRead));
  return fd;
}

}  // namespace

int TryOpenAndClose(DosDrives& drives, std::string_view dos_name) {
  // Not blocking, so that a pipe named as the file cannot hold the probe.
  int failure = 0;
  int fd = TryOpenForReading(drives, dos_name, O_NONBLOCK, &failure);
  if (fd >= 0) drives.fs().Close(fd);
  return failure;
}

void OpenAndClose(DosDrives& drives, std::string_view dos_name) {
  if (int failure = TryOpenAndClose(drives, dos_name)) {
    Fail(failure, DescribeFailure(drives, dos_name, failure, Access::kRead));
  }
}

InputFile::InputFile(DosDrives& drives, std::string_view dos_name)
    : fs_(drives.fs()), fd_(OpenForReading(drives, dos_name, 0)), name_(dos_name) {}

InputFile::~InputFile() {
  if (fd_ >= 0) fs_.Close(fd_);
}

bool InputFile::Fill() {
  pos_ = len_ = stop_ = 0;
  for (;;) {
    ssize_t n = fs_.Read(fd_, buffer_, sizeof buffer_);
    if (n < 0) {
      const int error = static_cast<int>(-n);
      Fail(FailureForError(error, Access::kRead), HostDetail(name_, "", error));
    }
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
  if (AtEndSlow()) Fail(kInputPastEnd, name_ + ": read past its end");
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
    : fs_(drives.fs()), record_length_(record_length) {
  const Access access = create ? Access::kWrite : Access::kRead;
  name_ = NamingFailures(drives, dos_name, access, [&] { return drives.Resolve(dos_name, access); });
  if (!name_.exists && !create) return;
  // The resolved path holds no link; one planted since is not followed.
  int fd = fs_.OpenNoLinks(name_.path, O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
  if (fd == -EACCES || fd == -EPERM || fd == -EROFS) {
    // A file that may only be read is still read.
    int read_only = fs_.OpenNoLinks(name_.path, O_RDONLY | O_CLOEXEC);
    if (read_only >= 0) fd = read_only;
  }
  if (fd < 0) {
    if (fd == -ENOENT && !create) return;  // vanished, or a dangling link
    Fail(FailureForError(-fd, access), HostDetail(name_.dos_path, name_.path, -fd));
  }
  fd_ = fd;
  FileInfo info;
  if (int answer = fs_.FileStat(fd_, &info); answer < 0) {
    fs_.Close(fd_);
    fd_ = -1;
    Fail(FailureForError(-answer, access), HostDetail(name_.dos_path, name_.path, -answer));
  }
  length_ = info.size;
  if (!name_.exists) {
    name_.exists = true;
    drives.ForgetListings();
  }
}

RecordFile::~RecordFile() {
  if (fd_ >= 0) fs_.Close(fd_);
}

void RecordFile::FailReading(int error) const {
  Fail(FailureForError(error, Access::kRead), HostDetail(name_.dos_path, name_.path, error));
}

std::string RecordFile::ReadRecord(uint64_t k) {
  if (k == 0 || (record_length_ > 0 && k - 1 > static_cast<uint64_t>(
                                                   std::numeric_limits<off_t>::max()) /
                                                   record_length_)) {
    Fail(kBadRecordNumber, "record " + std::to_string(k) + " of " + name_.dos_path);
  }
  std::string record(record_length_, '\0');
  if (fd_ < 0) return record;
  const off_t start = static_cast<off_t>((k - 1) * record_length_);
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

std::string RecordFile::ReadAll() {
  std::string all;
  if (fd_ < 0) return all;
  // Read straight into a string of the length found at the open, so a large
  // file is neither copied while it grows nor padded; then on to the real end
  // in small pieces, for a file that has grown since.
  if (length_ < (uint64_t{1} << 30)) all.resize(static_cast<std::size_t>(length_));
  std::size_t have = 0;
  while (have < all.size()) {
    ssize_t n = fs_.ReadAt(fd_, all.data() + have, all.size() - have, have);
    if (n < 0) FailReading(static_cast<int>(-n));
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  all.resize(have);
  char piece[4096];
  for (;;) {
    ssize_t n = fs_.ReadAt(fd_, piece, sizeof piece, all.size());
    if (n < 0) FailReading(static_cast<int>(-n));
    if (n == 0) return all;
    all.append(piece, static_cast<std::size_t>(n));
  }
}

ReplacementFile::ReplacementFile(DosDrives& drives, std::string_view dos_name)
    : drives_(drives), fs_(drives.fs()) {
  // The file a link leads to is replaced and the link stays, where the
  // link policy lets it be followed (dos_drives.h).
  HostName host = drives.ResolveForReplacing(dos_name);
  std::string target = host.path;

  // The new file is a hidden name beside the target: ".NAME.XXXXXX".
  std::string temp = target;
  temp.insert(temp.rfind('/') + 1, ".");
  temp += ".XXXXXX";
  buffer_.reserve(kWriteBuffer);
  target_path_ = std::move(target);
  temp_path_ = std::move(temp);
  int fd = fs_.CreateTemporary(&temp_path_, O_CLOEXEC);
  if (fd < 0) {
    temp_path_.clear();
    Fail(FailureForError(-fd, Access::kWrite));
  }
  fd_ = fd;
}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) fs_.Close(fd_);
  if (!committed_ && !temp_path_.empty()) fs_.Unlink(temp_path_);
}

void ReplacementFile::Write(std::string_view bytes) {
  // The buffer never grows past its size: what does not fit is flushed first,
  // and a piece as large as the buffer goes to the file directly.
  if (buffer_.size() + bytes.size() > kWriteBuffer) Flush();
  if (bytes.size() >= kWriteBuffer) {
    if (int error = WriteOut(bytes)) Fail(FailureForError(error, Access::kWrite));
    return;
  }
  buffer_.append(bytes);
  if (buffer_.size() >= kWriteBuffer) Flush();
}

void ReplacementFile::Flush() {
  int error = WriteOut(buffer_);
  buffer_.clear();
  if (error != 0) Fail(FailureForError(error, Access::kWrite));
}

int ReplacementFile::WriteOut(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = fs_.Write(fd_, bytes.data() + done, bytes.size() - done);
    // A write that stores nothing is a full disk.
    if (n <= 0) return n < 0 ? static_cast<int>(-n) : ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

void ReplacementFile::Finish() {
  if (fd_ < 0) return;  // finished already
  Flush();
  // A file system that cannot sync (EINVAL) keeps what was written as it is.
  if (int answer = fs_.Sync(fd_); answer < 0 && answer != -EINVAL) {
    Fail(FailureForError(-answer, Access::kWrite));
  }

  // The new file takes the old one's owner (where allowed) and permission bits.
  mode_t mode;
  FileInfo old;
  if (fs_.Stat(target_path_, &old) == 0) {
    mode = old.mode & 07777;
    if (old.owner != fs_.EffectiveUser() || old.group != fs_.EffectiveGroup()) {
      if (fs_.ChangeOwner(fd_, old.owner, old.group) != 0) {
        // Not allowed to give it away: the new file stays ours.
      }
    }
  } else {
    mode = NewFileMode(fs_);
  }
  if (int answer = fs_.ChangeMode(fd_, mode); answer < 0) Fail(FailureForError(-answer, Access::kWrite));
  int fd = fd_;
  fd_ = -1;
  if (int answer = fs_.Close(fd); answer < 0) Fail(FailureForError(-answer, Access::kWrite));
}

void ReplacementFile::Commit() {
  if (committed_) return;
  Finish();
  if (int answer = fs_.Rename(temp_path_, target_path_); answer < 0) {
    Fail(FailureForError(-answer, Access::kWrite));
  }
  committed_ = true;

  // Make the rename itself lasting.
  int directory = fs_.Open(ParentOf(target_path_), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    if (fs_.Sync(directory) != 0) {
      // The file's own data is on disk; a directory that cannot be synced is left so.
    }
    fs_.Close(directory);
  }
  drives_.ForgetListings();
}

}  // namespace cord
