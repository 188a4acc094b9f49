// SPDX-License-Identifier: MIT
// What a run removes of the new files killed runs left
// (".NAME.cordvane-XXXXXXXX" beside the files it writes): those of the running
// user's older than ten minutes and, where new files are unnamed and held open
// by their run, younger ones nobody has open; nothing else, not a younger one
// a run going on may own or anyone has open, nor another user's, a link, a
// directory or a name of another form. On hosts with unnamed new files and
// without, and in a sticky folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "fault_support.h"
#include "updater/board_fixture.h"

namespace cord::test {
namespace {

// Sets the modification time of `path` (not following a link) `seconds` back.
void Age(const std::string& path, long seconds) {
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - seconds;
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(LeftoverTest, RunRemovesOnlyOldNewFilesOfItsOwnOutputs) {
  struct Planted {
    const char* name;  // below C:\PB
    // "file", "held" (open for writing, as by a live run), "read" (open for
    // reading, by anyone), "link" or "directory"
    const char* kind;
    long age;              // seconds
    bool removed;          // where new files are named
    bool removed_unnamed;  // where they are unnamed
  };
  const Planted planted[] = {
      {".FGROUPS.PB.cordvane-Old12345", "file", 11 * 60, true, true},
      {"TXT/.CORDVANE.ANS.cordvane-a1B2c3d4", "file", 3600, true, true},
      {"TXT/.CORDVANE.ASC.cordvane-zzzzzzzz", "file", 24 * 3600, true, true},
      {".FGROUPS.PB.cordvane-Young123", "file", 5 * 60, false, true},
      {"TXT/.CORDVANE.ASC.cordvane-Held0123", "held", 60, false, false},
      {"TXT/.CORDVANE.ANS.cordvane-Read0123", "read", 60, false, false},
      {"TXT/.CORDVANE.ANS.cordvane-nine56789", "file", 3600, false, false},
      {"TXT/.CORDVANE.ANS.cordvane-Link0123", "link", 3600, false, false},
      {"TXT/.CORDVANE.ASC.cordvane-Dir00123", "directory", 3600, false, false},
      {".OTHER.TXT.cordvane-Old78901", "file", 3600, false, false},
      {"TXT/.cordvane.ans.cordvane-lower123", "file", 3600, false, false},
      // Without the program's mark: a name of earlier versions, or a user's own.
      {"TXT/.CORDVANE.ANS.a1B2c3", "file", 3600, false, false},
      {"TXT/.CORDVANE.ANS.cordvane_a1B2c3d4", "file", 3600, false, false},
      // Another user's, planted with the mark (when the tests run as root).
      {"TXT/.CORDVANE.ASC.cordvane-Other123", "other", 3600, false, false},
  };
  long removed = 0, kept = 0;
  for (bool named_files_only : {false, true}) {
    std::vector<int> held;
    // The run changes group 2 (the disc in D is not there), so it writes in
    // both folders.
    Board board;
    board.StandardSettings();
    board.Drives("D");
    board.MapDrive('D');
    board.Catalogue({Board::Disc(2.0f, "on", "off", "X", "\\X")});
    board.GroupFile(Board::Groups(3));
    board.Templates("ansi " + Placeholder('D', 16) + "\r\n",
                    "ascii " + Placeholder('D', 16) + "\r\n");
    WriteFile(board.c("PB/TXT/CORDVANE.ANS"), "old ansi");
    WriteFile(board.c("PB/TXT/CORDVANE.ASC"), "old ascii");
    WriteFile(board.c("LINKED.TXT"), "not ours");
    for (const Planted& p : planted) {
      const std::string path = board.c("PB/") + p.name;
      const std::string kind = p.kind;
      if (kind == "other" && !RunningAsRoot()) continue;
      if (kind == "file" || kind == "held" || kind == "read" || kind == "other")
        WriteFile(path, "left by a killed run");
      if (kind == "other") {
        ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0) << path;
      }
      if (kind == "held" || kind == "read") {
        held.push_back(open(path.c_str(), kind == "held" ? O_WRONLY : O_RDONLY));
        ASSERT_GE(held.back(), 0) << path;
      }
      if (kind == "link") {
        ASSERT_EQ(symlink(board.c("LINKED.TXT").c_str(), path.c_str()), 0);
      }
      if (kind == "directory") {
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
      }
      Age(path, p.age);
    }
    Launch launch;
    launch.named_files_only = named_files_only;
    ProcessResult result = RunAs(CORDVANE_BIN, board.c(), launch);
    EXPECT_EQ(result.output, "");
    for (const Planted& p : planted) {
      if (std::string(p.kind) == "other" && !RunningAsRoot()) continue;
      struct stat info;
      const bool there = lstat((board.c("PB/") + p.name).c_str(), &info) == 0;
      const bool gone = named_files_only ? p.removed : p.removed_unnamed;
      EXPECT_EQ(there, !gone) << p.name
                              << (named_files_only ? " (named new files)" : " (unnamed new files)");
      ++(gone ? removed : kept);
    }
    for (int fd : held) close(fd);
    EXPECT_EQ(board.Read("LINKED.TXT"), "not ours");
    EXPECT_EQ(board.Read("PB/TXT/CORDVANE.ASC"),
              "ascii Unrecognized CD!\r\n" + std::string("Disc status by CORDVANE v1.0\xe0\r\n"));
  }
  Figure("leftovers: old new files of killed runs removed by the next run", removed);
  Figure("leftovers: young ones, links, directories and other names kept", kept);
}

// In a sticky folder writable by all (as /tmp), where a screen may be kept:
// a root run removes its own old leftover there and another user's of the
// same form not at all.
TEST(LeftoverTest, StickyFolderKeepsOtherUsersFiles) {
  if (!RunningAsRoot()) GTEST_SKIP() << "planting another user's file needs root";
  for (bool named_files_only : {false, true}) {
    SCOPED_TRACE(named_files_only ? "named new files" : "unnamed new files");
    Board board;
    OutputsThatChange(board, 1);
    const std::string txt = board.c("PB/TXT");
    ASSERT_EQ(chmod(txt.c_str(), 01777), 0);
    const std::string own = txt + "/.CORDVANE.ANS.cordvane-Root1234";
    const std::string other = txt + "/.CORDVANE.ANS.cordvane-Nobody12";
    for (const std::string& path : {own, other}) {
      WriteFile(path, "left by a killed run");
      Age(path, 3600);
    }
    ASSERT_EQ(chown(other.c_str(), kNobody, kNobody), 0);
    Launch launch;
    launch.named_files_only = named_files_only;
    EXPECT_EQ(RunAs(CORDVANE_BIN, board.c(), launch).output, "");
    EXPECT_FALSE(FileExists(own));
    EXPECT_EQ(ReadFile(other), "left by a killed run");
  }
}

}  // namespace
}  // namespace cord::test
