// SPDX-License-Identifier: MIT
// An in-memory host file system for tests: files, directories and links in a
// node tree, answering as the POSIX calls do, with chosen calls made to fail.
//
// Paths are resolved as the kernel does (links followed, "." and "..",
// permissions checked for the effective user), and open descriptions hold the
// file itself, so a file renamed or unlinked while open stays usable. The set-up
// helpers (AddFile and the rest) bypass permissions, the read-only switch,
// counting and failures.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_fs.h"

namespace cord {

// The kinds of call MemoryFs counts and can fail. kCreate is an Open with
// O_CREAT or O_TMPFILE, which counts as a kOpen as well.
enum class FsCall {
  kOpen,
  kClose,
  kRead,
  kReadAt,
  kWrite,
  kSync,
  kFileStat,
  kStat,
  kLinkStat,
  kReadLink,
  kListDirectory,
  kCreateTemporary,
  kRename,
  kUnlink,
  kChangeMode,
  kChangeOwner,
  kAccess,
  kLink,
  kWriteAt,
  kTruncate,
  kLock,
  kCreate,
  kWriteSynced,
  kLease,
  kSetFlags,
};

class MemoryFs : public HostFs {
 public:
  // Just the root directory, 0755, owned by the default user 1000:1000.
  MemoryFs();

  int Open(const std::string& path, int flags, mode_t mode = 0) override;
  // Counted as an Open.
  int OpenNoLinks(const std::string& path, int flags, mode_t mode = 0) override;
  // Releases the descriptor even when it reports a failure, as Linux does.
  int Close(int fd) override;
  ssize_t Read(int fd, void* buffer, std::size_t size) override;
  ssize_t ReadAt(int fd, void* buffer, std::size_t size, uint64_t offset) override;
  ssize_t Write(int fd, const void* buffer, std::size_t size) override;
  // A Write (for ShortWrite too) counted as its own kind: what it stores is
  // lasting as a Sync makes it.
  ssize_t WriteSynced(int fd, const void* buffer, std::size_t size) override;
  // Counts as a Write for ShortWrite.
  ssize_t WriteAt(int fd, const void* buffer, std::size_t size, uint64_t offset) override;
  int Truncate(int fd, uint64_t length) override;
  int Sync(int fd) override;
  // One lock a file, held by the open description that took it until it is
  // closed. Nothing can wait here: a lock another description holds is
  // -EWOULDBLOCK without `wait` and -EDEADLK with it.
  int Lock(int fd, bool wait) override;
  // Granted only while no other descriptor has the file open; only to the
  // file's owner (or root), on a descriptor open for reading.
  int TakeWriteLease(int fd) override;
  int FileStat(int fd, FileInfo* info) override;
  int Stat(const std::string& path, FileInfo* info) override;
  int LinkStat(const std::string& path, FileInfo* info) override;
  int ReadLink(const std::string& path, std::string* target) override;
  // Sorted by name; like getdents, a second listing on one descriptor adds
  // nothing, since the first read the directory to its end.
  int ListDirectory(int fd, std::vector<DirEntry>* entries) override;
  int CreateTemporary(std::string* path_template, int flags);
  int Rename(const std::string& from, const std::string& to);
  int Unlink(const std::string& path);
  int ChangeMode(int fd, mode_t mode) override;
  int ChangeOwner(int fd, uid_t owner, gid_t group) override;
  int Access(const std::string& path, int mode) override;
  int CurrentDirectory(std::string* path) override;
  // The calls relative to a directory handle, each counted as its path
  // form is (OpenAt as an Open, StatAt as a LinkStat, and so on).
  int OpenAt(int dir, const std::string& name, int flags, mode_t mode = 0) override;
  int StatAt(int dir, const std::string& name, FileInfo* info) override;
  int ReadLinkAt(int dir, const std::string& name, std::string* target) override;
  int RenameAt(int dir, const std::string& from, const std::string& to) override;
  int LinkAt(int fd, int dir, const std::string& name) override;
  int UnlinkAt(int dir, const std::string& name) override;
  int AccessAt(int dir, const std::string& name, int mode) override;
  // Checks the descriptor only: the status flags change nothing here.
  int SetStatusFlags(int fd, int flags) override;
  mode_t Umask() override { return umask_; }
  uid_t EffectiveUser() override { return user_; }
  gid_t EffectiveGroup() override { return group_; }

  // linkat(fd, "", AT_FDCWD, new_path, AT_EMPTY_PATH): a new name for the file
  // open on `fd`, which is how an O_TMPFILE file gets its first one.
  int Link(int fd, const std::string& new_path);

  // Set-up: each creates the missing directories above `path` (0755), owned by
  // the effective user. AddFile over a file replaces its bytes and mode,
  // AddDirectory over a directory sets its mode; another kind in the way, or a
  // relative path, throws std::invalid_argument.
  void AddFile(const std::string& path, std::string_view bytes, mode_t mode = 0644);
  void AddDirectory(const std::string& path, mode_t mode = 0755);
  void AddLink(const std::string& path, const std::string& target);
  // A FIFO, socket or device node (`type` S_IFIFO, S_IFSOCK, S_IFCHR or
  // S_IFBLK): it can be named, listed and opened with O_PATH; any other open
  // of one is refused (-ENXIO), and counted by SpecialOpens unless it was
  // made with O_NONBLOCK, since a real one could then block. (A file swapped
  // for one between its kind asked and its open is opened so, and refused.)
  void AddSpecial(const std::string& path, mode_t type, mode_t mode = 0644);
  int SpecialOpens() const { return special_opens_; }
  // Swaps the entries at `a` and `b` (renameat2 RENAME_EXCHANGE), without
  // counting or checks: an attacker's swap of a directory for a link.
  void Exchange(const std::string& a, const std::string& b);
  // Runs `action` just before the `nth` call of any kind from now (1 for the
  // next), so that a test can plant a change between two calls of a run.
  void BeforeCall(int nth, std::function<void()> action);
  // The same before the `nth` call of `kind` from now.
  void BeforeCall(FsCall kind, int nth, std::function<void()> action);
  // Calls of every kind made since construction.
  int AllCalls() const { return all_calls_; }
  // Another hard link to the file at `path` (links not followed), as `link`.
  void AddHardLink(const std::string& path, const std::string& link);
  // lchown: the link itself when `path` is one.
  void SetOwner(const std::string& path, uid_t owner, gid_t group);

  // Inspection, with links followed except by Exists.
  std::optional<std::string> Contents(const std::string& path) const;
  bool Exists(const std::string& path) const;
  std::vector<std::string> List(const std::string& dir) const;

  void SetUser(uid_t user, gid_t group);
  void SetUmask(mode_t mask) { umask_ = mask & 0777; }
  // The time every change is stamped with, in seconds.
  void SetClock(int64_t seconds) { clock_ = seconds; }
  void SetCurrentDirectory(const std::string& path) { current_directory_ = path; }
  // While off, O_TMPFILE answers -EOPNOTSUPP, as on vfat, CIFS or NFS.
  void UnnamedFiles(bool on) { unnamed_files_ = on; }
  // While on, every call that would change something answers -EROFS.
  void MakeReadOnly(bool read_only) { read_only_ = read_only; }

  // The `nth` call of `kind` from now (1 for the next) answers -`error` and
  // does nothing.
  void FailCall(FsCall kind, int nth, int error);
  // The `nth` Write from now stores at most `bytes` and answers that count.
  void ShortWrite(int nth, std::size_t bytes);
  // Calls of `kind` made since construction or ResetCounts, failed ones too.
  int Calls(FsCall kind) const { return calls_[static_cast<std::size_t>(kind)]; }
  void ResetCounts() { calls_.fill(0); }
  int OpenDescriptors() const { return static_cast<int>(descriptors_.size()); }
  // Open descriptors of anything but a directory.
  int OpenFiles() const;

  // A line per call ("open /c/CV/DISCS.DAT -> 3"), kept only while enabled.
  void EnableLog(bool on) { logging_ = on; }
  const std::vector<std::string>& Log() const { return log_; }

  // Attributes that forbid a replacement: set for tests on a file or
  // directory (a link itself, not followed) and told by FileAttributesAt, which
  // is neither counted nor failed. They are only told, not enforced.
  void SetAttributes(const std::string& path, uint64_t attributes);
  int FileAttributesAt(int dir, const std::string& name, uint64_t* attributes) override;
  // Every directory here lies on a file system of `type` (tmpfs's until set).
  void SetFileSystemType(uint64_t type) { file_system_type_ = type; }
  int FileSystemType(int dir, uint64_t* type) override;

 private:
  enum class Kind { kFile, kDirectory, kLink, kSpecial };
  struct Node;
  using NodePtr = std::shared_ptr<Node>;

  // An open file description.
  struct Description {
    NodePtr node;
    int flags = 0;
    uint64_t offset = 0;
    bool locked = false;  // holds the file's lock
    std::string path;     // as opened, for the log of calls relative to it
  };

  // Where a path leads: the directory holding its last name (none for "/",
  // "." and ".."), that name, and the node, null when the name is missing.
  struct Walk {
    NodePtr parent;
    std::string name;
    NodePtr node;
    bool trailing_slash = false;
  };

  struct Armed {
    FsCall kind;
    int countdown;
    int error;
  };

  int Resolve(const std::string& path, bool follow_last, bool check, Walk* walk) const;
  // The walk to one name of the directory open on `dir`, no link followed.
  int ResolveAt(int dir, const std::string& name, Walk* walk);
  int OpenWalk(const Walk& walk, int flags, mode_t mode);
  int OpenNode(const NodePtr& node, int flags);
  int RenameWalks(const Walk& source, const Walk& target);
  int UnlinkWalk(const Walk& walk);
  int LinkWalk(int fd, const Walk& walk);
  bool Permitted(const Node& node, int want) const;
  // True when the sticky bit of `dir` keeps the user from removing or
  // renaming `node` there: neither's owner, nor root.
  bool StickyKeeps(const Node& dir, const Node& node) const;
  NodePtr NewNode(Kind kind, mode_t mode);
  void AddEntry(const NodePtr& dir, const std::string& name, const NodePtr& node);
  void RemoveEntry(Node& dir, const std::string& name);
  NodePtr MakeDirectories(const std::string& path);
  NodePtr Place(const std::string& path, Kind kind, mode_t mode);
  Description* Find(int fd);
  int NewDescriptor(const NodePtr& node, int flags);
  // The path of `name` in the directory open on `dir`, for the log.
  std::string PathAt(int dir, std::string_view name);
  int OpenCounted(const std::string& path, int flags, mode_t mode, bool no_links);
  int OpenPath(const std::string& path, int flags, mode_t mode);
  int OpenUnnamed(const std::string& path, int flags, mode_t mode);
  int OpenUnnamedIn(const Walk& walk, int flags, mode_t mode);
  int StatPath(const std::string& path, bool follow, FileInfo* info) const;
  // A Write or WriteSynced, counted as `kind`.
  ssize_t WriteCounted(FsCall kind, int fd, const void* buffer, std::size_t size);
  // The limit a pending ShortWrite puts on this write, counted down.
  std::optional<std::size_t> TakeShortWrite();
  // Writes `size` bytes at `at` of the file open on `description`.
  ssize_t WriteInto(Description* description, const void* buffer, std::size_t size, uint64_t at,
                    std::optional<std::size_t> limit);
  static ssize_t ReadFrom(const Description* description, void* buffer, std::size_t size,
                          uint64_t offset);
  void Fill(const Node& node, FileInfo* info) const;

  // Counting, failures and the log around each call.
  int Count(FsCall kind);
  int Enter(FsCall kind, std::string_view path, std::string_view other = {});
  int Enter(FsCall kind, int fd, std::string_view other = {});
  // An Open of opening_, counted as a Create too when `flags` make a file.
  int EnterOpen(int flags);
  template <typename T>
  T Leave(T result);

  NodePtr root_;
  std::map<int, Description> descriptors_;
  std::string current_directory_ = "/";
  uid_t user_ = 1000;
  gid_t group_ = 1000;
  mode_t umask_ = 022;
  int64_t clock_ = 1'700'000'000;
  ino_t next_inode_ = 2;
  int64_t changes_ = 0;  // stamped on a node as its change time
  uint64_t next_temporary_ = 0;
  bool read_only_ = false;
  bool unnamed_files_ = true;
  uint64_t file_system_type_ = 0x01021994;  // tmpfs
  // Set while OpenNoLinks resolves its path: any link on the way is refused.
  bool refuse_links_ = false;

  std::array<int, static_cast<std::size_t>(FsCall::kLease) + 1> calls_{};
  int all_calls_ = 0;
  std::string opening_;  // the path of the open under way, for its descriptor
  int special_opens_ = 0;
  struct Planted {
    int countdown;
    std::optional<FsCall> kind;  // any call when empty
    std::function<void()> action;
  };
  std::vector<Planted> before_calls_;
  std::vector<Armed> failures_;
  std::vector<std::pair<int, std::size_t>> short_writes_;  // countdown, bytes
  bool logging_ = false;
  std::vector<std::string> log_;
};

}  // namespace cord
