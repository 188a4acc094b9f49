// SPDX-License-Identifier: MIT
// An in-memory host file system for tests (see memory_fs.h).
#include "kit/memory_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <optional>
#include <stdexcept>

namespace cord {

struct MemoryFs::Node {
  Kind kind = Kind::kFile;
  mode_t mode = 0;  // permission bits only
  uid_t owner = 0;
  gid_t group = 0;
  int64_t modified = 0;
  int64_t changed = 0;  // a count of changes, which a change time is to tell apart
  ino_t inode = 0;
  std::string data;                         // a file's bytes, a link's target
  std::map<std::string, NodePtr> children;  // a directory's entries
  // Weak, because parents own their children and a strong pointer back would keep both alive for
  // good.
  std::weak_ptr<Node> parent;               // a directory's "..": it has one name
  // AddEntry and RemoveEntry keep this in step with the tree. At 0 the node lives on only through
  // descriptors, and Reopen refuses it.
  int names = 0;                            // entries naming the node
  bool linkable = false;                    // unnamed O_TMPFILE file Link may name
  mode_t special = 0;                       // S_IFIFO and so on for a kSpecial
  uint64_t attributes = 0;                  // as SetAttributes set them
};

namespace {

// The most symbolic links followed in one path, as the kernel allows.
constexpr int kMaxLinks = 40;
// One number for the whole tree, so the inode alone tells nodes apart.
constexpr dev_t kDevice = 0x801;

constexpr const char* kCallNames[] = {
    "open",   "close",       "read",     "readat",   "write",   "sync",     "fstat",
    "stat",   "lstat",       "readlink", "list",     "mkstemp", "rename",   "unlink",
    "chmod",  "chown",       "access",   "link",     "writeat", "truncate", "lock",
    "create", "writesynced", "lease",    "setflags",
};
static_assert(std::size(kCallNames) == static_cast<std::size_t>(FsCall::kSetFlags) + 1);

// The non-empty "/"-separated parts of `path`, last first, so that the walk
// can pop the next one off the back and push a link's target in its place.
void PushParts(std::string_view path, std::vector<std::string>& stack) {
  // "/a//b/" pushes "b" and then "a"; the empty parts around doubled and trailing slashes fail the
  // begin < end test.
  std::size_t end = path.size();
  while (end > 0) {
    std::size_t slash = path.rfind('/', end - 1);
    std::size_t begin = slash == std::string_view::npos ? 0 : slash + 1;
    if (begin < end) stack.emplace_back(path.substr(begin, end - begin));
    if (slash == std::string_view::npos) break;
    end = slash;
  }
}

}  // namespace

MemoryFs::MemoryFs() {
  root_ = NewNode(Kind::kDirectory, 0755);
  // The root is its own parent, so ".." there stays at the root.
  root_->parent = root_;
  // No directory entry names the root, so its count is set by hand; with 0, Reopen would take it
  // for deleted.
  root_->names = 1;
}

// ---- Paths and permissions ----

int MemoryFs::Resolve(const std::string& path, bool follow_last, bool check, Walk* walk) const {
  // Answers 0 with a null node when only the last part is missing, leaving parent and name filled
  // in so that the caller can create it. A part missing earlier is -ENOENT. With `check`, search
  // permission is asked of each directory a part is looked up in.
  if (path.empty()) return -ENOENT;
  std::vector<std::string> parts;
  PushParts(path, parts);
  // "name/" must be a directory, and a link there is followed to one.
  walk->trailing_slash = !parts.empty() && path.back() == '/';
  if (walk->trailing_slash) follow_last = true;
  NodePtr dir = root_;
  if (path.front() != '/') {
    // Relative to the current directory, whose own path is not searched again.
    if (current_directory_.empty() || current_directory_.front() != '/') return -ENOENT;
    Walk start;
    // The current directory is absolute here, so this recursion goes one level deep.
    if (int error = Resolve(current_directory_, true, false, &start)) return error;
    if (!start.node) return -ENOENT;
    dir = start.node;
  }
  // The state for a path without parts, such as "/": a node but no parent, which rename and unlink
  // answer with -EBUSY.
  walk->parent = nullptr;
  walk->name.clear();
  walk->node = dir;
  int links = 0;
  while (!parts.empty()) {
    std::string part = std::move(parts.back());
    parts.pop_back();
    const bool last = parts.empty();
    if (dir->kind != Kind::kDirectory) return -ENOTDIR;
    if (check && !Permitted(*dir, X_OK)) return -EACCES;
    NodePtr next;
    if (part == ".") {
      next = dir;
    } else if (part == "..") {
      next = dir->parent.lock();
    } else if (auto it = dir->children.find(part); it != dir->children.end()) {
      next = it->second;
    }
    if (!next) {
      if (!last) return -ENOENT;
      *walk = Walk{dir, part, nullptr, walk->trailing_slash};
      return 0;
    }
    // A link in the middle of a path is followed in any case, the last one only when asked.
    if (next->kind == Kind::kLink && (!last || follow_last)) {
      // The count runs over the whole path, so a loop ends at the 41st link.
      if (refuse_links_ || ++links > kMaxLinks) return -ELOOP;
      if (next->data.empty()) return -ENOENT;
      // The target's parts go on top of those still waiting: in "/l/c" with l pointing to "a/b",
      // the walk goes on with a, b, c. A relative target starts from `dir`, which is still the
      // directory holding the link.
      PushParts(next->data, parts);
      if (next->data.front() == '/') dir = root_;
      walk->parent = nullptr;  // a target of "/" ends the walk at the root
      walk->name.clear();
      walk->node = dir;
      continue;
    }
    if (last) {
      // "." and ".." give a node without parent and name, since there is no entry by that name to
      // remove or replace.
      const bool named = part != "." && part != "..";
      *walk = Walk{named ? dir : nullptr, named ? part : std::string(), next, walk->trailing_slash};
      break;
    }
    dir = next;
  }
  // A missing last part passes here even with a slash after it; callers that create something look
  // at trailing_slash themselves.
  if (walk->trailing_slash && walk->node && walk->node->kind != Kind::kDirectory) return -ENOTDIR;
  return 0;
}

// `want` is R_OK, W_OK and X_OK combined, which are the rwx bits' values.
bool MemoryFs::Permitted(const Node& node, int want) const {
  if (user_ == 0) {
    // Root passes every check but executing a file that no one may execute.
    return !(want & X_OK) || node.kind == Kind::kDirectory || (node.mode & 0111) != 0;
  }
  // Only the first class that fits counts, as in the kernel: an owner whose bits forbid reading is
  // refused even when others may read. For a group member of a 0640 file, the shift leaves 4 in
  // the low digit, so R_OK passes and W_OK does not.
  mode_t bits = node.owner == user_    ? node.mode >> 6
                : node.group == group_ ? node.mode >> 3
                                       : node.mode;
  return (static_cast<int>(bits) & want) == want;
}

bool MemoryFs::StickyKeeps(const Node& dir, const Node& node) const {
  return (dir.mode & S_ISVTX) != 0 && user_ != 0 && node.owner != user_ && dir.owner != user_;
}

// ---- The tree ----

MemoryFs::NodePtr MemoryFs::NewNode(Kind kind, mode_t mode) {
  auto node = std::make_shared<Node>();
  node->kind = kind;
  node->mode = mode & 07777;
  node->owner = user_;
  node->group = group_;
  node->modified = clock_;
  node->changed = ++changes_;
  node->inode = next_inode_++;
  return node;
}

void MemoryFs::AddEntry(const NodePtr& dir, const std::string& name, const NodePtr& node) {
  dir->children[name] = node;
  ++node->names;
  if (node->kind == Kind::kDirectory) node->parent = dir;
  dir->modified = clock_;
  dir->changed = ++changes_;
}

void MemoryFs::RemoveEntry(Node& dir, const std::string& name) {
  auto it = dir.children.find(name);
  --it->second->names;
  dir.children.erase(it);
  dir.modified = clock_;
  dir.changed = ++changes_;
}

// ---- Descriptors ----

MemoryFs::Description* MemoryFs::Find(int fd) {
  auto it = descriptors_.find(fd);
  return it == descriptors_.end() ? nullptr : &it->second;
}

int MemoryFs::NewDescriptor(const NodePtr& node, int flags) {
  int fd = 3;
  while (descriptors_.count(fd) != 0) ++fd;
  // The description starts at offset 0, unlocked, and takes its path from opening_, which PathAt
  // later extends for names below a directory handle.
  descriptors_[fd] = Description{node, flags, 0, false, opening_};
  return fd;
}

// Builds text for the log and for opening_; nothing is looked up. A handle opened as "/a" with
// name "b" gives "/a/b", and an unknown descriptor 7 gives "fd7/b".
std::string MemoryFs::PathAt(int dir, std::string_view name) {
  const Description* description = Find(dir);
  std::string path = description != nullptr ? description->path : "fd" + std::to_string(dir);
  if (name == ".") return path;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// ---- Counting, failures, log ----

int MemoryFs::Count(FsCall kind) {
  // Returns the errno to raise, positive, or 0. Planted actions run before the failures are looked
  // at, so an action can still arm one for this very call.
  ++all_calls_;
  for (std::size_t i = 0; i < before_calls_.size();) {
    Planted& planted = before_calls_[i];
    if ((!planted.kind || *planted.kind == kind) && --planted.countdown == 0) {
      // The action is moved out and its entry erased before it runs, since it may call back into
      // this file system and change the list. That is also why the loop uses an index and not an
      // iterator; the next entry slides into place i.
      std::function<void()> action = std::move(planted.action);
      before_calls_.erase(before_calls_.begin() + static_cast<std::ptrdiff_t>(i));
      action();
    } else {
      ++i;
    }
  }
  ++calls_[static_cast<std::size_t>(kind)];
  int error = 0;
  for (auto it = failures_.begin(); it != failures_.end();) {
    // Each armed failure of this kind counts down on each such call, even when another has already
    // fired. If two fall due together, the one armed first gives the error and both are used up.
    if (it->kind == kind && --it->countdown == 0) {
      if (error == 0) error = it->error;
      it = failures_.erase(it);
    } else {
      ++it;
    }
  }
  return error;
}

// The error comes back positive, as it was armed, so callers negate it; the answers of Resolve are
// negative already.
int MemoryFs::Enter(FsCall kind, std::string_view path, std::string_view other) {
  if (logging_) {
    std::string line = kCallNames[static_cast<std::size_t>(kind)];
    line.append(" ").append(path);
    if (!other.empty()) line.append(" ").append(other);
    log_.push_back(std::move(line));
  }
  return Count(kind);
}

int MemoryFs::EnterOpen(int flags) {
  int error = Enter(FsCall::kOpen, opening_);
  // An open that may create counts a second time as kCreate, so a test can fail creation alone.
  // Both counts run whatever the first one answers, and the error of the open itself wins.
  // O_TMPFILE shares a bit with O_DIRECTORY, hence the comparison with the full mask.
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
    const int create_error = Count(FsCall::kCreate);
    if (error == 0) error = create_error;
  }
  return error;
}

// Without a log the number need not be turned into text.
int MemoryFs::Enter(FsCall kind, int fd, std::string_view other) {
  if (!logging_) return Count(kind);
  return Enter(kind, std::to_string(fd), other);
}

// Hands the result through unchanged, so a call can end in return Leave(...). The log line gets "
// -> 3" or " -> -ENOENT"; an errno without a known name is written as its number.
template <typename T>
T MemoryFs::Leave(T result) {
  if (logging_ && !log_.empty()) {
    std::string& line = log_.back();
    line += " -> ";
    const char* name = result < 0 ? strerrorname_np(static_cast<int>(-result)) : nullptr;
    line += name != nullptr ? std::string("-") + name : std::to_string(result);
  }
  return result;
}

// An nth of 1 means the next call of that kind; `error` is a positive errno.
void MemoryFs::FailCall(FsCall kind, int nth, int error) {
  failures_.push_back(Armed{kind, nth, error});
}

// The count covers Write, WriteSynced and WriteAt together.
void MemoryFs::ShortWrite(int nth, std::size_t bytes) { short_writes_.emplace_back(nth, bytes); }

// Counts descriptors, not files: one file opened twice counts as two. Directory handles are left
// out.
int MemoryFs::OpenFiles() const {
  int n = 0;
  for (const auto& [fd, description] : descriptors_)
    n += description.node->kind != Kind::kDirectory;
  return n;
}

void MemoryFs::BeforeCall(int nth, std::function<void()> action) {
  // No kind, so any counted call lowers the countdown.
  before_calls_.push_back(Planted{nth, std::nullopt, std::move(action)});
}

void MemoryFs::BeforeCall(FsCall kind, int nth, std::function<void()> action) {
  before_calls_.push_back(Planted{nth, kind, std::move(action)});
}

// ---- The calls ----

int MemoryFs::Open(const std::string& path, int flags, mode_t mode) {
  return OpenCounted(path, flags, mode, /*no_links=*/false);
}

int MemoryFs::OpenNoLinks(const std::string& path, int flags, mode_t mode) {
  return OpenCounted(path, flags, mode, /*no_links=*/true);
}

int MemoryFs::OpenCounted(const std::string& path, int flags, mode_t mode, bool no_links) {
  opening_ = path;
  if (int error = EnterOpen(flags)) return Leave(-error);
  // No link in any part: one on the way is refused in Resolve, the last one
  // by O_NOFOLLOW.
  refuse_links_ = no_links;
  int fd = OpenPath(path, no_links ? flags | O_NOFOLLOW : flags, mode);
  refuse_links_ = false;
  // As openat2 with RESOLVE_NO_SYMLINKS: a last part that is a link is
  // refused too, unless O_PATH|O_NOFOLLOW asked for the link itself.
  const bool link_itself = (flags & O_PATH) && (flags & O_NOFOLLOW);
  if (no_links && fd >= 0 && !link_itself && Find(fd)->node->kind == Kind::kLink) {
    descriptors_.erase(fd);
    fd = -ELOOP;
  }
  // A last link the caller did not ask to keep is refused as a link, even
  // where O_DIRECTORY would have found it no directory.
  Walk last;
  if (no_links && fd == -ENOTDIR && !(flags & O_NOFOLLOW) &&
      Resolve(path, false, false, &last) == 0 && last.node && last.node->kind == Kind::kLink) {
    fd = -ELOOP;
  }
  return Leave(fd);
}

int MemoryFs::OpenPath(const std::string& path, int flags, mode_t mode) {
  if ((flags & O_TMPFILE) == O_TMPFILE) return OpenUnnamed(path, flags, mode);
  if ((flags & O_CREAT) && (flags & O_DIRECTORY)) return -EINVAL;
  // O_CREAT|O_EXCL never follows a final link: even a dangling one exists.
  const bool exclusive = (flags & O_CREAT) && (flags & O_EXCL);
  Walk walk;
  if (int error = Resolve(path, !(flags & O_NOFOLLOW) && !exclusive, true, &walk)) return error;
  return OpenWalk(walk, flags, mode);
}

int MemoryFs::OpenWalk(const Walk& walk, int flags, mode_t mode) {
  NodePtr node = walk.node;
  if (!node) {
    if (!(flags & O_CREAT)) return -ENOENT;
    if (walk.trailing_slash) return -EISDIR;
    if (read_only_) return -EROFS;
    if (!Permitted(*walk.parent, W_OK | X_OK)) return -EACCES;
    // The creator may use the new file whatever its mode says.
    node = NewNode(Kind::kFile, mode & ~umask_);
    AddEntry(walk.parent, walk.name, node);
    return NewDescriptor(node, flags);
  }
  if ((flags & O_CREAT) && (flags & O_EXCL)) return -EEXIST;
  if (flags & O_PATH) {
    // A handle that reads nothing: no permission asked, a link itself held.
    if ((flags & O_DIRECTORY) && node->kind != Kind::kDirectory) return -ENOTDIR;
    return NewDescriptor(node, O_PATH | (flags & O_CLOEXEC));
  }
  // A link not followed: no directory, as the kernel checks that first.
  if ((flags & O_DIRECTORY) && node->kind == Kind::kLink) return -ENOTDIR;
  if (node->kind == Kind::kLink) return -ELOOP;
  return OpenNode(node, flags);
}

int MemoryFs::OpenNode(const NodePtr& node, int flags) {
  // Both access bits (O_ACCMODE) ask leave to read and write, and give a
  // descriptor that does neither, as Linux's ioctl-only open.
  const int access = flags & O_ACCMODE;
  const bool truncate = (flags & O_TRUNC) != 0;
  const bool writing = access != O_RDONLY || truncate;
  if (node->kind == Kind::kDirectory && writing) return -EISDIR;
  if ((flags & O_DIRECTORY) && node->kind != Kind::kDirectory) return -ENOTDIR;
  if (writing && read_only_) return -EROFS;
  if (!Permitted(*node, (access != O_WRONLY ? R_OK : 0) | (writing ? W_OK : 0))) return -EACCES;
  if (node->kind == Kind::kSpecial) {
    if ((flags & O_NONBLOCK) == 0) ++special_opens_;
    return -ENXIO;
  }
  if (truncate) {
    node->data.clear();
    node->modified = clock_;
    node->changed = ++changes_;
  }
  return NewDescriptor(node, flags);
}

int MemoryFs::OpenUnnamed(const std::string& path, int flags, mode_t mode) {
  // Tested before the path is resolved, so bad flags win over a missing directory; OpenUnnamedIn
  // repeats the test for OpenAt, which comes in there.
  if ((flags & O_ACCMODE) == O_RDONLY || (flags & O_CREAT)) return -EINVAL;
  Walk walk;
  if (int error = Resolve(path, true, true, &walk)) return error;
  return OpenUnnamedIn(walk, flags, mode);
}

int MemoryFs::OpenUnnamedIn(const Walk& walk, int flags, mode_t mode) {
  if ((flags & O_ACCMODE) == O_RDONLY || (flags & O_CREAT)) return -EINVAL;
  if (!unnamed_files_) return -EOPNOTSUPP;
  if (!walk.node) return -ENOENT;
  if (walk.node->kind != Kind::kDirectory) return -ENOTDIR;
  if (read_only_) return -EROFS;
  if (!Permitted(*walk.node, W_OK | X_OK)) return -EACCES;
  // No AddEntry follows, so the count of names stays 0 and the file vanishes with its last
  // descriptor unless Link names it.
  NodePtr node = NewNode(Kind::kFile, mode & ~umask_);
  // O_EXCL together with O_TMPFILE means that the file may never be given a name.
  node->linkable = !(flags & O_EXCL);
  return NewDescriptor(node, flags);
}

int MemoryFs::Close(int fd) {
  int error = Enter(FsCall::kClose, fd);
  // The descriptor goes even when a failure is armed, so a failed close must not be repeated. Its
  // lock goes with it.
  if (descriptors_.erase(fd) == 0) return Leave(-EBADF);
  return Leave(-error);
}

ssize_t MemoryFs::ReadFrom(const Description* description, void* buffer, std::size_t size,
                           uint64_t offset) {
  const int access = description == nullptr ? O_ACCMODE : description->flags & O_ACCMODE;
  if (access == O_WRONLY || access == O_ACCMODE || (description->flags & O_PATH)) {
    return -EBADF;
  }
  if (description->node->kind == Kind::kDirectory) return -EISDIR;
  const std::string& data = description->node->data;
  if (offset >= data.size()) return 0;
  std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(size, data.size() - offset));
  std::memcpy(buffer, data.data() + offset, n);
  return static_cast<ssize_t>(n);
}

ssize_t MemoryFs::Read(int fd, void* buffer, std::size_t size) {
  if (int error = Enter(FsCall::kRead, fd)) return Leave<ssize_t>(-error);
  Description* description = Find(fd);
  ssize_t n = ReadFrom(description, buffer, size, description ? description->offset : 0);
  // A positive count implies that the descriptor exists, so the pointer is not null here.
  if (n > 0) description->offset += static_cast<uint64_t>(n);
  return Leave(n);
}

ssize_t MemoryFs::ReadAt(int fd, void* buffer, std::size_t size, uint64_t offset) {
  if (int error = Enter(FsCall::kReadAt, fd)) return Leave<ssize_t>(-error);
  return Leave(ReadFrom(Find(fd), buffer, size, offset));
}

std::optional<std::size_t> MemoryFs::TakeShortWrite() {
  std::optional<std::size_t> limit;
  // All armed limits count down on each write; when several fall due at once, the smallest is
  // returned and all of those are used up.
  for (auto it = short_writes_.begin(); it != short_writes_.end();) {
    if (--it->first == 0) {
      limit = std::min(limit.value_or(it->second), it->second);
      it = short_writes_.erase(it);
    } else {
      ++it;
    }
  }
  return limit;
}

ssize_t MemoryFs::WriteInto(Description* description, const void* buffer, std::size_t size,
                            uint64_t at, std::optional<std::size_t> limit) {
  const int access = description == nullptr ? O_RDONLY : description->flags & O_ACCMODE;
  if (access == O_RDONLY || access == O_ACCMODE || (description->flags & O_PATH)) {
    return -EBADF;
  }
  if (read_only_) return -EROFS;
  if (limit) size = std::min(size, *limit);
  if (size == 0) return 0;
  Node& node = *description->node;
  const std::size_t start = static_cast<std::size_t>(at);
  if (node.data.size() < start + size) node.data.resize(start + size);
  node.data.replace(start, size, static_cast<const char*>(buffer), size);
  node.modified = clock_;
  node.changed = ++changes_;
  return static_cast<ssize_t>(size);
}

ssize_t MemoryFs::Write(int fd, const void* buffer, std::size_t size) {
  return WriteCounted(FsCall::kWrite, fd, buffer, size);
}

ssize_t MemoryFs::WriteSynced(int fd, const void* buffer, std::size_t size) {
  return WriteCounted(FsCall::kWriteSynced, fd, buffer, size);
}

ssize_t MemoryFs::WriteCounted(FsCall kind, int fd, const void* buffer, std::size_t size) {
  const int error = Enter(kind, fd);
  // Taken before the error is tested, so a write that fails still uses up its turn in the
  // short-write countdown.
  const std::optional<std::size_t> limit = TakeShortWrite();
  if (error != 0) return Leave<ssize_t>(-error);
  Description* description = Find(fd);
  if (description != nullptr && (description->flags & O_APPEND))
    description->offset = description->node->data.size();
  // The offset moves by what was really written, so after a short write the caller goes on with
  // the rest.
  ssize_t n = WriteInto(description, buffer, size, description ? description->offset : 0, limit);
  if (n > 0) description->offset += static_cast<uint64_t>(n);
  return Leave(n);
}

// Writes at the given offset and leaves the descriptor's own offset where it was.
ssize_t MemoryFs::WriteAt(int fd, const void* buffer, std::size_t size, uint64_t offset) {
  const int error = Enter(FsCall::kWriteAt, fd);
  const std::optional<std::size_t> limit = TakeShortWrite();
  if (error != 0) return Leave<ssize_t>(-error);
  return Leave(WriteInto(Find(fd), buffer, size, offset, limit));
}

int MemoryFs::Truncate(int fd, uint64_t length) {
  if (int error = Enter(FsCall::kTruncate, fd)) return Leave(-error);
  Description* description = Find(fd);
  if (description == nullptr || (description->flags & O_PATH)) return Leave(-EBADF);
  const int access = description->flags & O_ACCMODE;
  if (access == O_RDONLY || access == O_ACCMODE || description->node->kind != Kind::kFile) {
    return Leave(-EINVAL);
  }
  if (read_only_) return Leave(-EROFS);
  description->node->data.resize(static_cast<std::size_t>(length));
  description->node->modified = clock_;
  description->node->changed = ++changes_;
  return Leave(0);
}

int MemoryFs::Lock(int fd, bool wait) {
  if (int error = Enter(FsCall::kLock, fd)) return Leave(-error);
  Description* description = Find(fd);
  if (description == nullptr) return Leave(-EBADF);
  for (const auto& [other_fd, other] : descriptors_) {
    // Locks belong to descriptors, so two opens of one file shut each other out, while locking the
    // same descriptor again succeeds. A request to wait gets -EDEADLK instead of blocking.
    if (other_fd != fd && other.locked && other.node == description->node)
      return Leave(wait ? -EDEADLK : -EWOULDBLOCK);
  }
  description->locked = true;
  return Leave(0);
}

int MemoryFs::TakeWriteLease(int fd) {
  if (int error = Enter(FsCall::kLease, fd)) return Leave(-error);
  Description* description = Find(fd);
  if (description == nullptr) return Leave(-EBADF);
  // Linux grants one on a descriptor open for writing too, the only one open.
  if (description->node->kind != Kind::kFile) return Leave(-EINVAL);
  if (user_ != 0 && description->node->owner != user_) return Leave(-EACCES);
  for (const auto& [other_fd, other] : descriptors_) {
    if (other_fd != fd && other.node == description->node) return Leave(-EAGAIN);
  }
  return Leave(0);
}

// There is nothing to flush; the call exists to be counted, logged and made to fail.
int MemoryFs::Sync(int fd) {
  if (int error = Enter(FsCall::kSync, fd)) return Leave(-error);
  const Description* description = Find(fd);
  return Leave(description != nullptr && !(description->flags & O_PATH) ? 0 : -EBADF);
}

void MemoryFs::Fill(const Node& node, FileInfo* info) const {
  const mode_t type = node.kind == Kind::kFile        ? S_IFREG
                      : node.kind == Kind::kDirectory ? S_IFDIR
                      : node.kind == Kind::kSpecial   ? node.special
                                                      : S_IFLNK;
  info->mode = type | node.mode;
  info->owner = node.owner;
  info->group = node.group;
  info->size = node.kind == Kind::kDirectory ? 4096 : node.data.size();
  info->modified = node.modified;
  info->changed = node.changed;
  info->device = kDevice;
  info->inode = node.inode;
  // 0 for a file with no name left, or an unnamed one not yet linked.
  info->links = static_cast<uint64_t>(node.names);
}

int MemoryFs::FileStat(int fd, FileInfo* info) {
  if (int error = Enter(FsCall::kFileStat, fd)) return Leave(-error);
  Description* description = Find(fd);
  if (description == nullptr) return Leave(-EBADF);
  Fill(*description->node, info);
  return Leave(0);
}

// Shared by Stat and LinkStat, which differ only in whether a final link is followed.
int MemoryFs::StatPath(const std::string& path, bool follow, FileInfo* info) const {
  Walk walk;
  if (int error = Resolve(path, follow, true, &walk)) return error;
  if (!walk.node) return -ENOENT;
  Fill(*walk.node, info);
  return 0;
}

int MemoryFs::Stat(const std::string& path, FileInfo* info) {
  if (int error = Enter(FsCall::kStat, path)) return Leave(-error);
  return Leave(StatPath(path, true, info));
}

int MemoryFs::LinkStat(const std::string& path, FileInfo* info) {
  if (int error = Enter(FsCall::kLinkStat, path)) return Leave(-error);
  return Leave(StatPath(path, false, info));
}

int MemoryFs::ReadLink(const std::string& path, std::string* target) {
  if (int error = Enter(FsCall::kReadLink, path)) return Leave(-error);
  Walk walk;
  // The last link is not followed, as its own target is what is wanted.
  if (int error = Resolve(path, false, true, &walk)) return Leave(error);
  if (!walk.node) return Leave(-ENOENT);
  if (walk.node->kind != Kind::kLink) return Leave(-EINVAL);
  *target = walk.node->data;
  return Leave(0);
}

int MemoryFs::ListDirectory(int fd, std::vector<DirEntry>* entries) {
  if (int error = Enter(FsCall::kListDirectory, fd)) return Leave(-error);
  Description* description = Find(fd);
  if (description == nullptr || (description->flags & O_PATH)) return Leave(-EBADF);
  const Node& dir = *description->node;
  if (dir.kind != Kind::kDirectory) return Leave(-ENOTDIR);
  if (description->offset != 0) return Leave(0);
  const std::size_t most = entries->size() + kMostListed + 1;
  for (const auto& [name, child] : dir.children) {
    if (entries->size() >= most) break;
    unsigned char type = child->kind == Kind::kFile        ? DT_REG
                         : child->kind == Kind::kDirectory ? DT_DIR
                                                           : DT_LNK;
    if (child->kind == Kind::kSpecial) type = IFTODT(child->special);
    entries->push_back(DirEntry{name, type});
  }
  description->offset = 1;
  return Leave(0);
}

int MemoryFs::CreateTemporary(std::string* path_template, int flags) {
  if (int error = Enter(FsCall::kCreateTemporary, *path_template)) return Leave(-error);
  constexpr std::string_view kPlaceholder = "XXXXXX";
  constexpr std::string_view kDigits =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::string& pattern = *path_template;
  // The placeholder must end the pattern; nothing may follow it.
  if (pattern.size() < kPlaceholder.size() || !pattern.ends_with(kPlaceholder))
    return Leave(-EINVAL);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = pattern.substr(0, pattern.size() - kPlaceholder.size());
    // A different name each time: the next serial number in base 62.
    uint64_t serial = next_temporary_++;
    // The least significant digit comes first: serial 63 is 1 + 1 * 62 and gives "110000".
    for (std::size_t i = 0; i < kPlaceholder.size(); ++i, serial /= kDigits.size()) {
      path += kDigits[serial % kDigits.size()];
    }
    // O_EXCL turns a name already taken, even by a dangling link, into -EEXIST, and the loop tries
    // the next serial. Going to OpenPath directly keeps this from counting as an open or a create.
    int fd = OpenPath(path, O_RDWR | O_CREAT | O_EXCL | flags, 0600);
    if (fd == -EEXIST) continue;
    // The caller's template changes only on success.
    if (fd >= 0) *path_template = path;
    return Leave(fd);
  }
  return Leave(-EEXIST);
}

int MemoryFs::Rename(const std::string& from, const std::string& to) {
  if (int error = Enter(FsCall::kRename, from, to)) return Leave(-error);
  Walk source;
  Walk target;
  // Neither last part is followed, so renaming a link moves the link, and a link at the target is
  // replaced.
  if (int error = Resolve(from, false, true, &source)) return Leave(error);
  if (int error = Resolve(to, false, true, &target)) return Leave(error);
  return Leave(RenameWalks(source, target));
}

int MemoryFs::RenameWalks(const Walk& source, const Walk& target) {
  if (read_only_) return -EROFS;
  if (!source.node) return -ENOENT;
  if (!source.parent || !target.parent) return -EBUSY;
  if (!Permitted(*source.parent, W_OK | X_OK) || !Permitted(*target.parent, W_OK | X_OK)) {
    return -EACCES;
  }
  const NodePtr node = source.node;
  if (node == target.node) return 0;
  if (StickyKeeps(*source.parent, *node) ||
      (target.node && StickyKeeps(*target.parent, *target.node))) {
    return -EPERM;
  }
  if (node->kind == Kind::kDirectory) {
    // Moving a directory rewrites its "..".
    if (target.parent != source.parent && !Permitted(*node, W_OK)) return -EACCES;
    for (NodePtr dir = target.parent; dir; dir = dir->parent.lock()) {
      if (dir == node) return -EINVAL;
      if (dir == root_) break;
    }
    if (target.node && target.node->kind != Kind::kDirectory) return -ENOTDIR;
    if (target.node && !target.node->children.empty()) return -ENOTEMPTY;
  } else {
    if (target.node && target.node->kind == Kind::kDirectory) return -EISDIR;
    if (target.trailing_slash) return -ENOTDIR;
  }
  RemoveEntry(*source.parent, source.name);
  if (target.node) RemoveEntry(*target.parent, target.name);
  AddEntry(target.parent, target.name, node);
  return 0;
}

int MemoryFs::Unlink(const std::string& path) {
  if (int error = Enter(FsCall::kUnlink, path)) return Leave(-error);
  Walk walk;
  if (int error = Resolve(path, false, true, &walk)) return Leave(error);
  return Leave(UnlinkWalk(walk));
}

int MemoryFs::UnlinkWalk(const Walk& walk) {
  if (read_only_) return -EROFS;
  if (!walk.node) return -ENOENT;
  if (walk.parent && !Permitted(*walk.parent, W_OK | X_OK)) return -EACCES;
  if (walk.parent && StickyKeeps(*walk.parent, *walk.node)) return -EPERM;
  if (walk.node->kind == Kind::kDirectory) return -EISDIR;
  if (!walk.parent) return -EBUSY;
  RemoveEntry(*walk.parent, walk.name);
  return 0;
}

int MemoryFs::ChangeMode(int fd, mode_t mode) {
  if (int error = Enter(FsCall::kChangeMode, fd)) return Leave(-error);
  Description* description = Find(fd);
  if (description == nullptr) return Leave(-EBADF);
  if (read_only_) return Leave(-EROFS);
  Node& node = *description->node;
  // Only the owner and root may change the mode; write permission on the file does not help.
  if (user_ != 0 && node.owner != user_) return Leave(-EPERM);
  node.mode = mode & 07777;
  return Leave(0);
}

int MemoryFs::ChangeOwner(int fd, uid_t owner, gid_t group) {
  if (int error = Enter(FsCall::kChangeOwner, fd)) return Leave(-error);
  Description* description = Find(fd);
  if (description == nullptr) return Leave(-EBADF);
  if (read_only_) return Leave(-EROFS);
  Node& node = *description->node;
  // An id of -1 leaves that half as it is.
  const bool keep_owner = owner == static_cast<uid_t>(-1);
  const bool keep_group = group == static_cast<gid_t>(-1);
  if (user_ != 0) {
    // Others may only restate the owner, and move the group to their own, on
    // files they own.
    const bool owns = node.owner == user_;
    if (!keep_owner && !(owns && owner == node.owner)) return Leave(-EPERM);
    if (!keep_group && !(owns && (group == node.group || group == group_))) return Leave(-EPERM);
  }
  // Both halves were checked before either is set, so a refused call changes nothing.
  if (!keep_owner) node.owner = owner;
  if (!keep_group) node.group = group;
  return Leave(0);
}

int MemoryFs::Access(const std::string& path, int mode) {
  if (int error = Enter(FsCall::kAccess, path)) return Leave(-error);
  if (mode & ~(R_OK | W_OK | X_OK)) return Leave(-EINVAL);
  Walk walk;
  if (int error = Resolve(path, true, true, &walk)) return Leave(error);
  if (!walk.node) return Leave(-ENOENT);
  if (mode == F_OK) return Leave(0);
  // A read-only file system refuses writing before the permission bits are asked, so root is
  // refused too.
  if ((mode & W_OK) && read_only_) return Leave(-EROFS);
  return Leave(Permitted(*walk.node, mode) ? 0 : -EACCES);
}

// Not counted or logged, so it cannot be made to fail and does not shift the countdowns.
int MemoryFs::CurrentDirectory(std::string* path) {
  *path = current_directory_;
  return 0;
}

// Gives an open file a further name, or an O_TMPFILE file its first.
int MemoryFs::Link(int fd, const std::string& new_path) {
  if (int error = Enter(FsCall::kLink, fd, new_path)) return Leave(-error);
  Walk walk;
  if (int error = Resolve(new_path, false, true, &walk)) return Leave(error);
  return Leave(LinkWalk(fd, walk));
}

int MemoryFs::LinkWalk(int fd, const Walk& walk) {
  Description* description = Find(fd);
  if (description == nullptr) return -EBADF;
  if (read_only_) return -EROFS;
  if (walk.node) return -EEXIST;
  if (walk.trailing_slash || !walk.parent) return -ENOENT;
  if (!Permitted(*walk.parent, W_OK | X_OK)) return -EACCES;
  const NodePtr node = description->node;
  if (node->kind == Kind::kDirectory) return -EPERM;
  // A file whose last name is gone stays gone, unless it is a fresh O_TMPFILE.
  if (node->names == 0 && !node->linkable) return -ENOENT;
  // From its first name on, the file is an ordinary one: once that name is unlinked, it cannot be
  // linked again.
  node->linkable = false;
  AddEntry(walk.parent, walk.name, node);
  return 0;
}

// ---- Calls relative to a directory handle ----

int MemoryFs::ResolveAt(int dir, const std::string& name, Walk* walk) {
  // Looks up a single name below an open directory, without following links. The handle holds the
  // node itself, so a rename of the directory does not matter, but search permission is asked
  // again on each call.
  const Description* description = Find(dir);
  if (description == nullptr) return -EBADF;
  const NodePtr& node = description->node;
  if (node->kind != Kind::kDirectory) return -ENOTDIR;
  // A slash would make this a walk of several steps, which could pass through links.
  if (name.empty() || name.find('/') != std::string::npos) return -EINVAL;
  if (!Permitted(*node, X_OK)) return -EACCES;
  if (name == ".") {
    *walk = Walk{nullptr, {}, node, false};
    return 0;
  }
  if (name == "..") return -EINVAL;  // never needed by the layer: kept out
  // As in Resolve, a missing name is no error here: the node stays null, and the parent and name
  // serve to create it.
  auto it = node->children.find(name);
  *walk = Walk{node, name, it == node->children.end() ? nullptr : it->second, false};
  return 0;
}

int MemoryFs::OpenAt(int dir, const std::string& name, int flags, mode_t mode) {
  opening_ = PathAt(dir, name);
  if (int error = EnterOpen(flags)) return Leave(-error);
  Walk walk;
  if (int answer = ResolveAt(dir, name, &walk)) return Leave(answer);
  // Must come before the O_DIRECTORY test, since O_TMPFILE contains that bit. The name is the
  // directory to use, and "." stands for the handle's own.
  if ((flags & O_TMPFILE) == O_TMPFILE) return Leave(OpenUnnamedIn(walk, flags, mode));
  if ((flags & O_CREAT) && (flags & O_DIRECTORY)) return Leave(-EINVAL);
  return Leave(OpenWalk(walk, flags | O_NOFOLLOW, mode));
}

int MemoryFs::StatAt(int dir, const std::string& name, FileInfo* info) {
  // Counted as kLinkStat, since a link at the name is described and not followed.
  if (int error = Enter(FsCall::kLinkStat, PathAt(dir, name))) return Leave(-error);
  Walk walk;
  if (int answer = ResolveAt(dir, name, &walk)) return Leave(answer);
  if (!walk.node) return Leave(-ENOENT);
  Fill(*walk.node, info);
  return Leave(0);
}

int MemoryFs::ReadLinkAt(int dir, const std::string& name, std::string* target) {
  if (int error = Enter(FsCall::kReadLink, PathAt(dir, name))) return Leave(-error);
  Walk walk;
  if (int answer = ResolveAt(dir, name, &walk)) return Leave(answer);
  if (!walk.node) return Leave(-ENOENT);
  if (walk.node->kind != Kind::kLink) return Leave(-EINVAL);
  *target = walk.node->data;
  return Leave(0);
}

// Both names lie below the same handle, so this renames within one directory.
int MemoryFs::RenameAt(int dir, const std::string& from, const std::string& to) {
  if (int error = Enter(FsCall::kRename, PathAt(dir, from), PathAt(dir, to))) return Leave(-error);
  Walk source;
  Walk target;
  if (int answer = ResolveAt(dir, from, &source)) return Leave(answer);
  if (int answer = ResolveAt(dir, to, &target)) return Leave(answer);
  return Leave(RenameWalks(source, target));
}

int MemoryFs::LinkAt(int fd, int dir, const std::string& name) {
  if (int error = Enter(FsCall::kLink, fd, PathAt(dir, name))) return Leave(-error);
  Walk walk;
  if (int answer = ResolveAt(dir, name, &walk)) return Leave(answer);
  return Leave(LinkWalk(fd, walk));
}

int MemoryFs::UnlinkAt(int dir, const std::string& name) {
  if (int error = Enter(FsCall::kUnlink, PathAt(dir, name))) return Leave(-error);
  Walk walk;
  if (int answer = ResolveAt(dir, name, &walk)) return Leave(answer);
  return Leave(UnlinkWalk(walk));
}

// Since ResolveAt does not follow links, a link here is judged by its own mode and owner.
int MemoryFs::AccessAt(int dir, const std::string& name, int mode) {
  if (int error = Enter(FsCall::kAccess, PathAt(dir, name))) return Leave(-error);
  if (mode & ~(R_OK | W_OK | X_OK)) return Leave(-EINVAL);
  Walk walk;
  if (int answer = ResolveAt(dir, name, &walk)) return Leave(answer);
  if (!walk.node) return Leave(-ENOENT);
  if (mode == F_OK) return Leave(0);
  if ((mode & W_OK) && read_only_) return Leave(-EROFS);
  return Leave(Permitted(*walk.node, mode) ? 0 : -EACCES);
}

int MemoryFs::SetStatusFlags(int fd, int /*flags*/) {
  if (int error = Enter(FsCall::kSetFlags, fd)) return Leave(-error);
  return Leave(Find(fd) == nullptr ? -EBADF : 0);
}

// ---- Set-up and inspection ----

void MemoryFs::SetUser(uid_t user, gid_t group) {
  // Takes effect for later checks and new nodes; existing nodes keep their owner, and open
  // descriptors stay usable.
  user_ = user;
  group_ = group;
}

MemoryFs::NodePtr MemoryFs::MakeDirectories(const std::string& path) {
  std::vector<std::string> parts;
  PushParts(path, parts);
  std::string prefix;
  NodePtr dir = root_;
  while (!parts.empty()) {
    prefix += "/" + parts.back();
    parts.pop_back();
    Walk walk;
    // Resolves the growing prefix from the root each time, so links on the way are followed; for a
    // dangling one, the directory is made where it points.
    if (Resolve(prefix, true, false, &walk) != 0)
      throw std::invalid_argument("no directory: " + prefix);
    if (!walk.node) {
      walk.node = NewNode(Kind::kDirectory, 0755);
      AddEntry(walk.parent, walk.name, walk.node);
    } else if (walk.node->kind != Kind::kDirectory) {
      throw std::invalid_argument("no directory: " + prefix);
    }
    dir = walk.node;
  }
  return dir;
}

MemoryFs::NodePtr MemoryFs::Place(const std::string& path, Kind kind, mode_t mode) {
  if (path.empty() || path.front() != '/') throw std::invalid_argument("not absolute: " + path);
  const std::size_t slash = path.find_last_of('/');
  const std::string name = path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    if (kind == Kind::kDirectory) {
      NodePtr dir = MakeDirectories(path);
      dir->mode = mode & 07777;
      return dir;
    }
    throw std::invalid_argument("no name: " + path);
  }
  NodePtr dir = MakeDirectories(path.substr(0, slash));
  if (auto it = dir->children.find(name); it != dir->children.end()) {
    if (it->second->kind != kind) throw std::invalid_argument("in the way: " + path);
    it->second->mode = mode & 07777;
    it->second->modified = clock_;
    it->second->changed = ++changes_;
    return it->second;
  }
  NodePtr node = NewNode(kind, mode);
  AddEntry(dir, name, node);
  return node;
}

void MemoryFs::AddFile(const std::string& path, std::string_view bytes, mode_t mode) {
  Place(path, Kind::kFile, mode)->data = bytes;
}

void MemoryFs::AddDirectory(const std::string& path, mode_t mode) {
  Place(path, Kind::kDirectory, mode);
}

void MemoryFs::AddLink(const std::string& path, const std::string& target) {
  Place(path, Kind::kLink, 0777)->data = target;
}

void MemoryFs::AddSpecial(const std::string& path, mode_t type, mode_t mode) {
  // Keeps only the type bits, as the permission bits come from `mode`.
  Place(path, Kind::kSpecial, mode)->special = type & S_IFMT;
}

void MemoryFs::Exchange(const std::string& a, const std::string& b) {
  Walk first;
  Walk second;
  if (Resolve(a, false, false, &first) != 0 || !first.node || !first.parent ||
      Resolve(b, false, false, &second) != 0 || !second.node || !second.parent) {
    throw std::invalid_argument("cannot exchange " + a + " and " + b);
  }
  // Swaps what two names lead to, with no moment at which either is missing. The walks hold both
  // nodes, so overwriting an entry frees nothing, and each node keeps its count of names.
  first.parent->children[first.name] = second.node;
  second.parent->children[second.name] = first.node;
  // A swapped directory needs its ".." redirected to its new parent.
  if (second.node->kind == Kind::kDirectory) second.node->parent = first.parent;
  if (first.node->kind == Kind::kDirectory) first.node->parent = second.parent;
}

void MemoryFs::AddHardLink(const std::string& path, const std::string& link) {
  Walk walk;
  // A link given as `path` is itself linked, not its target.
  if (Resolve(path, false, false, &walk) != 0 || !walk.node ||
      walk.node->kind == Kind::kDirectory) {
    throw std::invalid_argument("no file to link: " + path);
  }
  const std::size_t slash = link.find_last_of('/');
  NodePtr dir = MakeDirectories(link.substr(0, slash));
  // Both names lead to one node from here on, so contents, mode and owner are shared.
  AddEntry(dir, link.substr(slash + 1), walk.node);
}

void MemoryFs::SetOwner(const std::string& path, uid_t owner, gid_t group) {
  Walk walk;
  // Sets the owner of a link itself, not of what it points to.
  if (Resolve(path, false, false, &walk) != 0 || !walk.node)
    throw std::invalid_argument("missing: " + path);
  walk.node->owner = owner;
  walk.node->group = group;
}

std::optional<std::string> MemoryFs::Contents(const std::string& path) const {
  Walk walk;
  // Follows links and asks no permission, so a test can look at files the current user may not
  // read.
  if (Resolve(path, true, false, &walk) != 0 || !walk.node || walk.node->kind != Kind::kFile) {
    return std::nullopt;
  }
  return walk.node->data;
}

bool MemoryFs::Exists(const std::string& path) const {
  Walk walk;
  // The last part is not followed, so a dangling link exists.
  return Resolve(path, false, false, &walk) == 0 && walk.node;
}

std::vector<std::string> MemoryFs::List(const std::string& dir) const {
  Walk walk;
  std::vector<std::string> names;
  // A missing directory gives an empty list, just as an empty one does.
  if (Resolve(dir, true, false, &walk) != 0 || !walk.node) return names;
  for (const auto& entry : walk.node->children) names.push_back(entry.first);
  return names;
}

void MemoryFs::SetAttributes(const std::string& path, uint64_t attributes) {
  Walk walk;
  if (Resolve(path, false, false, &walk) != 0 || !walk.node)
    throw std::invalid_argument("missing: " + path);
  walk.node->attributes = attributes;
}

int MemoryFs::FileSystemType(int dir, uint64_t* type) {
  // Any open descriptor will do; the type is one value for the whole file system.
  if (Find(dir) == nullptr) return -EBADF;
  *type = file_system_type_;
  return 0;
}

int MemoryFs::FileAttributesAt(int dir, const std::string& name, uint64_t* attributes) {
  Walk walk;
  // Not counted, but the lookup still asks search permission on the directory.
  if (int error = ResolveAt(dir, name, &walk)) return error;
  if (!walk.node) return -ENOENT;
  *attributes = walk.node->attributes;
  return 0;
}

}  // namespace cord
