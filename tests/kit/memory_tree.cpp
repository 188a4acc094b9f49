// SPDX-License-Identifier: MIT
#include "kit/memory_tree.h"

#include <sys/stat.h>

#include <cstring>
#include <stdexcept>

namespace cord::test {
namespace {

// Throws the error of a MemoryFs call that answered -errno.
void Check(int answer, const std::string& what, const std::string& path) {
  if (answer < 0) throw std::runtime_error(what + " " + path + ": " + std::strerror(-answer));
}

}  // namespace

void MemoryTree::Write(const std::string& path, std::string_view bytes) {
  FileInfo info;
  // A rewrite keeps the permission bits the file already had, so one set to 0600 stays 0600; a
  // path with no regular file gets 0644.
  const bool existing = fs_.Stat(path, &info) == 0 && S_ISREG(info.mode);
  fs_.AddFile(path, bytes, existing ? info.mode & 07777 : 0644);
}

void MemoryTree::MakeDirectory(const std::string& path) { fs_.AddDirectory(path); }

void MemoryTree::Link(const std::string& path, const std::string& target) {
  // Only an existing link is taken away first, which lets a call point it at a new target; another
  // kind of entry is left for AddLink to deal with.
  if (IsLink(path)) Remove(path);
  fs_.AddLink(path, target);
}

void MemoryTree::Remove(const std::string& path) { Check(fs_.Unlink(path), "unlink", path); }

void MemoryTree::SetMode(const std::string& path, mode_t mode) {
  FileInfo info;
  Check(fs_.Stat(path, &info), "stat", path);
  // The entry is added again with the new mode. A file is handed its present bytes, so its
  // contents stay as they were.
  if (S_ISDIR(info.mode)) {
    fs_.AddDirectory(path, mode);
  } else {
    fs_.AddFile(path, Read(path), mode);
  }
}

mode_t MemoryTree::Mode(const std::string& path) const {
  FileInfo info;
  Check(fs_.Stat(path, &info), "stat", path);
  // The mask drops the file type: 0100644 gives 0644.
  return info.mode & 07777;
}

std::string MemoryTree::Read(const std::string& path) const {
  std::optional<std::string> bytes = fs_.Contents(path);
  if (!bytes) throw std::runtime_error("no file " + path);
  return *bytes;
}

bool MemoryTree::Exists(const std::string& path) const { return fs_.Exists(path); }

bool MemoryTree::IsLink(const std::string& path) const {
  FileInfo info;
  // LinkStat looks at the link itself, and a missing path answers false instead of throwing.
  return fs_.LinkStat(path, &info) == 0 && S_ISLNK(info.mode);
}

std::vector<std::string> MemoryTree::List(const std::string& directory) const {
  return fs_.List(directory);
}

}  // namespace cord::test
