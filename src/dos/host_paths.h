// SPDX-License-Identifier: MIT
// Host paths and names as the drive layer's files handle them: upper-casing
// as DOS folds names, joining and splitting canonical paths, kinds of files.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/drive_letter.h"

namespace cord::host_paths {

// The current drive, whose current directory is the start directory.
inline constexpr int kDriveC = DriveNumber('C');

// How a directory is opened to be listed: never blocking on a device.
inline constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;

// ASCII upper case, as DOS folds names.
inline char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Byte order of two names with ASCII letters folded to upper case.
inline int CompareFolded(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(Upper(a[i]));
    const auto cb = static_cast<unsigned char>(Upper(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Appends `name` to host path `path` as a new last part.
inline void Append(std::string& path, std::string_view name) {
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
}

// The host path of `name` inside directory `dir`.
inline std::string Join(const std::string& dir, std::string_view name) {
  std::string path = dir;
  Append(path, name);
  return path;
}

// The length of the directory part of absolute host path `path`.
inline std::size_t DirectorySize(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string_view::npos ? 1 : slash;
}

// The DT_ type of a stat mode.
inline unsigned char TypeOf(mode_t mode) {
  if (S_ISREG(mode)) return DT_REG;
  if (S_ISDIR(mode)) return DT_DIR;
  if (S_ISLNK(mode)) return DT_LNK;
  if (S_ISFIFO(mode)) return DT_FIFO;
  if (S_ISCHR(mode)) return DT_CHR;
  if (S_ISBLK(mode)) return DT_BLK;
  return DT_SOCK;
}

// True for an absolute path with no empty, "." or ".." part: one that names
// its file as it reads, provided no part of it is a link.
inline bool PlainAbsolute(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  if (path == "/") return true;
  if (path.back() == '/') return false;
  path.remove_prefix(1);
  while (true) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    path.remove_prefix(slash + 1);
  }
}

// True when canonical `path` is `root` or lies below it.
inline bool Below(std::string_view path, std::string_view root) {
  if (root == "/") return true;
  return path.substr(0, root.size()) == root &&
         (path.size() == root.size() || path[root.size()] == '/');
}

// The most symbolic links followed in one path, as the kernel allows.
inline constexpr int kMaxLinks = 40;

// Appends the non-empty "/"-separated parts of `path` to `parts` in order.
inline void SplitInto(std::string_view path, std::vector<std::string>& parts) {
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (!part.empty()) parts.emplace_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
}

}  // namespace cord::host_paths
