// SPDX-License-Identifier: MIT
// One host for a case of the file system's behaviour (see host_under_test.h).
#include "kit/host_under_test.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <stdexcept>

#include "kit/files.h"

namespace cord::test {

namespace {

// Entries of the directory open on `dir`, "." and ".." left out, sorted.
std::vector<std::string> NamesOf(DIR* dir) {
  std::vector<std::string> names;
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

int CountDescriptors() { return static_cast<int>(NamesOf(opendir("/proc/self/fd")).size()); }

void Check(int result, const std::string& what) {
  if (result != 0) throw std::runtime_error(what + " failed, errno " + std::to_string(errno));
}

}  // namespace

HostUnderTest::HostUnderTest(HostKind kind) {
  if (kind == HostKind::kMemory) {
    memory_ = std::make_unique<MemoryFs>();
    return;
  }
  scratch_.emplace(ScratchDir::Place::kTemporary);
  root_path_ = scratch_->path();
  old_umask_ = umask(022);
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) != nullptr) old_directory_ = cwd;
  root_ = geteuid() == 0;
  if (root_) {
    Check(chmod(root_path_.c_str(), 0755), "chmod of the scratch directory");
    Check(chown(root_path_.c_str(), user_, group_), "chown of the scratch directory");
    setfsgid(group_);
    setfsuid(user_);
  } else {
    user_ = geteuid();
    group_ = getegid();
  }
  descriptors_at_start_ = CountDescriptors();
}

HostUnderTest::~HostUnderTest() {
  if (!kernel()) return;
  if (root_) {
    setfsuid(0);
    setfsgid(0);
  }
  umask(old_umask_);
  if (!old_directory_.empty()) {
    [[maybe_unused]] const int ignored = chdir(old_directory_.c_str());
  }
}

std::string HostUnderTest::At(std::string_view path) const {
  if (!kernel() || !path.starts_with('/')) return std::string(path);
  return root_path_ + std::string(path);
}

template <typename Step>
auto HostUnderTest::AsRoot(Step step) {
  if (root_) {
    setfsuid(0);
    setfsgid(0);
  }
  struct Back {
    HostUnderTest* host;
    ~Back() {
      if (host->root_) {
        setfsgid(host->group_);
        setfsuid(host->user_);
      }
    }
  } back{this};
  return step();
}

void HostUnderTest::Own(const std::string& path) {
  if (root_) Check(lchown(At(path).c_str(), user_, group_), "lchown of " + path);
}

void HostUnderTest::MakeParents(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string dir = path.substr(0, slash);
    if (mkdir(At(dir).c_str(), 0755) == 0) Own(dir);
  }
}

void HostUnderTest::AddFile(const std::string& path, std::string_view bytes, mode_t mode) {
  if (!kernel()) return memory_->AddFile(path, bytes, mode);
  AsRoot([&] {
    MakeParents(path);
    WriteFile(At(path), std::string(bytes));
    Check(chmod(At(path).c_str(), mode), "chmod of " + path);
    Own(path);
  });
}

void HostUnderTest::AddDirectory(const std::string& path, mode_t mode) {
  if (!kernel()) return memory_->AddDirectory(path, mode);
  AsRoot([&] {
    MakeParents(path + "/");
    Check(chmod(At(path).c_str(), mode), "chmod of " + path);
  });
}

void HostUnderTest::AddLink(const std::string& path, const std::string& target) {
  if (!kernel()) return memory_->AddLink(path, target);
  AsRoot([&] {
    MakeParents(path);
    Check(symlink(At(target).c_str(), At(path).c_str()), "symlink " + path);
    Own(path);
  });
}

void HostUnderTest::AddHardLink(const std::string& path, const std::string& link) {
  if (!kernel()) return memory_->AddHardLink(path, link);
  AsRoot([&] { Check(::link(At(path).c_str(), At(link).c_str()), "link " + link); });
}

void HostUnderTest::AddFifo(const std::string& path) {
  if (!kernel()) return memory_->AddSpecial(path, S_IFIFO, 0644);
  AsRoot([&] {
    MakeParents(path);
    Check(mkfifo(At(path).c_str(), 0644), "mkfifo " + path);
    Check(chmod(At(path).c_str(), 0644), "chmod of " + path);
    Own(path);
  });
}

void HostUnderTest::SetUmask(mode_t mask) {
  if (!kernel()) return memory_->SetUmask(mask);
  umask(mask);
}

void HostUnderTest::SetOwner(const std::string& path, uid_t owner, gid_t group) {
  if (!kernel()) return memory_->SetOwner(path, owner, group);
  AsRoot([&] { Check(lchown(At(path).c_str(), owner, group), "lchown of " + path); });
}

void HostUnderTest::SetCurrentDirectory(const std::string& path) {
  if (!kernel()) return memory_->SetCurrentDirectory(path);
  Check(chdir(At(path).c_str()), "chdir to " + path);
}

void HostUnderTest::SetUser(uid_t user, gid_t group) {
  if (!kernel()) return memory_->SetUser(user, group);
  if (!root_ && (user != user_ || group != group_))
    throw std::logic_error("another user's case on the kernel needs root");
  user_ = user;
  group_ = group;
  if (root_) {
    setfsuid(0);
    setfsgid(group_);
    setfsuid(user_);
  }
}

int HostUnderTest::LinkStat(const std::string& path, FileInfo* info) {
  if (!kernel()) return memory_->LinkStat(path, info);
  return posix_.StatAt(AT_FDCWD, At(path), info);
}

int HostUnderTest::Rename(const std::string& from, const std::string& to) {
  if (!kernel()) return memory_->Rename(from, to);
  return posix_.RenameAt(AT_FDCWD, At(from), At(to));
}

int HostUnderTest::Unlink(const std::string& path) {
  if (!kernel()) return memory_->Unlink(path);
  return posix_.UnlinkAt(AT_FDCWD, At(path));
}

int HostUnderTest::Link(int fd, const std::string& path) {
  if (!kernel()) return memory_->Link(fd, path);
  return posix_.LinkAt(fd, AT_FDCWD, At(path));
}

int HostUnderTest::CreateTemporary(std::string* path_template, int flags) {
  if (!kernel()) return memory_->CreateTemporary(path_template, flags);
  std::string path = At(*path_template);
  const int fd = mkostemp(path.data(), flags);
  if (fd < 0) return -errno;
  *path_template = path.substr(root_path_.size());
  return fd;
}

std::optional<std::string> HostUnderTest::Contents(const std::string& path) {
  if (!kernel()) return memory_->Contents(path);
  return AsRoot([&]() -> std::optional<std::string> {
    struct stat st;
    if (stat(At(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return ReadFile(At(path));
  });
}

bool HostUnderTest::Exists(const std::string& path) {
  if (!kernel()) return memory_->Exists(path);
  return AsRoot([&] {
    struct stat st;
    return lstat(At(path).c_str(), &st) == 0;
  });
}

std::vector<std::string> HostUnderTest::List(const std::string& dir) {
  if (!kernel()) return memory_->List(dir);
  return AsRoot([&] { return NamesOf(opendir(At(dir).c_str())); });
}

int HostUnderTest::OpenDescriptors() {
  if (!kernel()) return memory_->OpenDescriptors();
  return CountDescriptors() - descriptors_at_start_;
}

}  // namespace cord::test
