// SPDX-License-Identifier: MIT
// Committed replacements: new files made, named and renamed beside their
// target through its directory's handle, or rewritten in place.
#include "dos/replacement_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "base/failure.h"
#include "dos/bounded_lock.h"
#include "dos/directory_handles.h"
#include "dos/host_errors.h"
#include "dos/open_regular.h"
#include "dos/permission_text.h"
#include "dos/replace_guards.h"
#include "dos/replacement_directory.h"
#include "platform/scratch_buffer.h"
#include "platform/termination.h"

namespace cord {
namespace {

// Named new files older than this (in seconds) are left from a run that was
// killed: no run takes so long.
constexpr int64_t kLeftoverAge = 600;

// Where a new content is made for an in-place rewrite.
constexpr const char* kScratchDirectory = "/tmp";

// A new file's hidden name is "." NAME kTemporaryTag and kRandomLength
// letters and digits: ".CORDVANE.ANS.cordvane-k3J9aQ2x". The tag is this
// program's mark: a leftover is a name of this form (no user picks one by
// chance) that the running user owns, so that a run removes no file it did
// not make, whoever may write the folder.
constexpr std::string_view kTemporaryTag = ".cordvane-";
constexpr std::size_t kRandomLength = 8;

// Leftovers looked at beside one target in one run: each costs a stat and
// an open; the rest wait for the runs after.
constexpr int kLeftoversLooked = 64;

constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Letters and digits for a new file's hidden name, different for every call
// and every process; a name already taken is simply tried again.
std::string RandomSuffix() {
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
  for (std::size_t i = 0; i < kRandomLength; ++i, z /= 62) suffix += kLetters[z % 62];
  return suffix;
}

// A fresh hidden name for a new file replacing `target`.
std::string TemporaryName(std::string_view target) {
  return "." + std::string(target) + std::string(kTemporaryTag) + RandomSuffix();
}

// True when `name` is a hidden name this program gives new files replacing `target`.
bool IsTemporaryName(std::string_view name, std::string_view target) {
  const std::size_t prefix = 1 + target.size() + kTemporaryTag.size();
  if (name.size() != prefix + kRandomLength || name[0] != '.' ||
      name.substr(1, target.size()) != target ||
      name.substr(1 + target.size(), kTemporaryTag.size()) != kTemporaryTag) {
    return false;
  }
  return name.find_first_not_of(kLetters, prefix) == std::string_view::npos;
}

// The permission bits a newly created file gets: 0666 less the umask.
mode_t NewFileMode(HostFs& fs) { return 0666 & ~fs.Umask(); }

}  // namespace

ReplacementFile::ReplacementFile(DosDrives& drives, std::string_view dos_name, Begin begin)
    : drives_(drives), fs_(drives.fs()), dos_name_(dos_name) {
  // The file a link leads to is replaced and the link stays, where the
  // link rule lets it be followed (dos_drives.h).
  ResolvedName host = drives.ResolveForReplacing(dos_name);
  target_path_ = host.path;
  target_name_ = host.name;
  directory_fd_ = drives.Directory(host.directory).handle();
  if (directory_fd_ < 0) FailOn(directory_fd_ == -ELOOP ? EACCES : -directory_fd_);
  // Permissions as a write to the file itself would meet them: a file the
  // sysop protected is not replaced, whoever may write its directory. A file
  // the run opened for writing has had the answer from the host already.
  // A target the lookup found missing is not asked again.
  const int access = host.writable ? 0
                     : host.exists ? fs_.AccessAt(directory_fd_, target_name_, W_OK)
                                   : -ENOENT;
  exists_ = access != -ENOENT;
  if (exists_ && access < 0) {
    // An immutable file is refused by the permission check too: the flag says why.
    if (access == -EPERM)
      CheckNotGuarded(fs_, dos_name_, target_path_, directory_fd_, target_name_, exists_);
    FailOn(-access);
  }
  if (exists_) old_ = host.info;
  begun_ = OutputSeen::Of(exists_, old_);
  if (exists_ && old_ && old_->links > 1 && old_->owner != fs_.EffectiveUser()) {
    // Another user's second name for a file elsewhere: replacing it is no
    // harm, but rewriting it in place would write that file.
    Fail(kPathFileAccessError, HostDetail(dos_name_, target_path_, 0) + " has " +
                                   std::to_string(old_->links) + " hard links and belongs to uid " +
                                   std::to_string(old_->owner) + ": not written");
  }
  buffer_.reserve(kWriteBuffer);
  if (begin == Begin::kAtOnce) MakeNewFile();
}

void ReplacementFile::MakeNewFile() {
  if (made_) return;
  made_ = true;
  // Before any output is replaced: every new file is made before the first
  // commit. A directory that lets no name be renamed takes its file rewritten
  // in place.
  const bool directory_guarded =
      CheckNotGuarded(fs_, dos_name_, target_path_, directory_fd_, target_name_, exists_);
  if (int error = directory_guarded ? EPERM : CreateBeside(exists_)) {
    // A directory that takes no new name (mode 0555, a share that lets files
    // be written but not made) while the file itself may be written: the
    // content is made elsewhere and the file rewritten in place.
    if (!exists_ || (error != EACCES && error != EPERM) || !CreateElsewhere()) FailOn(error);
    kind_ = Kind::kInPlace;
    return;
  }
  directory_ =
      ReplacementDirectories::Of(drives_, std::string(ParentPath(target_path_)), directory_fd_);
  RemoveLeftovers();
  directory_->Begin();
}

int ReplacementFile::OpenTarget(int flags, int* fd, bool patient) {
  // The file the lookup judged, and a regular one: nothing planted since.
  const FileInfo* seen = old_ ? &*old_ : nullptr;
  const JudgedFile opened =
      patient
          ? OpenJudgedWithin(fs_, directory_fd_, target_name_, flags, Wanted::kRegularFile, seen)
          : OpenJudged(fs_, directory_fd_, target_name_, flags, Wanted::kRegularFile, seen);
  *fd = opened.fd;
  switch (opened.verdict) {
    case Judged::kOpened: break;
    case Judged::kMissing: return ENOENT;
    case Judged::kDirectory: return EISDIR;
    case Judged::kBusy: return EWOULDBLOCK;
    case Judged::kFailed: return opened.error;
    case Judged::kSpecial:
    case Judged::kNotTheFileSeen: return ELOOP;
  }
  if (opened.info.links > 1 && opened.info.owner != fs_.EffectiveUser()) {
    fs_.Close(std::exchange(*fd, -1));
    return ELOOP;
  }
  return 0;
}

bool ReplacementFile::TargetHolds(std::string_view content) {
  if (!exists_ || !old_ || !S_ISREG(old_->mode) || old_->size != content.size()) return false;
  int fd = -1;
  if (OpenTarget(O_RDONLY | O_CLOEXEC | O_NONBLOCK, &fd, /*patient=*/false) != 0) return false;
  // Read piece by piece into the block the run's short reads share, to one
  // byte past the content: a target grown since reads longer. The first
  // piece that differs ends it.
  const ScratchLease lease;
  char* const buffer = lease.data();
  const uint64_t most = content.size() + 1;
  std::size_t have = 0;
  bool same = true;
  while (same && have < most) {
    const auto want =
        static_cast<std::size_t>(std::min<uint64_t>(ScratchLease::kSize, most - have));
    const ssize_t n = fs_.ReadAt(fd, buffer, want, have);
    if (n <= 0) break;
    const auto got = static_cast<std::size_t>(n);
    same = have + got <= content.size() && std::memcmp(buffer, content.data() + have, got) == 0;
    have += got;
    if (got < want) break;  // short: the end, at the size the lookup saw or not
  }
  fs_.Close(fd);
  return same && have == content.size();
}

int ReplacementFile::CreateBeside(bool exists) {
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
  int fd = fs_.OpenAt(directory_fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd >= 0) {
    kind_ = Kind::kUnnamed;
    fd_ = fd;
    mode_given_ = given;
    return 0;
  }
  // No unnamed files here (vfat, CIFS, NFS, or an old kernel): a named one.
  if (fd != -EOPNOTSUPP && fd != -EISDIR && fd != -EINVAL) return -fd;
  return CreateNamed();
}

int ReplacementFile::CreateNamed() {
  // Noted for the termination handler as it is made.
  HeldTermination held;
  int fd = -EEXIST;
  std::string name;
  for (int tries = 0; fd == -EEXIST && tries < 100; ++tries) {
    name = TemporaryName(target_name_);
    fd = fs_.OpenAt(directory_fd_, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  }
  if (fd < 0) return -fd;
  kind_ = Kind::kNamed;
  fd_ = fd;
  temp_name_ = std::move(name);
  note_ = NoteTemporary(directory_fd_, temp_name_);
  return 0;
}

bool ReplacementFile::CreateElsewhere() {
  const int scratch = fs_.OpenNoLinks(kScratchDirectory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (scratch < 0) return false;
  int fd = fs_.OpenAt(scratch, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    HeldTermination held;
    const std::string name = TemporaryName("cordvane");
    fd = fs_.OpenAt(scratch, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) fs_.UnlinkAt(scratch, name);
  }
  fs_.Close(scratch);
  if (fd < 0) return false;
  fd_ = fd;
  return true;
}

void ReplacementFile::RemoveLeftovers() {
  // The directory's names as this run listed them: a leftover of an earlier
  // run was there before.
  const std::vector<DirEntry>* hidden = directory_->HiddenNames(drives_);
  if (hidden == nullptr) return;
  const uid_t user = fs_.EffectiveUser();
  int looked = 0;
  std::optional<FileInfo> now;
  for (const DirEntry& entry : *hidden) {
    if (!IsTemporaryName(entry.name, target_name_) || entry.name == temp_name_) continue;
    if (entry.type != DT_REG && entry.type != DT_UNKNOWN) continue;
    if (++looked > kLeftoversLooked) return;
    // Only a regular file of the running user's own: never another's, in a
    // sticky folder such as /tmp or anywhere else.
    FileInfo info;
    if (fs_.StatAt(directory_fd_, entry.name, &info) != 0 || !S_ISREG(info.mode) ||
        info.owner != user) {
      continue;
    }
    // Ages are told by the file system's own clock: the new file was made just now.
    if (!now && fs_.FileStat(fd_, &now.emplace()) != 0) return;
    if (info.modified + kLeftoverAge < now->modified) {
      fs_.UnlinkAt(directory_fd_, entry.name);
    } else if (kind_ == Kind::kUnnamed) {
      // Here every run has its new file open until it is renamed: a younger
      // one nobody has open is a dead run's, named by a kill between the two
      // calls of its commit.
      RemoveIfNotBeingWritten(entry.name, info);
    }
    // Elsewhere a younger one may belong to a run going on now.
  }
}

void ReplacementFile::RemoveIfNotBeingWritten(const std::string& name, const FileInfo& seen) {
  // Only the regular file seen is opened.
  const JudgedFile opened = OpenJudged(fs_, directory_fd_, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC,
                                       Wanted::kRegularFile, &seen);
  if (opened.verdict != Judged::kOpened) return;
  const int fd = opened.fd;
  // A write lease is granted only while nobody else has the file open; where
  // none is to be had, the file waits for its ten minutes.
  if (fs_.TakeWriteLease(fd) == 0) fs_.UnlinkAt(directory_fd_, name);
  fs_.Close(fd);
}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) fs_.Close(fd_);
  if (!committed_ && !temp_name_.empty()) {
    HeldTermination held;
    fs_.UnlinkAt(directory_fd_, temp_name_);
    ForgetTemporary(note_);
  }
  if (directory_) directory_->End(/*committed=*/false);
}

void ReplacementFile::ExpectSize(uint64_t bytes) {
  capacity_ = static_cast<std::size_t>(std::clamp<uint64_t>(bytes, kWriteBuffer, kLargestBuffer));
  buffer_.reserve(capacity_);
}

void ReplacementFile::FailOn(int error) {
  Fail(FailureForError(error, Access::kWrite),
       HostDetail(dos_name_, target_path_, error) + PermissionNote(fs_, target_path_, error, W_OK));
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

bool ReplacementFile::StillAsSeen() {
  if (!seen_.known) return true;  // not told: any target is replaced
  FileInfo now;
  return seen_.Matches(fs_.StatAt(directory_fd_, target_name_, &now), now);
}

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
    if (old_ || fs_.StatAt(directory_fd_, target_name_, &old) == 0) {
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

bool ReplacementFile::Commit() {
  if (committed_) return true;
  Finish();
  if (unchanged_) {
    committed_ = true;
    return true;
  }
  bool put = false;
  switch (kind_) {
    case Kind::kUnnamed: put = LinkAndRename(); break;
    case Kind::kNamed: put = RenameNamed(); break;
    case Kind::kInPlace: return RewriteInPlace();
  }
  if (!put) return false;

  // The rename is made lasting by one sync of the directory, once every file
  // begun there is in place.
  std::exchange(directory_, nullptr)->End(/*committed=*/true);
  drives_.Directory(ParentPath(target_path_)).Changed();
  return true;
}

bool ReplacementFile::LinkAndRename() {
  // The name lives only between these two calls, with termination held.
  HeldTermination held;
  std::string temp;
  int answer = -EEXIST;
  for (int tries = 0; answer == -EEXIST && tries < 100; ++tries) {
    temp = TemporaryName(target_name_);
    answer = fs_.LinkAt(fd_, directory_fd_, temp);
  }
  if (answer < 0) FailOn(-answer);
  // Asked as late as can be: the rename is the next call.
  if (!StillAsSeen()) {
    fs_.UnlinkAt(directory_fd_, temp);
    return false;
  }
  if (int renamed = fs_.RenameAt(directory_fd_, temp, target_name_); renamed < 0) {
    fs_.UnlinkAt(directory_fd_, temp);
    FailOn(-renamed);
  }
  committed_ = true;
  int fd = fd_;
  fd_ = -1;
  fs_.Close(fd);
  return true;
}

bool ReplacementFile::RenameNamed() {
  HeldTermination held;
  if (!StillAsSeen()) return false;
  if (int answer = fs_.RenameAt(directory_fd_, temp_name_, target_name_); answer < 0)
    FailOn(-answer);
  committed_ = true;
  ForgetTemporary(note_);
  return true;
}

bool ReplacementFile::RewriteInPlace() {
  int out = -1;
  if (int error = OpenTarget(O_WRONLY | O_CLOEXEC | O_NONBLOCK, &out, /*patient=*/true)) {
    // Another program's lease, held past the bounded wait.
    if (error == EWOULDBLOCK) Fail(kPermissionDenied, LeaseKeptDetail(dos_name_, target_path_));
    FailOn(error);
  }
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
  // Asked under the lock every in-place rewrite takes.
  if (!seen_.Matches(0, old)) {
    fs_.Close(out);
    return false;
  }
  HeldTermination held;
  // Copies bytes [from, to) of the new content to the same place in the target.
  auto copy = [&](uint64_t from, uint64_t to) -> int {
    buffer_.resize(kWriteBuffer * 4);
    for (uint64_t at = from; at < to;) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<uint64_t>(buffer_.size(), to - at));
      ssize_t got = fs_.ReadAt(fd_, buffer_.data(), want, at);
      if (got <= 0) return got < 0 ? static_cast<int>(-got) : EIO;
      for (std::size_t done = 0; done < static_cast<std::size_t>(got);) {
        ssize_t n = fs_.WriteAt(out, buffer_.data() + done, static_cast<std::size_t>(got) - done,
                                at + done);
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
  return true;
}

}  // namespace cord
