// SPDX-License-Identifier: MIT
// A run stopped (SIGSTOP) at a random moment while a newer run, started
// after the disc in D: went, runs whole; then continued. The stopped run
// must not put its older view over the newer result.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "large_board.h"

namespace cord::test {
namespace {

TEST(StoppedRunTest, AStoppedRunNeverPublishesOverANewerOne) {
  Board board;
  LargeBoard(board);
  const std::string pb = board.c("PB");
  const std::string disc = board.c("../drive_D/DISC30.ID");
  const std::map<std::string, std::string> old_files = Snapshot(pb);

  // The older run's view (the disc in D:) and the newer one's (D: empty).
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(RunAs(CORDVANE_BIN, board.c(), {}).output, "");
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  const std::map<std::string, std::string> older = Snapshot(pb);
  ASSERT_EQ(unlink(disc.c_str()), 0);
  ASSERT_EQ(RunAs(CORDVANE_BIN, board.c(), {}).output, "");
  const std::map<std::string, std::string> newer = Snapshot(pb);
  for (const auto& [name, bytes] : newer) ASSERT_NE(bytes, older.at(name)) << name;

  const long rounds = EnvCount("CORD_STOPPED_ROUNDS", 30);
  std::mt19937 random(29);
  std::uniform_int_distribution<long> delay(0, span.count());
  // A stop that falls between the stopped run's last look at an output and
  // its rename (the very next call) cannot be seen by it: at most one round.
  long mixed = 0;
  for (long round = 0; round < rounds; ++round) {
    for (const auto& [name, bytes] : old_files) WriteFile(pb + "/" + name, bytes);
    WriteFile(disc, "");
    const pid_t stopped = Start(CORDVANE_BIN, board.c());
    ASSERT_GT(stopped, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    kill(stopped, SIGSTOP);
    int status = 0;
    // Until it has stopped (or already ended).
    ASSERT_EQ(waitpid(stopped, &status, WUNTRACED), stopped);
    const bool ended = !WIFSTOPPED(status);
    ASSERT_EQ(unlink(disc.c_str()), 0);
    EXPECT_EQ(RunAs(CORDVANE_BIN, board.c(), {}).output, "") << round;
    if (!ended) {
      kill(stopped, SIGCONT);
      status = Wait(stopped);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << round;
    const std::map<std::string, std::string> now = Snapshot(pb);
    if (now != newer) ++mixed;
    for (const auto& [name, bytes] : now)
      EXPECT_TRUE(bytes == newer.at(name) || bytes == older.at(name)) << name << " " << round;
    EXPECT_EQ(Leftovers(board), std::vector<std::string>{}) << round;
    if (HasFailure()) return;
  }
  EXPECT_LE(mixed, 1) << "of " << rounds << " rounds";
}

}  // namespace
}  // namespace cord::test
