// SPDX-License-Identifier: MIT
// The updater as a real process where an output or its directory is
// append-only or immutable (chattr +a, +i, which only root may set): the run
// stops with 75 before any output is replaced, naming the file and the flag,
// and a checking run names it too; in such a directory an existing screen
// is rewritten in place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "large_board.h"

namespace cord::test {
namespace {

// Sets the inode flags `flags` of `path` (a file or a directory); false when
// the file system keeps none.
bool SetFlags(const std::string& path, int flags) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int now = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &now) == 0;
  now = (now & ~(FS_APPEND_FL | FS_IMMUTABLE_FL)) | flags;
  done = done && ioctl(fd, FS_IOC_SETFLAGS, &now) == 0;
  close(fd);
  return done;
}

TEST(GuardedOutputTest, UpdaterRefusesAGuardedOutputBeforeReplacingAny) {
  if (!RunningAsRoot()) GTEST_SKIP() << "setting append-only and immutable flags needs root";
  struct Case {
    const char* path;  // below C:
    int flags;
    const char* detail;  // what the detail line ends with
  };
  const Case cases[] = {
      {"PB/TXT/CORDVANE.ASC", FS_APPEND_FL,
       ": append-only (chattr +a), so it cannot be replaced\n"},
      {"PB/FGROUPS.PB", FS_IMMUTABLE_FL, ": immutable (chattr +i), so it cannot be replaced\n"},
      // Without an old ASCII screen to rewrite in place.
      {"PB/TXT", FS_APPEND_FL,
       ": its directory is append-only (chattr +a), so no new file can be put there\n"},
  };
  for (const Case& c : cases) {
    Board board;
    OutputsThatChange(board, 1);
    if (c.flags == FS_APPEND_FL && std::string(c.path) == "PB/TXT")
      unlink(board.c("PB/TXT/CORDVANE.ASC").c_str());
    const auto before = Snapshot(board.c("PB"));
    if (!SetFlags(board.c(c.path), c.flags)) {
      GTEST_SKIP() << "the file system of " << board.c()
                   << " keeps no append-only or immutable flag";
    }
    const ProcessResult run = RunProgram(CORDVANE_BIN, board.c());
    const ProcessResult check = RunProgram(CORDVANE_BIN, board.c(), "", {"--check"});
    const auto after = Snapshot(board.c("PB"));
    const auto leftovers = Leftovers(board);
    ASSERT_TRUE(SetFlags(board.c(c.path), 0)) << c.path;
    EXPECT_EQ(run.exit_status, 0) << c.path;
    EXPECT_TRUE(run.output.starts_with("\nPath/File access error in line 0 of module CORDVANE"))
        << run.output;
    EXPECT_TRUE(run.output.ends_with(c.detail)) << c.path << ":\n" << run.output;
    EXPECT_EQ(States(after, before, {}), AllOld(before)) << c.path;
    EXPECT_EQ(leftovers, std::vector<std::string>{}) << c.path;
    EXPECT_NE(check.output.find(c.detail), std::string::npos) << c.path << ":\n" << check.output;
  }
}

TEST(GuardedOutputTest, ScreensInADirectoryThatLetsNoNameBeRenamedAreRewrittenInPlace) {
  if (!RunningAsRoot()) GTEST_SKIP() << "setting append-only and immutable flags needs root";
  for (int flags : {FS_APPEND_FL, FS_IMMUTABLE_FL}) {
    Board board;
    OutputsThatChange(board, 1);
    const auto before = Snapshot(board.c("PB/TXT"));
    if (!SetFlags(board.c("PB/TXT"), flags)) {
      GTEST_SKIP() << "the file system of " << board.c()
                   << " keeps no append-only or immutable flag";
    }
    const ProcessResult run = RunProgram(CORDVANE_BIN, board.c());
    const auto after = Snapshot(board.c("PB/TXT"));
    ASSERT_TRUE(SetFlags(board.c("PB/TXT"), 0));
    EXPECT_EQ(run.exit_status, 0) << flags;
    EXPECT_EQ(run.output, "") << flags;
    // The same names, each with new bytes.
    EXPECT_EQ(after.size(), before.size()) << flags;
    for (const auto& [name, bytes] : before)
      EXPECT_NE(after.at(name), bytes) << flags << ": " << name;
  }
}

}  // namespace
}  // namespace cord::test
