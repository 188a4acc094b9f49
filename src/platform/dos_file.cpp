// SPDX-License-Identifier: MIT
// The file kinds of the DOS drive layer on the host: buffered sequential
// input, fixed-record files, the probe's open, and committed replacements.
#include "platform/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "base/failure.h"
#include "platform/bounded_lock.h"
#include "platform/file_checks.h"
#include "platform/host_errors.h"
#include "platform/replace_guards.h"
#include "platform/termination.h"

namespace cord {
namespace {

// Named new files older than this (in seconds) are left from a run that was
// killed: no run takes so long.
constexpr int64_t kLeftoverAge = 600;

// Where a new content is made for an in-place rewrite.
constexpr const char* kScratchDirectory = "/tmp";

// Six letters and digits for a new file's hidden name, different for every
// call and every process; a name already taken is simply tried again.
std::string RandomSuffix() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static uint64_t state =
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<uint64_t>(getpid()) << 40);
  // splitmix64: each call a fresh value from the seed.
  state += 0x9E3779B97F4A7C15u;
  uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  z ^= z >> 31;
  std::string suffix;
  for (int i = 0; i < 6; ++i, z /= 62) suffix += kLetters[z % 62];
  return suffix;
}

// The permission bits a newly created file gets: 0666 less the umask.
mode_t NewFileMode(HostFs& fs) { return 0666 & ~fs.Umask(); }

// The directory part of an absolute host path.
std::string ParentOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Opens a name for reading, throwing the failure with the detail of what
// stood in the way, for a caller that reads the file at once: its first read
// tells a directory standing where the file is wanted, which the caller
// refuses as DOS does (75).
int OpenForReading(DosDrives& drives, std::string_view dos_name, std::optional<uint64_t>* size) {
  int failure = 0;
  HostName host;
  int fd = drives.OpenFile(dos_name, O_RDONLY | O_CLOEXEC, &failure, &host, /*read_tells_kind=*/true);
  if (fd < 0) Fail(failure, DescribeFailure(drives, dos_name, failure, Access::kRead));
  if (host.info) *size = host.info->size;
  return fd;
}

}  // namespace

// A directory new files are being made in, shared by the files begun there
// in one run: its hidden names are listed once (for the leftovers of earlier
// runs), through a descriptor that is then held for the one sync of the
// directory, made when the last file begun there is committed or dropped.
class ReplacementDirectory {
 public:
  ReplacementDirectory(HostFs& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
  ~ReplacementDirectory() {
    if (fd_ >= 0) fs_.Close(fd_);
  }
  ReplacementDirectory(const ReplacementDirectory&) = delete;
  ReplacementDirectory& operator=(const ReplacementDirectory&) = delete;

  // The directory `path` of the drives' run, shared with the files begun there.
  static std::shared_ptr<ReplacementDirectory> Of(DosDrives& drives, const std::string& path) {
    auto& held = drives.replacement_directories();
    if (auto known = held.find(path); known != held.end()) {
      if (std::shared_ptr<ReplacementDirectory> directory = known->second.lock()) return directory;
    }
    auto directory = std::make_shared<ReplacementDirectory>(drives.fs(), path);
    held.insert_or_assign(path, directory);
    return directory;
  }

  // The names beginning with "." and their types: from the listing the drive
  // layer holds, else listed here once. Null when the directory cannot be listed.
  const std::vector<DirEntry>* HiddenNames(DosDrives& drives) {
    if (!listed_) {
      listed_ = true;
      readable_ = drives.ListedNames(path_, ".", &hidden_) || ListHere(drives);
    }
    return readable_ ? &hidden_ : nullptr;
  }

  // A file is begun here.
  void Begin() { ++begun_; }
  // A file begun here was put in place (`committed`) or dropped. The last
  // one makes the renames of those committed lasting.
  void End(bool committed) {
    changed_ = changed_ || committed;
    if (--begun_ > 0 || !changed_) return;
    changed_ = false;
    int fd = fd_;
    fd_ = -1;
    if (fd < 0) fd = fs_.Open(path_, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    if (fs_.Sync(fd) != 0) {
      // The files' own data is on disk; a directory that cannot be synced is left so.
    }
    fs_.Close(fd);
  }

 private:
  // Lists the directory through a descriptor kept for the sync, and gives
  // the drive layer the listing.
  bool ListHere(DosDrives& drives) {
    const int fd = fs_.OpenNoLinks(path_, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    std::vector<DirEntry> entries;
    if (fs_.ListDirectory(fd, &entries) < 0) {
      fs_.Close(fd);
      return false;
    }
    fd_ = fd;
    for (const DirEntry& entry : entries) {
      if (!entry.name.empty() && entry.name.front() == '.') hidden_.push_back(entry);
    }
    drives.KeepListing(path_, std::move(entries));
    return true;
  }

  HostFs& fs_;
  std::string path_;
  int fd_ = -1;            // held open from the listing to the sync
  int begun_ = 0;          // files begun here, not yet committed or dropped
  bool changed_ = false;   // a file was put in place since the last sync
  bool listed_ = false;    // hidden_ is known
  bool readable_ = false;  // ... and the directory could be listed
  std::vector<DirEntry> hidden_;
};

int TryOpenAndClose(DosDrives& drives, std::string_view dos_name) {
  // Not blocking, so that a pipe named as the file cannot hold the probe.
  int failure = 0;
  // A directory standing where the file is wanted is refused (75), as DOS refuses it.
  int fd = drives.OpenFile(dos_name, O_RDONLY | O_CLOEXEC | O_NONBLOCK, &failure);
  if (fd >= 0) drives.fs().Close(fd);
  return failure;
}

int TryOpenToRead(DosDrives& drives, std::string_view dos_name, ProbedFile* file) {
  // Not blocking, as the probe's open: the read that follows takes regular
  // files, which no flag of this kind changes. The host is not asked what
  // the file is: the probe reads its first bytes at once, and a directory
  // refuses that read.
  int failure = 0;
  HostName host;
  int fd = drives.OpenFile(dos_name, O_RDONLY | O_CLOEXEC | O_NONBLOCK, &failure, &host,
                           /*read_tells_kind=*/true);
  if (fd < 0) return failure;
  ProbedFile probed(drives.fs(), fd, std::move(host));
  if (probed.ReadHead() == EISDIR) return kPathFileAccessError;  // as DOS refuses a directory
  *file = std::move(probed);
  return 0;
}

int ProbedFile::ReadHead() {
  head_ = std::make_unique_for_overwrite<char[]>(kHead);
  const ssize_t n = fs_->Read(fd_, head_.get(), kHead);
  if (n < 0) {
    head_.reset();
    return static_cast<int>(-n) == EISDIR ? EISDIR : 0;
  }
  head_size_ = static_cast<std::size_t>(n);
  return 0;
}

ProbedFile& ProbedFile::operator=(ProbedFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) fs_->Close(fd_);
    fs_ = other.fs_;
    fd_ = std::exchange(other.fd_, -1);
    host_ = std::move(other.host_);
    head_ = std::move(other.head_);
    head_size_ = std::exchange(other.head_size_, 0);
  }
  return *this;
}

ProbedFile::~ProbedFile() {
  if (fd_ >= 0) fs_->Close(fd_);
}

void OpenAndClose(DosDrives& drives, std::string_view dos_name) {
  if (int failure = TryOpenAndClose(drives, dos_name)) {
    Fail(failure, DescribeFailure(drives, dos_name, failure, Access::kRead));
  }
}

InputFile::InputFile(DosDrives& drives, std::string_view dos_name, std::size_t spare)
    : fs_(drives.fs()), fd_(OpenForReading(drives, dos_name, &known_size_)), name_(dos_name) {
  MakeBuffer(spare);
  // The first read at once: the open did not ask what the file is, and a
  // directory refuses this read as the open would have refused it.
  const ssize_t n = fs_.Read(fd_, buffer_.get(), capacity_);
  if (n < 0) {
    const int error = static_cast<int>(-n);
    fs_.Close(std::exchange(fd_, -1));
    if (error == EISDIR) {
      Fail(kPathFileAccessError, DescribeFailure(drives, dos_name, kPathFileAccessError, Access::kRead));
    }
    Fail(FailureForError(error, Access::kRead), HostDetail(name_, "", error));
  }
  Took(static_cast<std::size_t>(n));
}

InputFile::InputFile(ProbedFile&& file) : fs_(file.fs()), name_(file.host().dos_path) {
  if (file.host().info) known_size_ = file.host().info->size;
  if (file.head_read()) {
    // The probe's read was this file's first.
    const std::size_t n = file.head().size();
    capacity_ = ProbedFile::kHead;
    buffer_ = file.TakeHead();
    fd_ = file.Release();
    Took(n);
    return;
  }
  fd_ = file.Release();
  MakeBuffer(0);
}

void InputFile::MakeBuffer(std::size_t spare) {
  if (known_size_) capacity_ = static_cast<std::size_t>(std::min<uint64_t>(*known_size_ + 1, kLargestBuffer));
  capacity_ += spare;
  buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
}

InputFile::~InputFile() {
  if (fd_ >= 0) fs_.Close(fd_);
}

bool InputFile::Fill() {
  pos_ = len_ = stop_ = 0;
  if (at_size_) {
    ended_ = true;
    return false;
  }
  if (known_size_ && read_ > *known_size_ && capacity_ < kLargestBuffer) {
    // Larger than the size heard of: read on in the largest pieces.
    capacity_ = kLargestBuffer;
    buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
  }
  ssize_t n = fs_.Read(fd_, buffer_.get(), capacity_);
  if (n < 0) {
    const int error = static_cast<int>(-n);
    Fail(FailureForError(error, Access::kRead), HostDetail(name_, "", error));
  }
  return Took(static_cast<std::size_t>(n));
}

bool InputFile::Took(std::size_t n) {
  if (n == 0) {
    ended_ = true;
    return false;
  }
  len_ = stop_ = n;
  read_ += len_;
  // A read short of the buffer has met the end: a regular file gives less
  // only there. Where the host told a size, only a read that ends just at it
  // counts (a file grown since would have filled the buffer).
  at_size_ = len_ < capacity_ && (!known_size_ || read_ == *known_size_);
  const void* mark = std::memchr(buffer_.get(), kEndOfFile, len_);
  if (mark != nullptr) stop_ = static_cast<std::size_t>(static_cast<const char*>(mark) - buffer_.get());
  return true;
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
  return std::string_view(buffer_.get() + pos_, stop_ - pos_);
}

std::size_t InputFile::Read(char* out, std::size_t max) {
  std::size_t done = 0;
  while (done < max && !AtEnd()) {
    std::size_t take = std::min(stop_ - pos_, max - done);
    std::memcpy(out + done, buffer_.get() + pos_, take);
    pos_ += take;
    done += take;
  }
  return done;
}

RecordFile::RecordFile(ProbedFile&& file, std::size_t record_length)
    : fs_(file.fs()), record_length_(record_length), name_(file.host()) {
  if (name_.info) known_length_ = name_.info->size;
  if (file.head_read()) {
    head_.assign(file.head());
    whole_ = file.whole();
    if (whole_) length_ = head_.size();
  }
  fd_ = file.Release();
}

bool RecordFile::OpenAtOnce(DosDrives& drives, std::string_view dos_name) {
  // The name as spelled, opened for reading and writing in one call: the
  // common case. Whatever else it meets is left to the lookup, which then
  // tells it with its own failure and detail.
  int failure = 0;
  const int fd = drives.OpenFile(dos_name, O_RDWR | O_CLOEXEC, &failure, &name_);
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
  name_ = NamingFailures(drives, dos_name, access, [&] { return drives.Resolve(dos_name, access); });
  if (!name_.exists && !create) return;
  // The resolved path holds no link; one planted since is not followed.
  int fd = fs_.OpenNoLinks(name_.path, O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
  if (fd >= 0 && name_.exists) {
    drives.NoteWritable(name_.path);
    name_.writable = true;
  }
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
  if (name_.info) known_length_ = name_.info->size;
  if (!name_.exists) {
    name_.exists = true;
    known_length_ = 0;
    drives.ForgetListings();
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
  if (k == 0 || (record_length_ > 0 && k - 1 > static_cast<uint64_t>(
                                                   std::numeric_limits<off_t>::max()) /
                                                   record_length_)) {
    Fail(kBadRecordNumber, "record " + std::to_string(k) + " of " + name_.dos_path);
  }
  std::string record(record_length_, '\0');
  if (fd_ < 0) return record;
  const off_t start = static_cast<off_t>((k - 1) * record_length_);
  const auto first = static_cast<uint64_t>(start);
  if (whole_ || first + record_length_ <= head_.size()) {
    // Within the bytes the probe read.
    if (first < head_.size()) {
      const auto n = static_cast<std::size_t>(std::min<uint64_t>(record_length_, head_.size() - first));
      record.replace(0, n, head_, static_cast<std::size_t>(first), n);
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
  if (whole_) return head_.size() > most ? head_.substr(0, static_cast<std::size_t>(most) + 1) : head_;
  const uint64_t length = std::min(known_length_ ? *known_length_ : Length(), most);
  all = head_;
  std::size_t have = all.size();
  if (length < (uint64_t{1} << 30) && length + 1 > have) all.resize(static_cast<std::size_t>(length) + 1);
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


ReplacementFile::ReplacementFile(DosDrives& drives, std::string_view dos_name, Begin begin)
    : drives_(drives), fs_(drives.fs()), dos_name_(dos_name) {
  // The file a link leads to is replaced and the link stays, where the
  // link policy lets it be followed (dos_drives.h).
  HostName host = drives.ResolveForReplacing(dos_name);
  target_path_ = host.path;

  // Permissions as a write to the file itself would meet them: a file the
  // sysop protected is not replaced, whoever may write its directory. A file
  // the run opened for writing has had the answer from the host already.
  // A target the lookup found missing is not asked again.
  const int access = host.writable ? 0 : host.exists ? fs_.Access(target_path_, W_OK) : -ENOENT;
  exists_ = access != -ENOENT;
  if (exists_ && access < 0) {
    // An immutable file is refused by the permission check too: the flag says why.
    if (access == -EPERM) CheckNotGuarded(fs_, dos_name_, target_path_, exists_);
    FailOn(-access);
  }
  if (exists_) old_ = host.info;

  buffer_.reserve(kWriteBuffer);
  if (begin == Begin::kAtOnce) MakeNewFile();
}

void ReplacementFile::MakeNewFile() {
  if (made_) return;
  made_ = true;
  // Before any output is replaced: every new file is made before the first
  // commit. A directory that lets no name be renamed takes its file rewritten
  // in place.
  const bool directory_guarded = CheckNotGuarded(fs_, dos_name_, target_path_, exists_);
  const std::string directory = ParentOf(target_path_);
  if (int error = directory_guarded ? EPERM : CreateBeside(directory, exists_)) {
    // A directory that takes no new name (mode 0555, a share that lets files
    // be written but not made) while the file itself may be written: the
    // content is made elsewhere and the file rewritten in place.
    if (!exists_ || (error != EACCES && error != EPERM) || !CreateElsewhere()) FailOn(error);
    kind_ = Kind::kInPlace;
    return;
  }
  directory_ = ReplacementDirectory::Of(drives_, directory);
  RemoveLeftovers();
  directory_->Begin();
}

bool ReplacementFile::TargetHolds(std::string_view content) {
  if (!exists_ || !old_ || !S_ISREG(old_->mode) || old_->size != content.size()) return false;
  // The path holds no link; one planted since is not followed.
  const int fd = fs_.OpenNoLinks(target_path_, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  // One byte more than the content: a target grown since reads longer.
  std::string old(content.size() + 1, '\0');
  std::size_t have = 0;
  while (have < old.size()) {
    const ssize_t n = fs_.ReadAt(fd, old.data() + have, old.size() - have, have);
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
    if (have == content.size()) break;  // short at the size the lookup saw: the end
  }
  fs_.Close(fd);
  return have == content.size() && std::string_view(old).substr(0, have) == content;
}

int ReplacementFile::CreateBeside(const std::string& directory, bool exists) {
  // An unnamed file can be made with the target's permission bits at once,
  // since nobody can open it before it is named: a new target's as for any
  // new file (0666 less the umask), an old one's where the umask lets them
  // through and the owner stays. Otherwise it is made 0600 and given them
  // when finished.
  mode_t mode = 0600;
  bool given = false;
  if (!exists) {
    mode = 0666;
    given = true;
  } else if (old_ && old_->owner == fs_.EffectiveUser() && old_->group == fs_.EffectiveGroup() &&
             (old_->mode & 07000) == 0 && (old_->mode & fs_.Umask()) == 0) {
    mode = old_->mode & 0777;
    given = true;
  }
  // Open for writing until it is renamed: the hidden name it has for a moment
  // at the commit is so known to be a live run's (RemoveLeftovers).
  int fd = fs_.Open(directory, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd >= 0) {
    kind_ = Kind::kUnnamed;
    fd_ = fd;
    mode_given_ = given;
    return 0;
  }
  // No unnamed files here (vfat, CIFS, NFS, or an old kernel): a named one,
  // noted for the termination handler as it is made.
  if (fd != -EOPNOTSUPP && fd != -EISDIR && fd != -EINVAL) return -fd;
  std::string temp = target_path_;
  temp.insert(temp.rfind('/') + 1, ".");
  temp += ".XXXXXX";
  HeldTermination held;
  fd = fs_.CreateTemporary(&temp, O_CLOEXEC);
  if (fd < 0) return -fd;
  kind_ = Kind::kNamed;
  fd_ = fd;
  temp_path_ = std::move(temp);
  note_ = NoteTemporary(temp_path_);
  return 0;
}

bool ReplacementFile::CreateElsewhere() {
  int fd = fs_.Open(kScratchDirectory, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string temp = std::string(kScratchDirectory) + "/.cordvane.XXXXXX";
    HeldTermination held;
    fd = fs_.CreateTemporary(&temp, O_CLOEXEC);
    if (fd < 0) return false;
    fs_.Unlink(temp);
  }
  fd_ = fd;
  return true;
}

void ReplacementFile::RemoveLeftovers() {
  // The directory's names as this run listed them: a leftover of an earlier
  // run was there before.
  const std::vector<DirEntry>* hidden = directory_->HiddenNames(drives_);
  if (hidden == nullptr) return;
  const std::string directory = ParentOf(target_path_);
  const std::string prefix = "." + target_path_.substr(target_path_.rfind('/') + 1) + ".";
  const std::size_t temp_length = prefix.size() + 6;  // the XXXXXX of the name
  std::optional<FileInfo> now;
  for (const DirEntry& entry : *hidden) {
    if (entry.name.size() != temp_length || entry.name.compare(0, prefix.size(), prefix) != 0) continue;
    if (entry.type != DT_REG && entry.type != DT_UNKNOWN) continue;
    const std::string path = directory + "/" + entry.name;
    FileInfo info;
    if (path == temp_path_ || fs_.LinkStat(path, &info) != 0 || !S_ISREG(info.mode)) continue;
    // Ages are told by the file system's own clock: the new file was made just now.
    if (!now && fs_.FileStat(fd_, &now.emplace()) != 0) return;
    if (info.modified + kLeftoverAge < now->modified) {
      fs_.Unlink(path);
    } else if (kind_ == Kind::kUnnamed) {
      // Here every run has its new file open until it is renamed: a younger
      // one nobody has open is a dead run's, named by a kill between the two
      // calls of its commit.
      RemoveIfNotBeingWritten(path, info);
    }
    // Elsewhere a younger one may belong to a run going on now.
  }
}

void ReplacementFile::RemoveIfNotBeingWritten(const std::string& path, const FileInfo& seen) {
  int fd = fs_.Open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  // A write lease is granted only while nobody else has the file open; where
  // none is to be had, the file waits for its ten minutes.
  FileInfo info;
  if (fs_.FileStat(fd, &info) == 0 && info.device == seen.device && info.inode == seen.inode &&
      fs_.TakeWriteLease(fd) == 0) {
    fs_.Unlink(path);
  }
  fs_.Close(fd);
}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) fs_.Close(fd_);
  if (!committed_ && !temp_path_.empty()) {
    HeldTermination held;
    fs_.Unlink(temp_path_);
    ForgetTemporary(note_);
  }
  if (directory_) directory_->End(/*committed=*/false);
}

void ReplacementFile::ExpectSize(uint64_t bytes) {
  capacity_ = static_cast<std::size_t>(std::clamp<uint64_t>(bytes, kWriteBuffer, kLargestBuffer));
  buffer_.reserve(capacity_);
}

void ReplacementFile::FailOn(int error) {
  Fail(FailureForError(error, Access::kWrite), HostDetail(dos_name_, target_path_, error));
}

void ReplacementFile::Write(std::string_view bytes) {
  // The buffer never grows past its size: what does not fit is flushed first,
  // and a piece as large as the buffer goes to the file directly.
  if (buffer_.size() + bytes.size() > capacity_) Flush();
  if (bytes.size() >= capacity_) {
    if (int error = WriteOut(bytes)) FailOn(error);
    return;
  }
  buffer_.append(bytes);
  if (buffer_.size() >= capacity_) Flush();
}

void ReplacementFile::Flush() {
  int error = WriteOut(buffer_);
  buffer_.clear();
  if (error != 0) FailOn(error);
}

int ReplacementFile::WriteOut(std::string_view bytes) {
  if (!bytes.empty()) MakeNewFile();
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = fs_.Write(fd_, bytes.data() + done, bytes.size() - done);
    // A write that stores nothing is a full disk.
    if (n <= 0) return n < 0 ? static_cast<int>(-n) : ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  written_ += done;
  return 0;
}

bool ReplacementFile::WriteLasting(std::string_view whole) {
  const ssize_t n = fs_.WriteSynced(fd_, whole.data(), whole.size());
  if (n == -EOPNOTSUPP || n == -EINVAL || n == -ENOSYS) return false;
  // A write that stores nothing is a full disk.
  if (n <= 0) FailOn(n < 0 ? static_cast<int>(-n) : ENOSPC);
  written_ += static_cast<std::size_t>(n);
  if (static_cast<std::size_t>(n) == whole.size()) return true;
  if (int error = WriteOut(whole.substr(static_cast<std::size_t>(n)))) {
    FailOn(error);
  }
  return false;
}

void ReplacementFile::Finish() { FinishWith({}); }

void ReplacementFile::FinishWith(std::string_view last) {
  if (finished_) return;
  // All the new content at hand, in one piece: the buffer, or `last` alone.
  const bool at_hand = written_ == 0 && (buffer_.empty() || last.empty());
  const std::string_view whole = buffer_.empty() ? last : std::string_view(buffer_);
  if (at_hand && !made_ && compare_ && TargetHolds(whole)) {
    // The old file holding just that is left as it is.
    buffer_.clear();
    finished_ = true;
    unchanged_ = true;
    return;
  }
  MakeNewFile();
  // The content in /tmp is copied at the commit, where only the target is
  // synced: it is written as usual.
  bool lasting = false;
  if (at_hand && kind_ != Kind::kInPlace) {
    if (!whole.empty()) lasting = WriteLasting(whole);
    if (written_ != 0) {
      // Written, lasting or not.
      buffer_.clear();
      last = {};
    }
  }
  if (!last.empty()) Write(last);
  Flush();
  finished_ = true;
  if (kind_ == Kind::kInPlace) return;
  // A file system that cannot sync (EINVAL) keeps what was written as it is.
  if (int answer = lasting ? 0 : fs_.Sync(fd_); answer < 0 && answer != -EINVAL) {
    FailOn(-answer);
  }

  // The new file takes the old one's owner (where allowed) and permission
  // bits, as the lookup saw them, unless it was made with them.
  if (!mode_given_) {
    mode_t mode;
    FileInfo old;
    if (old_ || fs_.Stat(target_path_, &old) == 0) {
      if (old_) old = *old_;
      mode = old.mode & 07777;
      if (old.owner != fs_.EffectiveUser() || old.group != fs_.EffectiveGroup()) {
        if (fs_.ChangeOwner(fd_, old.owner, old.group) != 0) {
          // Not allowed to give it away: the new file stays ours.
        }
      }
    } else {
      mode = NewFileMode(fs_);
    }
    if (int answer = fs_.ChangeMode(fd_, mode); answer < 0) FailOn(-answer);
  }
  // An unnamed file stays open: it is named through its descriptor.
  if (kind_ == Kind::kUnnamed) return;
  int fd = fd_;
  fd_ = -1;
  if (int answer = fs_.Close(fd); answer < 0) FailOn(-answer);
}

void ReplacementFile::Commit() {
  if (committed_) return;
  Finish();
  if (unchanged_) {
    committed_ = true;
    return;
  }
  switch (kind_) {
    case Kind::kUnnamed: LinkAndRename(); break;
    case Kind::kNamed: RenameNamed(); break;
    case Kind::kInPlace: RewriteInPlace(); return;
  }

  // The rename is made lasting by one sync of the directory, once every file
  // begun there is in place.
  std::exchange(directory_, nullptr)->End(/*committed=*/true);
  drives_.ForgetListings();
}

void ReplacementFile::LinkAndRename() {
  // The name lives only between these two calls, with termination held.
  HeldTermination held;
  std::string temp;
  int answer = -EEXIST;
  for (int tries = 0; answer == -EEXIST && tries < 100; ++tries) {
    temp = target_path_;
    temp.insert(temp.rfind('/') + 1, ".");
    temp += "." + RandomSuffix();
    answer = fs_.Link(fd_, temp);
  }
  if (answer < 0) FailOn(-answer);
  if (int renamed = fs_.Rename(temp, target_path_); renamed < 0) {
    fs_.Unlink(temp);
    FailOn(-renamed);
  }
  committed_ = true;
  int fd = fd_;
  fd_ = -1;
  fs_.Close(fd);
}

void ReplacementFile::RenameNamed() {
  HeldTermination held;
  if (int answer = fs_.Rename(temp_path_, target_path_); answer < 0) FailOn(-answer);
  committed_ = true;
  ForgetTemporary(note_);
}

void ReplacementFile::RewriteInPlace() {
  // Not blocking on a FIFO put there: the signals are held around the commits.
  int out = fs_.Open(target_path_, O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (out < 0) FailOn(-out);
  // Closes `out` and raises the failure of `error`.
  auto fail = [&](int error) {
    fs_.Close(out);
    FailOn(error);
  };
  // One rewrite of the file at a time, whichever run does it; a lock another
  // program keeps is tried for a bounded time, termination let through.
  const int locked = LockWithin(fs_, out);
  if (locked == -EWOULDBLOCK) {
    fs_.Close(out);
    Fail(kPermissionDenied, LockKeptDetail(dos_name_, target_path_));
  }
  if (locked < 0 && locked != -ENOLCK && locked != -EOPNOTSUPP) fail(-locked);
  FileInfo old;
  if (int answer = fs_.FileStat(out, &old); answer < 0) fail(-answer);
  HeldTermination held;
  // Copies bytes [from, to) of the new content to the same place in the target.
  auto copy = [&](uint64_t from, uint64_t to) -> int {
    buffer_.resize(kWriteBuffer * 4);
    for (uint64_t at = from; at < to;) {
      const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(buffer_.size(), to - at));
      ssize_t got = fs_.ReadAt(fd_, buffer_.data(), want, at);
      if (got <= 0) return got < 0 ? static_cast<int>(-got) : EIO;
      for (std::size_t done = 0; done < static_cast<std::size_t>(got);) {
        ssize_t n = fs_.WriteAt(out, buffer_.data() + done, static_cast<std::size_t>(got) - done, at + done);
        if (n <= 0) return n < 0 ? static_cast<int>(-n) : ENOSPC;
        done += static_cast<std::size_t>(n);
      }
      at += static_cast<uint64_t>(got);
    }
    return 0;
  };
  // What grows the file goes first: a full disk then leaves the old bytes
  // as they were, cut back to their old length.
  if (written_ > old.size) {
    if (int error = copy(old.size, written_)) {
      fs_.Truncate(out, old.size);
      fail(error);
    }
  }
  if (int error = copy(0, std::min<uint64_t>(old.size, written_))) {
    // The old length at least; bytes of the head already rewritten stay so.
    if (written_ > old.size) fs_.Truncate(out, old.size);
    fail(error);
  }
  if (int answer = fs_.Truncate(out, written_); answer < 0) fail(-answer);
  if (int answer = fs_.Sync(out); answer < 0 && answer != -EINVAL) fail(-answer);
  committed_ = true;
  if (int answer = fs_.Close(out); answer < 0) FailOn(-answer);
}

}  // namespace cord
