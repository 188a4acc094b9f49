// SPDX-License-Identifier: MIT
// The real host file system: the POSIX calls behind the interface.
#include "platform/posix_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <linux/openat2.h>
#include <string>
#include <string_view>

#include "platform/scratch_buffer.h"

namespace cord {
namespace {

// 0 or the negated errno of a call that answers -1 on failure.
int Answer(int result) { return result < 0 ? -errno : result; }
ssize_t Answer(ssize_t result) { return result < 0 ? -errno : result; }

void Fill(const struct stat& st, FileInfo* info) {
  info->mode = st.st_mode;
  info->owner = st.st_uid;
  info->group = st.st_gid;
  info->size = static_cast<uint64_t>(st.st_size);
  info->modified = st.st_mtime;
  info->device = st.st_dev;
  info->inode = st.st_ino;
  info->links = static_cast<uint64_t>(st.st_nlink);
  info->changed = static_cast<int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
}

// OpenNoLinks where the kernel has no openat2 (before Linux 5.6, or a
// system-call filter that refuses it): each directory opened in turn beneath
// the one before, none of them a link, then the file without following one.
int OpenPartByPart(const std::string& path, int flags, mode_t mode) {
  int dir = open(path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -errno;
  std::string_view rest = path;
  for (;;) {
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    const std::size_t slash = rest.find('/');
    const std::string part(rest.substr(0, slash));
    const bool last = slash == std::string_view::npos ||
                      rest.find_first_not_of('/', slash) == std::string_view::npos;
    int fd;
    do {
      fd = last ? openat(dir, part.empty() ? "." : part.c_str(), flags | O_NOFOLLOW, mode)
                : openat(dir, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    const int error = errno;
    close(dir);
    if (fd < 0) return -error;
    if (last) return fd;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
      const int kind = S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
      close(fd);
      return -kind;
    }
    dir = fd;
    rest.remove_prefix(slash + 1);
  }
}

}  // namespace

int PosixFs::OpenNoLinks(const std::string& path, int flags, mode_t mode) {
  // Asked from more than one thread (the editor's live check): atomic.
  static std::atomic<bool> have_openat2{true};
  if (have_openat2.load(std::memory_order_relaxed)) {
    struct open_how how = {};
    how.flags = static_cast<uint64_t>(flags);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode : 0;
    how.resolve = RESOLVE_NO_SYMLINKS;
    for (;;) {
      const long fd = syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
      if (fd >= 0) return static_cast<int>(fd);
      if (errno == EINTR) continue;
      if (errno != ENOSYS && errno != EPERM) return -errno;
      break;
    }
    // Refused by the kernel or a filter: the slower way, from now on when it works.
    const int fd = OpenPartByPart(path, flags, mode);
    if (fd >= 0 || fd == -ENOSYS) have_openat2.store(false, std::memory_order_relaxed);
    return fd;
  }
  return OpenPartByPart(path, flags, mode);
}

namespace {

// True when the process may give a file a name through its descriptor alone
// (linkat with AT_EMPTY_PATH needs CAP_DAC_READ_SEARCH): asked of the
// process's capabilities, which costs no file-system call.
bool CanLinkDescriptors() {
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  return (data[CAP_TO_INDEX(CAP_DAC_READ_SEARCH)].effective & CAP_TO_MASK(CAP_DAC_READ_SEARCH)) !=
         0;
}

// An unnamed file is given its name through its descriptor where the
// capability allows, else through /proc/self/fd; without either it could
// never be named.
bool CanNameUnnamedFiles() {
  static const bool can = CanLinkDescriptors() || access("/proc/self/fd", X_OK) == 0;
  return can;
}

}  // namespace

int PosixFs::Open(const std::string& path, int flags, mode_t mode) {
  if ((flags & O_TMPFILE) == O_TMPFILE && !CanNameUnnamedFiles()) return -EOPNOTSUPP;
  for (;;) {
    int fd = open(path.c_str(), flags, mode);
    if (fd >= 0 || errno != EINTR) return Answer(fd);
  }
}

int PosixFs::Close(int fd) { return Answer(close(fd)); }

ssize_t PosixFs::Read(int fd, void* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = read(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return Answer(n);
  }
}

ssize_t PosixFs::ReadAt(int fd, void* buffer, std::size_t size, uint64_t offset) {
  for (;;) {
    ssize_t n = pread(fd, buffer, size, static_cast<off_t>(offset));
    if (n >= 0 || errno != EINTR) return Answer(n);
  }
}

ssize_t PosixFs::Write(int fd, const void* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = write(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return Answer(n);
  }
}

ssize_t PosixFs::WriteSynced(int fd, const void* buffer, std::size_t size) {
  iovec piece{const_cast<void*>(buffer), size};
  for (;;) {
    // At the file's offset (-1), as write(2).
    ssize_t n = pwritev2(fd, &piece, 1, -1, RWF_DSYNC);
    if (n >= 0 || errno != EINTR) return Answer(n);
  }
}

ssize_t PosixFs::WriteAt(int fd, const void* buffer, std::size_t size, uint64_t offset) {
  for (;;) {
    ssize_t n = pwrite(fd, buffer, size, static_cast<off_t>(offset));
    if (n >= 0 || errno != EINTR) return Answer(n);
  }
}

int PosixFs::Truncate(int fd, uint64_t length) {
  for (;;) {
    int result = ftruncate(fd, static_cast<off_t>(length));
    if (result == 0 || errno != EINTR) return Answer(result);
  }
}

int PosixFs::Sync(int fd) { return Answer(fsync(fd)); }

int PosixFs::Lock(int fd, bool wait) {
  for (;;) {
    int result = flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
    if (result == 0 || errno != EINTR) return Answer(result);
  }
}

int PosixFs::TakeWriteLease(int fd) {
  // Anyone opening the file breaks a lease, which the kernel tells the holder
  // with SIGIO, fatal unless handled. A lease is held here only for the
  // moment of a removal: the signal is ignored, and the opener waits that
  // moment.
  static const bool ignored = [] { return std::signal(SIGIO, SIG_IGN) != SIG_ERR; }();
  static_cast<void>(ignored);
  return Answer(fcntl(fd, F_SETLEASE, F_WRLCK));
}

int PosixFs::FileStat(int fd, FileInfo* info) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -errno;
  Fill(st, info);
  return 0;
}

int PosixFs::Stat(const std::string& path, FileInfo* info) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -errno;
  Fill(st, info);
  return 0;
}

int PosixFs::LinkStat(const std::string& path, FileInfo* info) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return -errno;
  Fill(st, info);
  return 0;
}

int PosixFs::ReadLink(const std::string& path, std::string* target) {
  return ReadLinkAt(AT_FDCWD, path, target);
}

int PosixFs::ListDirectory(int fd, std::vector<DirEntry>* entries) {
  return ListDirectoryNames(fd, [&](std::string_view name, unsigned char type) {
    entries->push_back(DirEntry{std::string(name), type});
  });
}

int PosixFs::ListDirectoryNames(int fd, const TakeName& take) {
  // getdents64 directly: opendir would add an fstat to every listing. Into
  // the shared block, whose pages the run's other reads use too.
  const ScratchLease lease;
  char* const buffer = lease.data();
  constexpr std::size_t size = ScratchLease::kSize;
  std::size_t listed = 0;
  for (;;) {
    if (listed > kMostListed) return 0;
    ssize_t n = getdents64(fd, buffer, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -errno;
    if (n == 0) return 0;
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      std::string_view name = entry->d_name;
      if (name != "." && name != ".." && listed <= kMostListed) {
        take(name, entry->d_type);
        ++listed;
      }
      at += entry->d_reclen;
    }
  }
}

int PosixFs::ChangeMode(int fd, mode_t mode) { return Answer(fchmod(fd, mode)); }

int PosixFs::ChangeOwner(int fd, uid_t owner, gid_t group) {
  return Answer(fchown(fd, owner, group));
}

int PosixFs::Access(const std::string& path, int mode) {
  return Answer(faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS));
}

int PosixFs::OpenAt(int dir, const std::string& name, int flags, mode_t mode) {
  if ((flags & O_TMPFILE) == O_TMPFILE && !CanNameUnnamedFiles()) return -EOPNOTSUPP;
  for (;;) {
    int fd = openat(dir, name.c_str(), flags | O_NOFOLLOW, mode);
    if (fd >= 0 || errno != EINTR) return Answer(fd);
  }
}

int PosixFs::StatAt(int dir, const std::string& name, FileInfo* info) {
  struct stat st;
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return -errno;
  Fill(st, info);
  return 0;
}

int PosixFs::ReadLinkAt(int dir, const std::string& name, std::string* target) {
  char text[PATH_MAX];
  ssize_t n = readlinkat(dir, name.c_str(), text, sizeof text);
  if (n < 0) return -errno;
  if (static_cast<std::size_t>(n) >= sizeof text) return -ENAMETOOLONG;
  target->assign(text, static_cast<std::size_t>(n));
  return 0;
}

int PosixFs::RenameAt(int dir, const std::string& from, const std::string& to) {
  return Answer(renameat(dir, from.c_str(), dir, to.c_str()));
}

int PosixFs::LinkAt(int fd, int dir, const std::string& name) {
  // Through the descriptor itself where the kernel lets its opener do that
  // (Linux 6.10 on, or a capability): the shortest way from no name to one.
  static bool direct = true;
  if (direct) {
    int result = linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH);
    if (result == 0 || (errno != ENOENT && errno != EPERM && errno != EINVAL))
      return Answer(result);
    direct = false;
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return Answer(linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW));
}

int PosixFs::UnlinkAt(int dir, const std::string& name) {
  return Answer(unlinkat(dir, name.c_str(), 0));
}

int PosixFs::AccessAt(int dir, const std::string& name, int mode) {
  return Answer(faccessat(dir, name.c_str(), mode, AT_EACCESS | AT_SYMLINK_NOFOLLOW));
}

int PosixFs::SetStatusFlags(int fd, int flags) {
  return Answer(fcntl(fd, F_SETFL, flags & ~(O_ACCMODE | O_CREAT | O_EXCL | O_NOCTTY | O_TRUNC)));
}

int PosixFs::CurrentDirectory(std::string* path) {
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return -errno;
  *path = cwd;
  return 0;
}

mode_t PosixFs::Umask() {
  // Asked anew each time: only a new file needs it, and a caller may change it.
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

uid_t PosixFs::EffectiveUser() {
  static const uid_t user = geteuid();
  return user;
}

gid_t PosixFs::EffectiveGroup() {
  static const gid_t group = getegid();
  return group;
}

HostFs& RealFs() {
  static PosixFs fs;
  return fs;
}

int PosixFs::FileSystemType(int dir, uint64_t* type) {
  struct statfs info;
  if (fstatfs(dir, &info) != 0) return -errno;
  *type = static_cast<uint64_t>(info.f_type);
  return 0;
}

int PosixFs::FileAttributesAt(int dir, const std::string& name, uint64_t* attributes) {
  struct statx info;
  if (statx(dir, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, 0, &info) != 0)
    return -errno;
  *attributes = info.stx_attributes & info.stx_attributes_mask;
  return 0;
}

}  // namespace cord
