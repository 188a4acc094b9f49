// SPDX-License-Identifier: MIT
// A file tree in a MemoryFs, laid out and looked at mostly with its set-up
// and inspection helpers. Modes, links, removal and writing over a file go
// through the file system's own calls, which count: lay a tree out before
// ResetCounts, and look at modes only once the failures set up have struck.
#pragma once

#include "kit/file_tree.h"
#include "kit/memory_fs.h"

namespace cord::test {

class MemoryTree : public FileTree {
 public:
  explicit MemoryTree(MemoryFs& fs) : fs_(fs) {}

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

 private:
  MemoryFs& fs_;
};

}  // namespace cord::test
