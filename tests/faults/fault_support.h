// Helpers of the fault tests: small and read-only mounts (root only), disks
// filled to the block, directory snapshots, and figure lines for the summary.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/files.h"
#include "kit/process.h"

namespace cord::test {

// A mount over an existing directory, undone when the object goes.
class Mount {
 public:
  // Mounts a tmpfs of `size` (as mount(8) takes it, "256k") at `path`;
  // `skip_reason` says why when it cannot (not root, no permission).
  static std::optional<Mount> Tmpfs(const std::string& path, const std::string& size,
                                    std::string* skip_reason) {
    if (!RunningAsRoot()) {
      *skip_reason = "mounting a tmpfs needs root";
      return std::nullopt;
    }
    mkdir(path.c_str(), 0755);
    if (mount("tmpfs", path.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) {
      *skip_reason = "cannot mount a tmpfs at " + path;
      return std::nullopt;
    }
    return std::optional<Mount>(Mount(path));
  }

  // Makes `path` read-only by binding it over itself.
  static std::optional<Mount> ReadOnly(const std::string& path, std::string* skip_reason) {
    if (!RunningAsRoot()) {
      *skip_reason = "a read-only bind mount needs root";
      return std::nullopt;
    }
    if (mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      *skip_reason = "cannot bind-mount " + path;
      return std::nullopt;
    }
    Mount bound(path);
    if (mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      *skip_reason = "cannot make " + path + " read-only";
      return std::nullopt;
    }
    return std::optional<Mount>(std::move(bound));
  }

  Mount(Mount&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  Mount& operator=(Mount&&) = delete;
  ~Mount() {
    if (!path_.empty()) umount2(path_.c_str(), MNT_DETACH);
  }

 private:
  explicit Mount(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

// Size of one block of the file system holding `path`.
inline std::size_t BlockSize(const std::string& path) {
  struct statvfs space;
  if (statvfs(path.c_str(), &space) != 0) return 4096;
  return space.f_frsize;
}

// Free blocks of the file system holding `path`.
inline std::size_t FreeBlocks(const std::string& path) {
  struct statvfs space;
  if (statvfs(path.c_str(), &space) != 0) return 0;
  return space.f_bavail;
}

// The blocks a file of `bytes` takes on a tmpfs.
inline std::size_t BlocksFor(std::size_t bytes, std::size_t block) { return (bytes + block - 1) / block; }

// Rewrites the file `filler` on the file system of `directory` so that exactly
// `blocks` free blocks are left.
inline void FillLeaving(const std::string& directory, std::size_t blocks) {
  const std::string filler = directory + "/filler";
  unlink(filler.c_str());
  std::size_t block = BlockSize(directory);
  std::size_t free = FreeBlocks(directory);
  ASSERT_GE(free, blocks) << "the tmpfs is too small";
  WriteFile(filler, std::string((free - blocks) * block, 'f'));
  ASSERT_EQ(FreeBlocks(directory), blocks);
}

// Names and bytes of the files in `directory` and below (nothing for a
// directory itself), so that a whole tree can be compared before and after.
inline std::map<std::string, std::string> Snapshot(const std::string& directory,
                                                   const std::string& prefix = "") {
  std::map<std::string, std::string> files;
  for (const std::string& name : ListDir(directory)) {
    const std::string path = directory + "/" + name;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      for (auto& [below, bytes] : Snapshot(path, prefix + name + "/")) files[below] = std::move(bytes);
    } else if (S_ISLNK(info.st_mode)) {
      files[prefix + name] = "-> link";
    } else {
      files[prefix + name] = ReadFile(path);
    }
  }
  return files;
}

// Each file of `files` told as "old" or "new" (or "other bytes", "missing"),
// one "name: state" a line: short to compare and to read in a failure.
inline std::string States(const std::map<std::string, std::string>& files,
                          const std::map<std::string, std::string>& old_files,
                          const std::map<std::string, std::string>& new_files) {
  std::map<std::string, std::string> states;
  for (const auto& [name, bytes] : old_files) states[name] = "missing";
  for (const auto& [name, bytes] : new_files) states[name] = "missing";
  for (const auto& [name, bytes] : files) {
    auto old_file = old_files.find(name);
    auto new_file = new_files.find(name);
    if (old_file != old_files.end() && old_file->second == bytes) {
      states[name] = "old";
    } else if (new_file != new_files.end() && new_file->second == bytes) {
      states[name] = "new";
    } else {
      states[name] = "other bytes (" + std::to_string(bytes.size()) + ")";
    }
  }
  std::string text;
  for (const auto& [name, state] : states) text += name + ": " + state + "\n";
  return text;
}

// Every file of `files` told as "old", one "name: old" a line.
inline std::string AllOld(const std::map<std::string, std::string>& files) {
  return States(files, files, {});
}

// Every file of `files` told as "new".
inline std::string AllNew(const std::map<std::string, std::string>& files) {
  return States(files, {}, files);
}

// Names in `directory` that start with a dot: new files that were not
// committed (the program's own, left behind).
inline std::vector<std::string> HiddenFiles(const std::string& directory) {
  std::vector<std::string> hidden;
  for (const std::string& name : ListDir(directory)) {
    if (!name.empty() && name[0] == '.' && name != ".keep") hidden.push_back(name);
  }
  return hidden;
}

// Prints one figure for the reliability summary ("figure: <what>: <count>").
inline void Figure(const std::string& what, long count) {
  std::printf("figure: %s: %ld\n", what.c_str(), count);
  std::fflush(stdout);
}

// A count from the environment, `fallback` when it is not set.
inline long EnvCount(const char* name, long fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  return std::strtol(text, nullptr, 10);
}

}  // namespace cord::test
