// SPDX-License-Identifier: MIT
// Helpers of the fault tests: small and read-only mounts (root only), disks
// filled to the block, directory snapshots, programs started as another user
// or on a host without unnamed files, and figure lines for the summary.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kit/files.h"
#include "kit/process.h"
#include "kit/scratch_dir.h"

namespace cord::test {

// A mount over an existing directory, undone when the object goes, however
// the test ends: unmounted lazily (MNT_DETACH, so that a directory a program
// or the drive layer still holds open is no obstacle), and a mount that
// cannot be undone fails the test, so that no root run leaves one behind.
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

  // Makes a tmpfs mounted by Tmpfs read-only, as a remount with `size`.
  bool MakeReadOnly(const std::string& size) {
    return mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                 ("size=" + size).c_str()) == 0;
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
    if (path_.empty()) return;
    if (umount2(path_.c_str(), MNT_DETACH) != 0) {
      ADD_FAILURE() << "cannot unmount " << path_ << ": " << std::strerror(errno);
    }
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
inline std::size_t BlocksFor(std::size_t bytes, std::size_t block) {
  return (bytes + block - 1) / block;
}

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
      for (auto& [below, bytes] : Snapshot(path, prefix + name + "/"))
        files[below] = std::move(bytes);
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

// How a fault test starts a program.
struct Launch {
  // The user (and group) it runs as; the test's own when not set.
  std::optional<uid_t> user;
  // The host refuses unnamed files (O_TMPFILE), as vfat, CIFS and NFS do.
  bool named_files_only = false;
  // The file read as standard input.
  std::string input = "/dev/null";
  // Resource limits the program starts under (setrlimit), as ulimit sets them.
  std::vector<std::pair<int, rlim_t>> limits;
  // The program's arguments ("--check").
  std::vector<std::string> args;
};

// The user nobody (65534), whose permission bits count.
constexpr uid_t kNobody = 65534;

// A launch as a user whom permission bits stop: nobody when the tests run as
// root (the board must then be nobody's), the test's own user otherwise.
inline Launch Unprivileged() {
  Launch launch;
  if (RunningAsRoot()) launch.user = kNobody;
  return launch;
}

// The first directory above `path` (itself included) that other users cannot
// search, "" when every one can.
inline std::string ClosedAbove(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  while (true) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return path;
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || path == "/") return "";
    path.erase(slash == 0 ? 1 : slash);
  }
}

// `path` where `launch`'s user can run or load it: itself when the test's own
// user runs, else a copy in a scratch directory every user can reach (a clone
// under /root, mode 0700, is closed to nobody). One copy per file and test run.
inline std::string Reachable(const std::string& path, const Launch& launch) {
  if (!launch.user) return path;
  static ScratchDir copies;
  static std::map<std::string, std::string> copied;
  auto [it, fresh] = copied.try_emplace(path, copies / std::to_string(copied.size()));
  if (fresh) {
    chmod(copies.path().c_str(), 0755);
    WriteFile(it->second, ReadFile(path));
    chmod(it->second.c_str(), 0755);
  }
  return it->second;
}

// Gives a board tree to `launch`'s user and lets that user reach it.
inline void HandOver(const std::string& tree, const Launch& launch) {
  if (!launch.user) return;
  std::string above = tree;
  while (above.size() > 1 && above.back() == '/') above.pop_back();
  above.erase(above.rfind('/'));
  ASSERT_EQ(chmod(above.c_str(), 0755), 0) << above;
  const std::string closed = ClosedAbove(above);
  ASSERT_EQ(closed, "") << "user " << *launch.user
                        << " cannot reach the scratch directories: " << closed
                        << " is closed to other users (set TMPDIR to a directory they can search)";
  std::string command = "chown -R " + std::to_string(*launch.user) + ":" +
                        std::to_string(*launch.user) + " '" + tree + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Starts `binary` in `directory`, standard output and errors to `output`
// (appended), as `launch` says.
inline pid_t Start(const std::string& program, const std::string& directory,
                   const Launch& launch = {}, const std::string& output = "/dev/null") {
  const std::string binary = Reachable(program, launch);
  const std::string shim = launch.named_files_only ? Reachable(CORD_NO_UNNAMED_FILES, launch) : "";
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(launch.input.c_str(), O_RDONLY);
    int out = open(output.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0666);
    if (in < 0 || out < 0 || chdir(directory.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (launch.user) {
      const uid_t user = *launch.user;
      if (setgroups(0, nullptr) != 0 || setresgid(user, user, user) != 0 ||
          setresuid(user, user, user) != 0) {
        _exit(126);
      }
    }
    for (const auto& [resource, limit] : launch.limits) {
      const rlimit value{limit, limit};
      if (setrlimit(resource, &value) != 0) _exit(125);
    }
    if (launch.named_files_only) {
      setenv("LD_PRELOAD", shim.c_str(), 1);
      // A sanitized program wants its runtime first; the shim needs none.
      const char* asan = std::getenv("ASAN_OPTIONS");
      const std::string options =
          std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
      setenv("ASAN_OPTIONS", options.c_str(), 1);
    }
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& arg : launch.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// Waits for `pid`; its wait status.
inline int Wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// How a process ended that a test gave a time to end in.
struct BoundedEnd {
  bool ended = false;  // within the time; else it was killed
  int status = 0;      // its wait status
  long peak_kb = 0;    // its peak resident memory (ru_maxrss), in KB
};

// Waits up to `limit` for `pid`, then kills it (SIGKILL) and reaps it.
inline BoundedEnd WaitWithin(pid_t pid, std::chrono::milliseconds limit) {
  BoundedEnd end;
  rusage usage{};
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const pid_t done = wait4(pid, &end.status, WNOHANG, &usage);
    if (done == pid) {
      end.ended = true;
      break;
    }
    if (done < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      while (wait4(pid, &end.status, 0, &usage) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  end.peak_kb = usage.ru_maxrss;
  return end;
}

// Runs `binary` to its end as `launch` says: exit status and output.
inline ProcessResult RunAs(const std::string& binary, const std::string& directory,
                           const Launch& launch) {
  ScratchDir capture;
  const std::string output = capture / "output";
  const int status = Wait(Start(binary, directory, launch, output));
  ProcessResult result;
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.output = FileExists(output) ? ReadFile(output) : "";
  return result;
}

// True when the file system of `directory` makes unnamed files (O_TMPFILE).
inline bool UnnamedFiles(const std::string& directory) {
  int fd = open(directory.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (fd >= 0) close(fd);
  return fd >= 0;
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
