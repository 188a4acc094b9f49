// SPDX-License-Identifier: MIT
// A board account racing root runs on the real file system: another process
// swaps C:\PB\TXT (or C:\PB) with a link to a root-owned folder outside the
// drives (renameat2 RENAME_EXCHANGE) in a tight loop while root updates the
// board, the disc changing between runs. Nothing outside may be created,
// replaced or left. Needs root, to run as root and to give the folders away.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "faults/fault_support.h"
#include "kit/files.h"
#include "updater/board_fixture.h"

namespace cord::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kAttacker = 1001;

// The process that swaps `folder` and `swap` until it is killed. It runs
// as root, which changes nothing of the attack (the board account owns both
// names) but lets it reach a scratch directory only root may enter.
pid_t StartSwapping(const std::string& folder, const std::string& swap) {
  const pid_t pid = fork();
  if (pid == 0) {
    for (;;) renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE);
  }
  return pid;
}

// Every name in `directory` with its size and first bytes: enough to tell a
// file replaced, short enough to print.
std::map<std::string, std::string> Contents(const std::string& directory) {
  std::map<std::string, std::string> seen;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string bytes = ReadFile(entry.path());
    seen[entry.path().filename()] = std::to_string(bytes.size()) + " bytes: " + bytes.substr(0, 24);
  }
  return seen;
}

struct Race {
  const char* folder;  // below C:, swapped with the attacker's link
  bool named_files_only;
};

class RealSwapRaceTest : public ::testing::TestWithParam<Race> {};

TEST_P(RealSwapRaceTest, NothingOutsideIsCreatedReplacedOrLeft) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root: the run under attack is root's";
  const Race race = GetParam();
  Board board(Board::Where::kDisk);
  OutputsThatChange(board, 1);
  const std::string outside = fs::path(board.c("")).parent_path().parent_path() / "outside";
  fs::create_directories(outside);
  for (const char* name : {"CORDVANE.ANS", "CORDVANE.ASC", "FGROUPS.PB"}) {
    WriteFile(outside + "/" + name, std::string("root's ") + name);
  }
  const auto before = Contents(outside);
  for (const char* dir : {"PB", "PB/TXT"})
    ASSERT_EQ(chown(board.c(dir).c_str(), kAttacker, kAttacker), 0);
  // So that the account may exchange its own names in C:'s root too: a
  // sticky folder everyone may write, as /tmp (root's own folder it could not).
  ASSERT_EQ(chmod(board.c("").c_str(), 01777), 0);
  const std::string folder = board.c(race.folder);
  const std::string swap = folder + ".swap";
  ASSERT_EQ(symlink(outside.c_str(), swap.c_str()), 0);
  ASSERT_EQ(lchown(swap.c_str(), kAttacker, kAttacker), 0);

  Launch launch;
  launch.named_files_only = race.named_files_only;
  const long runs = EnvCount("CORD_RACE_RUNS", 300);
  const pid_t attacker = StartSwapping(folder, swap);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  long done = 0;
  for (; done < runs && std::chrono::steady_clock::now() < deadline; ++done) {
    // The disc comes and goes, so every run has new screens to put in place.
    const std::string disc = board.c("TOOLS.ID");
    if (done % 2 == 0) {
      unlink(disc.c_str());
    } else {
      WriteFile(disc, "");
    }
    RunAs(CORDVANE_BIN, board.c(), launch);
  }
  kill(attacker, SIGKILL);
  Wait(attacker);
  // The folder back in its place, for the scratch directory's removal.
  if (fs::is_symlink(folder)) {
    ASSERT_EQ(renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE), 0);
  }
  EXPECT_EQ(Contents(outside), before) << "after " << done << " runs";
  EXPECT_TRUE(HiddenFiles(outside).empty());
  Figure(std::string("root runs against a swapping attacker (") + race.folder + ")", done);
}

INSTANTIATE_TEST_SUITE_P(Folders, RealSwapRaceTest,
                         ::testing::Values(Race{"PB/TXT", false}, Race{"PB/TXT", true},
                                           Race{"PB", false}),
                         [](const ::testing::TestParamInfo<Race>& info) {
                           std::string name = info.param.folder;
                           for (char& c : name) c = c == '/' ? '_' : c;
                           return name + (info.param.named_files_only ? "_Named" : "_Unnamed");
                         });

// fs.protected_hardlinks set to `value` for as long as the object lives, and
// put back as it was; `set()` is false where the setting cannot be changed.
class HardlinkProtection {
 public:
  explicit HardlinkProtection(const char* value) {
    was_ = FileExists(kKnob) ? ReadFile(kKnob) : "";
    set_ = !was_.empty() && Write(value);
  }
  ~HardlinkProtection() {
    if (set_) Write(was_);
  }
  bool set() const { return set_; }

 private:
  static constexpr const char* kKnob = "/proc/sys/fs/protected_hardlinks";
  static bool Write(const std::string& value) {
    FILE* knob = std::fopen(kKnob, "w");
    if (knob == nullptr) return false;
    const bool written = std::fputs(value.c_str(), knob) >= 0;
    return std::fclose(knob) == 0 && written;
  }
  std::string was_;
  bool set_ = false;
};

// With fs.protected_hardlinks off, the board account gives a file outside
// the drives a second name as a screen in its folder: the root run writes
// neither that file nor, where it belongs to another user, the screen.
TEST(HardLinkTest, TheBoardAccountsHardLinkToAFileOutsideIsNotWritten) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root: to turn fs.protected_hardlinks off";
  HardlinkProtection off("0");
  if (!off.set()) GTEST_SKIP() << "fs.protected_hardlinks cannot be changed here";
  struct Case {
    uid_t owner;  // of the file outside
    bool refused;
  };
  for (const Case c : {Case{1002, true}, Case{0, false}}) {
    SCOPED_TRACE(c.owner);
    Board board(Board::Where::kDisk);
    OutputsThatChange(board, 1);
    const fs::path base = fs::path(board.c("")).parent_path().parent_path();
    const std::string outside = base / "outside";
    WriteFile(outside + "/secret", "someone's own bytes");
    ASSERT_EQ(chown((outside + "/secret").c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(chmod((outside + "/secret").c_str(), 0644), 0);
    // The attacker reaches both folders; the screen's folder is its own.
    for (const std::string& dir : {base.string(), board.c(""), board.c("PB"), outside}) {
      ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    }
    ASSERT_EQ(chown(board.c("PB/TXT").c_str(), kAttacker, kAttacker), 0);
    ASSERT_EQ(unlink(board.c("PB/TXT/CORDVANE.ASC").c_str()), 0);
    const pid_t child = fork();
    if (child == 0) {
      if (setresgid(kAttacker, kAttacker, kAttacker) != 0 ||
          setresuid(kAttacker, kAttacker, kAttacker) != 0) {
        _exit(126);
      }
      _exit(link((outside + "/secret").c_str(), board.c("PB/TXT/CORDVANE.ASC").c_str()) == 0 ? 0
                                                                                             : 1);
    }
    ASSERT_EQ(WEXITSTATUS(Wait(child)), 0) << "the board account could not make the hard link";
    const ProcessResult run = RunAs(CORDVANE_BIN, board.c(), Launch{});
    EXPECT_EQ(run.output.find("Path/File access error") != std::string::npos, c.refused)
        << run.output;
    EXPECT_EQ(ReadFile(outside + "/secret"), "someone's own bytes");
  }
}

}  // namespace
}  // namespace cord::test
