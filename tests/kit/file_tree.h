// SPDX-License-Identifier: MIT
// A tree of files that a test lays out and looks at afterwards, on the real
// disk or in a MemoryFs, so one board serves a process and an in-memory run.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace cord::test {

// Paths are absolute host paths. Every call that cannot do what it says
// throws std::runtime_error.
class FileTree {
 public:
  virtual ~FileTree() = default;
  // Writes a whole file, creating the directories above it; an existing file
  // keeps its permission bits.
  virtual void Write(const std::string& path, std::string_view bytes) = 0;
  // A directory, with the directories above it.
  virtual void MakeDirectory(const std::string& path) = 0;
  // A symbolic link at `path` to `target`, in place of any link there.
  virtual void Link(const std::string& path, const std::string& target) = 0;
  virtual void Remove(const std::string& path) = 0;
  // Permission bits, links followed.
  virtual void SetMode(const std::string& path, mode_t mode) = 0;
  virtual mode_t Mode(const std::string& path) const = 0;
  // The whole file, links followed.
  virtual std::string Read(const std::string& path) const = 0;
  // The name itself is there (a dangling link too), or it is a link.
  virtual bool Exists(const std::string& path) const = 0;
  virtual bool IsLink(const std::string& path) const = 0;
  // The names in a directory, sorted.
  virtual std::vector<std::string> List(const std::string& directory) const = 0;
};

// The real disk.
class DiskTree : public FileTree {
 public:
  void Write(const std::string& path, std::string_view bytes) override;
  void MakeDirectory(const std::string& path) override;
  void Link(const std::string& path, const std::string& target) override;
  void Remove(const std::string& path) override;
  void SetMode(const std::string& path, mode_t mode) override;
  mode_t Mode(const std::string& path) const override;
  std::string Read(const std::string& path) const override;
  bool Exists(const std::string& path) const override;
  bool IsLink(const std::string& path) const override;
  std::vector<std::string> List(const std::string& directory) const override;
};

}  // namespace cord::test
