// SPDX-License-Identifier: MIT
#include "kit/file_tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "kit/files.h"

namespace cord::test {
namespace {

// Throws the error of a system call that answered -1.
void Check(int answer, const std::string& what, const std::string& path) {
  // The message reads errno, so the system call has to be the last one made before this check, as
  // it is when it stands in the argument list.
  if (answer != 0) throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

}  // namespace

void DiskTree::Write(const std::string& path, std::string_view bytes) { WriteFile(path, bytes); }

void DiskTree::MakeDirectory(const std::string& path) { std::filesystem::create_directories(path); }

void DiskTree::Link(const std::string& path, const std::string& target) {
  // symlink fails when the name is taken, so an old link goes first. A file or directory there is
  // kept, and the call throws.
  if (IsLink(path)) Check(unlink(path.c_str()), "unlink", path);
  Check(symlink(target.c_str(), path.c_str()), "symlink", path);
}

void DiskTree::Remove(const std::string& path) { Check(unlink(path.c_str()), "unlink", path); }

void DiskTree::SetMode(const std::string& path, mode_t mode) {
  Check(chmod(path.c_str(), mode), "chmod", path);
}

mode_t DiskTree::Mode(const std::string& path) const {
  struct stat info;
  Check(stat(path.c_str(), &info), "stat", path);
  // The mask drops the file type and keeps the set-id and sticky bits, so a regular file with mode
  // 0644 answers 0644 and not 0100644.
  return info.st_mode & 07777;
}

std::string DiskTree::Read(const std::string& path) const { return ReadFile(path); }

bool DiskTree::Exists(const std::string& path) const { return FileExists(path); }

bool DiskTree::IsLink(const std::string& path) const {
  struct stat info;
  // lstat looks at the name itself, so a dangling link counts; a missing path answers false
  // instead of throwing.
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::vector<std::string> DiskTree::List(const std::string& directory) const {
  return ListDir(directory);
}

}  // namespace cord::test
