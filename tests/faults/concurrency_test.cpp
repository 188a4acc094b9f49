// SPDX-License-Identifier: MIT
// Sixteen updater runs at once on one board (the timer, the udev rule and a
// run by hand meeting), while the disc in drive D: comes and goes: every
// output is afterwards exactly what one whole run writes, and no new file is
// left. On a host with unnamed new files, with named ones, and with a
// text-files directory that takes no new name (screens rewritten in place).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <thread>

#include "large_board.h"

namespace cord::test {
namespace {

TEST(ConcurrencyTest, SixteenRunsAtOnceLeaveWholeFilesAndNoNewOne) {
  struct Case {
    const char* name;
    bool named_files_only;
    bool in_place;  // C:\PB\TXT is 0555, the run unprivileged
  };
  const Case cases[] = {
      {"unnamed new files", false, false},
      {"named new files", true, false},
      {"screens rewritten in place", false, true},
  };
  constexpr int kAtOnce = 16;
  const long rounds = EnvCount("CORD_CONCURRENT_ROUNDS", 3);
  long runs = 0, outputs = 0;
  for (const Case& c : cases) {
    Board board;
    LargeBoard(board);
    Launch launch = c.in_place ? Unprivileged() : Launch{};
    launch.named_files_only = c.named_files_only;
    HandOver(board.c(), launch);
    if (c.in_place) {
      ASSERT_EQ(chmod(board.c("PB/TXT").c_str(), 0555), 0);
    }
    const std::string disc = board.c("../drive_D/DISC30.ID");

    // The two results a whole run can have: with the disc in D: and without.
    std::map<std::string, std::string> with_disc, without_disc;
    ASSERT_EQ(RunAs(CORDVANE_BIN, board.c(), launch).output, "") << c.name;
    with_disc = Snapshot(board.c("PB"));
    ASSERT_EQ(unlink(disc.c_str()), 0);
    ASSERT_EQ(RunAs(CORDVANE_BIN, board.c(), launch).output, "") << c.name;
    without_disc = Snapshot(board.c("PB"));
    ASSERT_NE(ShortDiff(with_disc.at("FGROUPS.PB"), without_disc.at("FGROUPS.PB")), "")
        << c.name << ": the disc in D: changed no group name";

    for (long round = 0; round < rounds; ++round) {
      std::atomic<bool> starting{true};
      std::thread flipper([&] {
        for (bool present = false; starting; present = !present) {
          if (present) {
            WriteFile(disc, "");
          } else {
            unlink(disc.c_str());
          }
          std::this_thread::sleep_for(std::chrono::microseconds(700));
        }
      });
      std::vector<pid_t> pids;
      ScratchDir capture;
      for (int i = 0; i < kAtOnce; ++i)
        pids.push_back(Start(CORDVANE_BIN, board.c(), launch, capture / "output"));
      std::vector<int> statuses;
      for (pid_t pid : pids) statuses.push_back(Wait(pid));
      starting = false;
      flipper.join();
      for (int status : statuses)
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
      EXPECT_FALSE(FileExists(capture / "output") && !ReadFile(capture / "output").empty())
          << c.name << ": " << ReadFile(capture / "output");
      runs += kAtOnce;

      const std::map<std::string, std::string> now = Snapshot(board.c("PB"));
      for (const auto& [name, bytes] : with_disc) {
        auto it = now.find(name);
        ASSERT_NE(it, now.end()) << c.name << ": " << name;
        EXPECT_TRUE(it->second == bytes || it->second == without_disc.at(name))
            << c.name << ", round " << round << ": " << name
            << " is no whole run's: " << ShortDiff(it->second, bytes);
        ++outputs;
      }
      EXPECT_EQ(Leftovers(board), std::vector<std::string>{}) << c.name << ", round " << round;
      if (::testing::Test::HasFailure()) break;
    }
    chmod(board.c("PB/TXT").c_str(), 0755);
  }
  Figure("concurrent: updater runs, sixteen at once, no new file left", runs);
  Figure("concurrent: outputs afterwards, each exactly one whole run's", outputs);
}

}  // namespace
}  // namespace cord::test
