// SPDX-License-Identifier: MIT
// Every write-path call of an update run made to fail in turn, in memory: each
// kind of disk trouble at each temporary file creation, write, sync, mode
// change, close and rename. Afterwards no file is half written, the run's own
// new files are gone, no descriptor is left open, the stop report names the
// failure the trouble stands for, and the targets keep their old bytes (all
// but those whose new file was already renamed into place before the fault).
// The calls are found by counting a clean run, so a change to the write path
// changes what is tried, not this file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/failure.h"
#include "dos/probed_file.h"
#include "updater/board_fixture.h"

namespace cord::test {
namespace {

// The size of the templates: the ANSI screen, about 10,000 bytes a unit,
// is more than twice the largest write buffer, so that it takes several
// writes even where its size is known.
constexpr std::size_t kScale = 40;
static_assert(10000 * kScale > 2 * kLargestBuffer);

// The files a run replaces, below C:.
const char* const kTargets[] = {"PB/FGROUPS.PB", "PB/TXT/CORDVANE.ANS", "PB/TXT/CORDVANE.ASC"};
// The directories a run writes in, and the one it reads from.
const char* const kDirectories[] = {"PB", "PB/TXT", "CV", ""};

// When a failed call of a kind may leave the run to end well.
enum class Pass {
  kNever,                 // every such call is part of writing a new file
  kAfterFirstRename,      // before it, the new files' data; after, their directories'
  kWhenOpenedForReading,  // a file that may only be read is opened for reading
  kAlways,                // also made for files only read
};

// The kinds of call on the way from a new file to a replaced one.
struct Kind {
  FsCall call;
  const char* name;
  Pass pass;
};
const Kind kWritePath[] = {
    {FsCall::kCreate, "open with O_CREAT or O_TMPFILE", Pass::kWhenOpenedForReading},
    {FsCall::kCreateTemporary, "temporary file creation", Pass::kNever},
    {FsCall::kLink, "link of an unnamed file", Pass::kNever},
    {FsCall::kWrite, "write", Pass::kNever},
    {FsCall::kWriteSynced, "write that syncs its data", Pass::kNever},
    {FsCall::kSync, "fsync", Pass::kAfterFirstRename},
    {FsCall::kChangeMode, "fchmod", Pass::kNever},
    {FsCall::kClose, "close", Pass::kAlways},
    {FsCall::kRename, "rename", Pass::kNever},
};

// Each kind of disk trouble, with the failure it must be reported as.
struct Trouble {
  int error;
  int failure;
};
const Trouble kTroubles[] = {
    {ENOSPC, kDiskFull},        {EDQUOT, kDiskFull},
    {EROFS, kPermissionDenied}, {EACCES, kPathFileAccessError},
    {EIO, kDeviceIoError},      {EMFILE, kTooManyFiles},
};

// The bytes of every target.
std::map<std::string, std::string> Targets(const Board& board) {
  std::map<std::string, std::string> bytes;
  for (const char* target : kTargets) bytes[target] = board.Read(target);
  return bytes;
}

// The names in every directory the run touches.
std::map<std::string, std::vector<std::string>> Listings(const Board& board) {
  std::map<std::string, std::vector<std::string>> names;
  for (const char* directory : kDirectories) names[directory] = board.List(directory);
  return names;
}

// The start of the stop report for `failure`.
std::string StopReport(int failure) {
  return std::string("\n") + FailureMessage(failure) + " in line 0 of module CORDVANE at address ";
}

// What a clean run does and leaves.
struct CleanRun {
  std::map<std::string, std::string> old_bytes;
  std::map<std::string, std::string> new_bytes;
  std::map<std::string, std::vector<std::string>> listings;
  std::map<FsCall, int> calls;
  // Of them, the calls made before the first rename.
  std::map<FsCall, int> before_first_rename;
};

CleanRun RunClean() {
  CleanRun clean;
  Board board(Board::Where::kMemory);
  OutputsThatChange(board, kScale);
  clean.old_bytes = Targets(board);
  board.fs().ResetCounts();
  ProcessResult result = board.Run();
  EXPECT_EQ(result.output, "");
  for (const Kind& kind : kWritePath) clean.calls[kind.call] = board.fs().Calls(kind.call);
  clean.new_bytes = Targets(board);
  clean.listings = Listings(board);

  // A run whose first rename fails stops there: what it made until then.
  Board stopped(Board::Where::kMemory);
  OutputsThatChange(stopped, kScale);
  stopped.fs().ResetCounts();
  stopped.fs().FailCall(FsCall::kRename, 1, EIO);
  EXPECT_TRUE(stopped.Run().output.starts_with(StopReport(kDeviceIoError)));
  for (const Kind& kind : kWritePath)
    clean.before_first_rename[kind.call] = stopped.fs().Calls(kind.call);
  return clean;
}

// Checks a run with a fault set up by `arm`: `expected` is the failure that
// must stop it (0 when the fault must not stop it); `may_pass` allows a fault
// the run rightly takes in its stride, such as a failed sync of a directory
// after the rename; `failed_renames` is 1 when the fault is a rename's.
// Returns whether the run stopped.
bool CheckFaultyRun(const CleanRun& clean, const std::function<void(MemoryFs&)>& arm, int expected,
                    bool may_pass, int failed_renames) {
  Board board(Board::Where::kMemory);
  OutputsThatChange(board, kScale);
  board.fs().ResetCounts();
  arm(board.fs());
  ProcessResult result = board.Run();
  const int renamed = board.fs().Calls(FsCall::kRename) - failed_renames;
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(board.fs().OpenFiles(), 0);
  // No new file of the run is left beside the targets.
  EXPECT_EQ(Listings(board), clean.listings);

  const bool stopped = !result.output.empty();
  if (stopped) {
    EXPECT_TRUE(expected != 0 && result.output.starts_with(StopReport(expected)))
        << "expected failure " << expected << ", printed: " << result.output;
  } else {
    EXPECT_TRUE(expected == 0 || may_pass) << "the fault went unreported";
  }
  // Every target whole: old, or new once its rename was done.
  int new_targets = 0;
  for (const auto& [target, bytes] : Targets(board)) {
    const bool is_old = bytes == clean.old_bytes.at(target);
    const bool is_new = bytes == clean.new_bytes.at(target);
    EXPECT_TRUE(is_old || is_new) << target << " is half written (" << bytes.size() << " bytes)";
    if (is_new) ++new_targets;
  }
  if (stopped) {
    EXPECT_EQ(new_targets, renamed) << "only a target whose new file was renamed may have changed";
  } else {
    EXPECT_EQ(new_targets, 3) << "a run that ended well left an old target";
  }
  return stopped;
}

TEST(WriteFaultTest, EveryWritePathCallFailingLeavesEveryFileWhole) {
  const CleanRun clean = RunClean();
  // Each target is replaced by a rename of its new file.
  ASSERT_EQ(clean.calls.at(FsCall::kRename), 3);
  // Screens larger than the write buffer take several writes each.
  ASSERT_GT(clean.calls.at(FsCall::kWrite), 3);
  for (const auto& [target, bytes] : clean.new_bytes)
    ASSERT_NE(bytes, clean.old_bytes.at(target)) << target;

  int injected = 0;
  int stopped = 0;
  for (const Kind& kind : kWritePath) {
    for (int nth = 1; nth <= clean.calls.at(kind.call); ++nth) {
      for (const Trouble& trouble : kTroubles) {
        SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(nth) + " of " +
                     std::to_string(clean.calls.at(kind.call)) + " failing with " +
                     std::strerror(trouble.error));
        const FsCall call = kind.call;
        const int error = trouble.error;
        const bool may_pass =
            kind.pass == Pass::kAlways ||
            (kind.pass == Pass::kAfterFirstRename && nth > clean.before_first_rename.at(call)) ||
            (kind.pass == Pass::kWhenOpenedForReading && (error == EACCES || error == EROFS));
        const bool run_stopped = CheckFaultyRun(
            clean, [&](MemoryFs& fs) { fs.FailCall(call, nth, error); }, trouble.failure, may_pass,
            call == FsCall::kRename ? 1 : 0);
        ++injected;
        if (run_stopped) ++stopped;
      }
    }
  }
  std::printf(
      "figure: write faults: %d injected, %d stopped with their failure, %d taken in the run's "
      "stride\n",
      injected, stopped, injected - stopped);
}

TEST(WriteFaultTest, ShortWritesAreCompletedOrEndInADiskFull) {
  const CleanRun clean = RunClean();
  const int writes = clean.calls.at(FsCall::kWrite);
  for (int nth = 1; nth <= writes; ++nth) {
    SCOPED_TRACE("write " + std::to_string(nth) + " of " + std::to_string(writes) + " short");
    // The rest is written by the next call: the run ends well.
    EXPECT_FALSE(CheckFaultyRun(
        clean, [&](MemoryFs& fs) { fs.ShortWrite(nth, 1); }, 0, false, 0));
    // The disk filled up during the write: the next call stores nothing.
    EXPECT_TRUE(CheckFaultyRun(
        clean,
        [&](MemoryFs& fs) {
          fs.ShortWrite(nth, 1);
          fs.FailCall(FsCall::kWrite, nth + 1, ENOSPC);
        },
        kDiskFull, false, 0));
    // A write that stores nothing is a full disk.
    EXPECT_TRUE(CheckFaultyRun(
        clean, [&](MemoryFs& fs) { fs.ShortWrite(nth, 0); }, kDiskFull, false, 0));
  }
}

}  // namespace
}  // namespace cord::test
