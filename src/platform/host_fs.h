// SPDX-License-Identifier: MIT
// The host file system as the DOS drive layer uses it: every call the layer
// makes to the disk goes through this interface, so tests can run in memory.
//
// The calls are the POSIX ones the layer needs, one for one, and answer the
// same way without touching errno: a descriptor, a count or 0 on success, and
// the negated errno value (-ENOENT and so on) on failure. `PosixFs` is the
// real one (posix_fs.h); `MemoryFs` (memory_fs.h) holds files, directories
// and links in memory and can be told to fail a chosen call.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cord {

// What stat(2) tells the layer about a file.
struct FileInfo {
  mode_t mode = 0;  // file type and permission bits, as st_mode
  uid_t owner = 0;
  gid_t group = 0;
  uint64_t size = 0;
  int64_t modified = 0;  // seconds since the epoch
  dev_t device = 0;
  ino_t inode = 0;
  uint64_t links = 1;   // hard links to the file, as st_nlink
  int64_t changed = 0;  // st_ctim, in nanoseconds since the epoch
};

// One name of a directory listing, with its type as the listing gives it
// (DT_REG, DT_DIR, DT_LNK, or DT_UNKNOWN where the file system does not say).
struct DirEntry {
  std::string name;
  unsigned char type = 0;
};

class HostFs {
 public:
  virtual ~HostFs() = default;

  // open(2): a descriptor, or -errno. `flags` are the O_ flags.
  virtual int Open(const std::string& path, int flags, mode_t mode = 0) = 0;
  // open(2) that follows no symbolic link in any part of `path` (openat2(2)
  // with RESOLVE_NO_SYMLINKS): -ELOOP when a part is one. The drive layer
  // opens every path it has checked so, so a link planted since is refused.
  virtual int OpenNoLinks(const std::string& path, int flags, mode_t mode = 0) = 0;
  virtual int Close(int fd) = 0;
  // read(2), pread(2), write(2): the count, or -errno. Interrupted calls are
  // retried inside; a count short of `size` is the host's answer.
  virtual ssize_t Read(int fd, void* buffer, std::size_t size) = 0;
  virtual ssize_t ReadAt(int fd, void* buffer, std::size_t size, uint64_t offset) = 0;
  virtual ssize_t Write(int fd, const void* buffer, std::size_t size) = 0;
  // pwritev2(2) with RWF_DSYNC: a write that has made its bytes lasting, as
  // fdatasync(2) would, when it returns, so a new file written whole in one
  // call needs no fsync more. -EOPNOTSUPP (or -EINVAL, -ENOSYS) where the
  // host offers no such write.
  virtual ssize_t WriteSynced(int fd, const void* buffer, std::size_t size) = 0;
  // pwrite(2), for rewriting a file in place.
  virtual ssize_t WriteAt(int fd, const void* buffer, std::size_t size, uint64_t offset) = 0;
  // ftruncate(2).
  virtual int Truncate(int fd, uint64_t length) = 0;
  // fsync(2).
  virtual int Sync(int fd) = 0;
  // flock(2) LOCK_EX, waiting for it or not (-EWOULDBLOCK when another open
  // file holds it): one in-place rewrite of a file at a time.
  virtual int Lock(int fd, bool wait) = 0;
  // fcntl(2) F_SETLEASE F_WRLCK on `fd`, a file opened for reading: 0 when no
  // other open file has the file open (the lease is then held until `fd` is
  // closed), -EAGAIN when one has, as a live run has its new file. Other
  // answers where no lease is to be had: a file of another owner (-EACCES),
  // a network file system or leases turned off.
  virtual int TakeWriteLease(int fd) = 0;
  // fstat(2), stat(2) (links followed).
  virtual int FileStat(int fd, FileInfo* info) = 0;
  virtual int Stat(const std::string& path, FileInfo* info) = 0;
  // lstat(2): a link itself. Only for the trust check of the directories
  // above the start directory, judged from the root down (trust_anchor.h).
  virtual int LinkStat(const std::string& path, FileInfo* info) = 0;
  // readlink(2) into `target`; -EINVAL when `path` is no link.
  virtual int ReadLink(const std::string& path, std::string* target) = 0;
  // The names in the directory open on `fd` ("." and ".." left out), in the
  // order the host gives them: no more than kMostListed + 1, so that a
  // folder of a million names costs no more memory than one just past the
  // bound (the one name more tells a caller that the folder was cut).
  // 65,536 is as many names as a FAT folder holds, and more than a DOS
  // program can see in one.
  static constexpr std::size_t kMostListed = 65536;
  virtual int ListDirectory(int fd, std::vector<DirEntry>* entries) = 0;
  // The same, each name handed to `take` as it is read instead of kept, so
  // that a caller keeping the names in a form of its own holds no DirEntry
  // a name meanwhile.
  using TakeName = std::function<void(std::string_view name, unsigned char type)>;
  virtual int ListDirectoryNames(int fd, const TakeName& take) {
    std::vector<DirEntry> entries;
    const int listed = ListDirectory(fd, &entries);
    for (const DirEntry& entry : entries) take(entry.name, entry.type);
    return listed;
  }
  // fcntl(2) F_SETFL: the status flags of `fd` (O_NONBLOCK, O_APPEND) as
  // `flags` gives them; the access mode and creation flags in it are ignored.
  virtual int SetStatusFlags(int fd, int flags) = 0;
  // fchmod(2), fchown(2).
  virtual int ChangeMode(int fd, mode_t mode) = 0;
  virtual int ChangeOwner(int fd, uid_t owner, gid_t group) = 0;
  // faccessat(2) with AT_EACCESS: may the effective user `mode` (R_OK, W_OK,
  // X_OK) the file?
  virtual int Access(const std::string& path, int mode) = 0;
  // Calls relative to an open directory handle `dir` (opened with O_PATH or
  // O_DIRECTORY), so that a name once checked is never looked up by path
  // again: a directory swapped for a link since cannot steer them. `name` is
  // one name of that directory, never a path, and a link there is never
  // followed.
  //
  // openat(2) with O_NOFOLLOW added; "." with O_TMPFILE makes an unnamed file.
  virtual int OpenAt(int dir, const std::string& name, int flags, mode_t mode = 0) = 0;
  // fstatat(2) with AT_SYMLINK_NOFOLLOW: the link itself when `name` is one.
  virtual int StatAt(int dir, const std::string& name, FileInfo* info) = 0;
  // readlinkat(2); -EINVAL when `name` is no link.
  virtual int ReadLinkAt(int dir, const std::string& name, std::string* target) = 0;
  // renameat(2) of one name of `dir` over another.
  virtual int RenameAt(int dir, const std::string& from, const std::string& to) = 0;
  // linkat(2) of the unnamed (O_TMPFILE) file open on `fd` as `name` in `dir`
  // (-EEXIST when taken). A host that could not do this refuses O_TMPFILE at
  // the open (-EOPNOTSUPP).
  virtual int LinkAt(int fd, int dir, const std::string& name) = 0;
  // unlinkat(2) of a file.
  virtual int UnlinkAt(int dir, const std::string& name) = 0;
  // faccessat(2) with AT_EACCESS and AT_SYMLINK_NOFOLLOW.
  virtual int AccessAt(int dir, const std::string& name, int mode) = 0;

  // The current directory, absolute.
  virtual int CurrentDirectory(std::string* path) = 0;

  // The process's umask (for a new file's mode); the effective user and group,
  // which do not change during a run, so each is asked for once.
  virtual mode_t Umask() = 0;
  virtual uid_t EffectiveUser() = 0;
  virtual gid_t EffectiveGroup() = 0;

  // --- Attributes that forbid replacing a file whatever its permission bits.
  // The inode flags FS_IOC_GETFLAGS reads, append-only and immutable (chattr
  // +a, +i), as statx(2) tells them without opening the file: these bits of
  // stx_attributes (STATX_ATTR_APPEND, STATX_ATTR_IMMUTABLE).
  static constexpr uint64_t kAppendOnly = 0x20;
  static constexpr uint64_t kImmutable = 0x10;
  // statx(2) of `name` in the directory open on handle `dir` ("." for the
  // directory itself), a link itself not followed: its attributes, of which
  // the layer asks kAppendOnly and kImmutable (0 where the file system keeps
  // none), or -errno.
  virtual int FileAttributesAt(int dir, const std::string& name, uint64_t* attributes) = 0;

  // --- The kind of file system the directory open on `dir` lies on, as
  // fstatfs(2) tells it (f_type: 0x9660 for an ISO 9660 CD, 0x15013346 for
  // UDF), or -errno.
  static constexpr uint64_t kIso9660 = 0x9660;
  static constexpr uint64_t kUdf = 0x15013346;
  virtual int FileSystemType(int dir, uint64_t* type) = 0;
};

}  // namespace cord
