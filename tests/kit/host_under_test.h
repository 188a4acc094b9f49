// SPDX-License-Identifier: MIT
// One host for a case of the file system's behaviour: a MemoryFs, or the
// kernel (PosixFs) in a scratch directory, set up and inspected alike.
//
// Paths are given as the fake names them ("/d/file"): on the kernel an
// absolute path, and an absolute link target, is put under the scratch
// directory. Both start as user 1000:1000 with umask 022 when the kernel's
// run is root's (file-system ids switched with setfsuid, which drops root's
// powers over files); an ordinary user's kernel run keeps that user.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/memory_fs.h"
#include "kit/scratch_dir.h"
#include "platform/host_fs.h"
#include "platform/posix_fs.h"

namespace cord::test {

enum class HostKind { kMemory, kKernel };

class HostUnderTest {
 public:
  explicit HostUnderTest(HostKind kind);
  // Gives back the process's ids, umask and current directory.
  ~HostUnderTest();
  HostUnderTest(const HostUnderTest&) = delete;
  HostUnderTest& operator=(const HostUnderTest&) = delete;

  bool kernel() const { return memory_ == nullptr; }
  HostFs& fs() { return kernel() ? static_cast<HostFs&>(posix_) : *memory_; }
  // The fake itself, on the memory host only.
  MemoryFs* memory() { return memory_.get(); }
  // `path` as the host names it.
  std::string At(std::string_view path) const;
  // True when cases of other users can run: always in memory, as root on the kernel.
  bool AnyUser() const { return !kernel() || root_; }

  // Set-up, as the fake's helpers: missing directories above made 0755,
  // owned by the user; permissions not checked.
  void AddFile(const std::string& path, std::string_view bytes, mode_t mode = 0644);
  void AddDirectory(const std::string& path, mode_t mode = 0755);
  void AddLink(const std::string& path, const std::string& target);
  void AddHardLink(const std::string& path, const std::string& link);
  // A FIFO, 0644.
  void AddFifo(const std::string& path);
  // lchown; needs AnyUser() for ids not the user's.
  void SetOwner(const std::string& path, uid_t owner, gid_t group);
  void SetCurrentDirectory(const std::string& path);
  void SetUmask(mode_t mask);
  // Acts as `user`:`group` from now on; needs AnyUser().
  void SetUser(uid_t user, gid_t group);
  uid_t user() { return kernel() ? user_ : memory_->EffectiveUser(); }
  gid_t group() { return kernel() ? group_ : memory_->EffectiveGroup(); }

  // The path calls that HostFs makes only relative to a handle: the fake's
  // own, and on the kernel the call each names.
  int LinkStat(const std::string& path, FileInfo* info);
  int Rename(const std::string& from, const std::string& to);
  int Unlink(const std::string& path);
  // linkat of the file open on `fd` as `path`.
  int Link(int fd, const std::string& path);
  // mkostemp; `path_template` is given and told back as the fake names it.
  int CreateTemporary(std::string* path_template, int flags);

  // Inspection, with no permission in the way; links followed except by Exists.
  std::optional<std::string> Contents(const std::string& path);
  bool Exists(const std::string& path);
  std::vector<std::string> List(const std::string& dir);
  // Descriptors opened since construction and still open.
  int OpenDescriptors();

 private:
  // Runs `step` with root's file-system ids on a root run of the kernel.
  template <typename Step>
  auto AsRoot(Step step);
  void MakeParents(const std::string& path);
  void Own(const std::string& path);

  std::unique_ptr<MemoryFs> memory_;
  PosixFs posix_;
  std::optional<ScratchDir> scratch_;
  std::string root_path_;  // the scratch directory; "" in memory
  bool root_ = false;      // the kernel run is root's
  uid_t user_ = 1000;
  gid_t group_ = 1000;
  mode_t old_umask_ = 022;
  std::string old_directory_;
  int descriptors_at_start_ = 0;
};

}  // namespace cord::test
