// SPDX-License-Identifier: MIT
// The updater as a process under the limits a careless sysop or another user
// can set: a file size limit, too few descriptors, inputs of many gigabytes
// (sparse), a 50 MB number, and a lock another program keeps on a screen
// rewritten in place. Each run ends (the harness kills it after 10 s and
// fails), with exit status 0, a report of sane length that tells the real
// cause, and whole files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>

#include "large_board.h"

namespace cord::test {
namespace {

constexpr std::chrono::seconds kHarnessLimit{10};

// Starts the updater on `board` as `launch` says and waits for it within the
// harness's limit: how it ended and what it printed.
struct BoundedRun {
  BoundedEnd end;
  std::string output;
};
BoundedRun RunBounded(const Board& board, const Launch& launch) {
  ScratchDir capture;
  BoundedRun run;
  run.end = WaitWithin(Start(CORDVANE_BIN, board.c(), launch, capture / "output"), kHarnessLimit);
  run.output = FileExists(capture / "output") ? ReadFile(capture / "output") : "";
  return run;
}

bool ExitedWithZero(const BoundedEnd& end) {
  return end.ended && WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return text;
}

TEST(ResourceLimitTest, FileSizeLimitIsADiskFullWithEveryFileAsItWas) {
  Board board;
  OutputsThatChange(board, 1);  // a 10 KB screen
  const auto before = Snapshot(board.c("PB"));
  Launch launch;
  launch.limits = {{RLIMIT_FSIZE, 4096}};
  const BoundedRun run = RunBounded(board, launch);
  EXPECT_TRUE(ExitedWithZero(run.end)) << "wait status " << run.end.status << ":\n" << run.output;
  EXPECT_TRUE(run.output.starts_with("\nDisk full in line 0 of module CORDVANE at address "))
      << run.output;
  EXPECT_NE(run.output.find("File too large"), std::string::npos) << run.output;
  EXPECT_EQ(States(Snapshot(board.c("PB")), before, {}), AllOld(before));
  EXPECT_EQ(Leftovers(board), std::vector<std::string>{});
}

TEST(ResourceLimitTest, TooFewDescriptorsIsTooManyFilesAndSaysSo) {
#if defined(__SANITIZE_ADDRESS__)
  // Its checks open files of their own, and without descriptors report
  // errors of theirs (UndefinedBehaviorSanitizer: "invalid vptr").
  GTEST_SKIP() << "a sanitized program's runtime needs descriptors of its own";
#endif
  int refused = 0;
  for (rlim_t descriptors = 4; descriptors <= 16; ++descriptors) {
    Board board;
    OutputsThatChange(board, 1);
    const auto before = Snapshot(board.c("PB"));
    Launch launch;
    launch.limits = {{RLIMIT_NOFILE, descriptors}};
    const BoundedRun run = RunBounded(board, launch);
    // Too few for the loader to start the program at all.
    if (run.output.find("error while loading shared libraries") != std::string::npos) continue;
    EXPECT_TRUE(ExitedWithZero(run.end)) << descriptors << ": wait status " << run.end.status;
    if (run.output.empty()) continue;  // enough of them for the whole run
    ++refused;
    // The probe's number line, or the stop report; the detail tells the cause.
    const bool failure_67 =
        run.output.starts_with(" 67 ") || run.output.starts_with("\nToo many files in line 0");
    EXPECT_TRUE(failure_67) << descriptors << ":\n" << run.output;
    EXPECT_NE(Lower(run.output).find("too many open files"), std::string::npos)
        << descriptors << ":\n"
        << run.output;
    EXPECT_EQ(run.output.find("No such file"), std::string::npos) << descriptors << ":\n"
                                                                  << run.output;
    const std::string states = States(Snapshot(board.c("PB")), before, {});
    EXPECT_EQ(states.find("other bytes"), std::string::npos) << descriptors << ":\n" << states;
  }
  EXPECT_GT(refused, 0) << "no limit was low enough to refuse a run";
}

// Makes `path` a file of `size` bytes that holds no block (a sparse file);
// false where the file system takes no file that large.
bool Sparse(const std::string& path, off_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const bool made = ftruncate(fd, size) == 0;
  close(fd);
  return made;
}

TEST(ResourceLimitTest, HugeInputsAreRefusedFromTheirSizeWithMemoryFlat) {
  struct Case {
    const char* name;
    const char* file;  // below C:
    off_t size;
    const char* detail;
  };
  const Case cases[] = {
      {"a 4 GB group file", "PB/FGROUPS.PB", off_t{4} << 30,
       "C:\\PB\\FGROUPS.PB: 42949672 records, more than a run can count (32767)"},
      {"an 8 GB catalogue", "CV/DISCS.DAT", off_t{8} << 30,
       "C:\\CV\\DISCS.DAT: 35204649 records, more than a run can count (32767)"},
  };
  Board usual;
  OutputsThatChange(usual, 1);
  const BoundedRun baseline = RunBounded(usual, {});
  ASSERT_TRUE(ExitedWithZero(baseline.end)) << baseline.output;
  for (const Case& c : cases) {
    Board board;
    OutputsThatChange(board, 1);
    if (!Sparse(board.c(c.file), c.size)) {
      GTEST_SKIP() << "the file system of " << board.c() << " takes no sparse file of " << c.size
                   << " bytes";
    }
    const auto before = Snapshot(board.c("PB/TXT"));
    const BoundedRun run = RunBounded(board, {});
    EXPECT_TRUE(ExitedWithZero(run.end)) << c.name << ": wait status " << run.end.status;
    EXPECT_TRUE(run.output.starts_with("\nOverflow in line 0 of module CORDVANE"))
        << c.name << ":\n"
        << run.output;
    EXPECT_TRUE(run.output.ends_with(std::string(c.detail) + "\n")) << c.name << ":\n"
                                                                    << run.output;
    // A whole run's peak and some room: not the gigabytes a read would take.
    EXPECT_LT(run.end.peak_kb, baseline.end.peak_kb + 16 * 1024) << c.name;
    EXPECT_EQ(Snapshot(board.c("PB/TXT")), before) << c.name;
    Figure(std::string("limits: peak memory in KB refusing ") + c.name, run.end.peak_kb);
  }
  Figure("limits: peak memory in KB of a whole run", baseline.end.peak_kb);
}

TEST(ResourceLimitTest, FiftyMegabyteNumberGivesAShortReport) {
  struct Case {
    const char* name;
    std::string table;
    const char* message;
  };
  const std::string digits(50'000'000, '7');
  const Case cases[] = {
      {"a 50 MB number", "-1 \r\n" + digits + " \r\n",
       "\nOut of string space in line 0 of module CORDVANE"},
      {"a number beyond a real", "-1 \r\n1" + std::string(200, '0') + " \r\n",
       "\nOverflow in line 0 of module CORDVANE"},
  };
  for (const Case& c : cases) {
    Board board;
    OutputsThatChange(board, 1);
    WriteFile(board.c("DRIVES.CFG"), c.table);
    const auto before = Snapshot(board.c("PB"));
    const BoundedRun run = RunBounded(board, {});
    EXPECT_TRUE(ExitedWithZero(run.end)) << c.name;
    EXPECT_TRUE(run.output.starts_with(c.message)) << c.name << ":\n" << run.output.substr(0, 2000);
    EXPECT_NE(run.output.find("DRIVES.CFG: the flag of drive B:"), std::string::npos)
        << c.name << ":\n"
        << run.output;
    EXPECT_LT(run.output.size(), 1024u) << c.name;
    EXPECT_EQ(Snapshot(board.c("PB")), before) << c.name;
  }
}

// A board whose screens are rewritten in place (C:\PB\TXT takes no new
// name), run as a user whom permission bits stop, with another program's
// shared lock (flock -s) on screen `locked`.
struct LockedBoard {
  explicit LockedBoard(const char* locked) {
    OutputsThatChange(board, 1);
    launch = Unprivileged();
    HandOver(board.c(), launch);
    EXPECT_EQ(chmod(board.c("PB/TXT").c_str(), 0555), 0);
    before = Snapshot(board.c("PB"));
    lock = open(board.c(std::string("PB/TXT/") + locked).c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(lock, 0);
    EXPECT_EQ(flock(lock, LOCK_SH), 0);
  }
  ~LockedBoard() {
    close(lock);
    chmod(board.c("PB/TXT").c_str(), 0755);
  }
  Board board;
  Launch launch;
  std::map<std::string, std::string> before;
  int lock = -1;
};

TEST(ResourceLimitTest, LockAnotherProgramKeepsEndsTheRunWithPermissionDenied) {
  struct Case {
    const char* locked;
    std::vector<std::string> replaced;  // the files new after the run
    const char* told;                   // the line naming them, if any
  };
  const Case cases[] = {
      {"CORDVANE.ANS", {}, nullptr},
      {"CORDVANE.ASC",
       {"TXT/CORDVANE.ANS"},
       "Already new: C:\\PB\\TXT\\CORDVANE.ANS. As they were: C:\\PB\\TXT\\CORDVANE.ASC, "
       "C:\\PB\\FGROUPS.PB.\n"},
  };
  for (const Case& c : cases) {
    LockedBoard locked(c.locked);
    const BoundedRun run = RunBounded(locked.board, locked.launch);
    EXPECT_TRUE(ExitedWithZero(run.end)) << c.locked << ": wait status " << run.end.status;
    EXPECT_TRUE(run.output.starts_with("\nPermission denied in line 0 of module CORDVANE"))
        << c.locked << ":\n"
        << run.output;
    EXPECT_NE(run.output.find(std::string("C:\\PB\\TXT\\") + c.locked + " ("), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("locked by another program"), std::string::npos) << run.output;
    if (c.told != nullptr) {
      EXPECT_TRUE(run.output.ends_with(c.told)) << run.output;
    }
    const auto now = Snapshot(locked.board.c("PB"));
    for (const auto& [name, bytes] : locked.before) {
      const bool replaced =
          std::find(c.replaced.begin(), c.replaced.end(), name) != c.replaced.end();
      EXPECT_EQ(now.at(name) != bytes, replaced) << c.locked << ": " << name;
    }
  }
}

TEST(ResourceLimitTest, TerminationEndsARunWaitingForALock) {
  LockedBoard locked("CORDVANE.ANS");
  ScratchDir capture;
  const pid_t pid = Start(CORDVANE_BIN, locked.board.c(), locked.launch, capture / "output");
  // The run reaches the lock at once and tries it for 2 s.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  // Told to end, it ends within a second: a termination held over the tries
  // would end it only when they gave up, a second and more later.
  const BoundedEnd end = WaitWithin(pid, std::chrono::seconds(1));
  EXPECT_TRUE(ExitedWithZero(end)) << "wait status " << end.status;
  EXPECT_EQ(States(Snapshot(locked.board.c("PB")), locked.before, {}), AllOld(locked.before));
  EXPECT_EQ(Leftovers(locked.board), std::vector<std::string>{});
}

}  // namespace
}  // namespace cord::test
