// SPDX-License-Identifier: MIT
// The updater as a real process killed with SIGKILL at random moments of a
// run over large templates and a large group file: afterwards each of the
// group file and the two screens holds exactly its old or exactly its new
// bytes, no new file is left where the file system has unnamed files (but
// for a kill between the two calls that commit one, which the next run
// removes), and the next run succeeds. CORD_KILL_RUNS sets the number of kills.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "large_board.h"

namespace cord::test {
namespace {

TEST(KillTest, EveryFileIsOldOrNewWheneverTheUpdaterIsKilled) {
  Board board;
  LargeBoard(board);
  const bool unnamed = UnnamedFiles(board.c("PB")) && UnnamedFiles(board.c("PB/TXT"));
  long killed = 0, finished = 0, partly_new = 0, leftovers = 0;
  SignalRandomly(board, SIGKILL, Launch{}, EnvCount("CORD_KILL_RUNS", 30), 6, unnamed,
                 [&](const SignalledRun& run) {
                   if (WIFSIGNALED(run.status)) {
                     ++killed;
                   } else {
                     ++finished;
                   }
                   EXPECT_TRUE(EveryOutputWhole(run.states)) << "run " << run.run << ":\n"
                                                             << run.states;
                   if (!AllOldOrAllNew(run.states)) ++partly_new;
                   // Unnamed new files go with the process; a name exists only between the
                   // two calls that commit a file, so a kill can leave at most that one,
                   // whole, and the next run removes it (checked by SignalRandomly).
                   if (unnamed) {
                     EXPECT_LE(run.leftovers.size(), 1u) << "run " << run.run;
                     EXPECT_TRUE(run.leftovers_whole) << "run " << run.run;
                   }
                   leftovers += static_cast<long>(run.leftovers.size());
                 });
  Figure("killed: updater runs killed at random moments, every file whole", killed);
  Figure("killed: runs that finished before the kill", finished);
  Figure("killed: runs stopped between replacing one file and the next", partly_new);
  Figure(unnamed ? "killed: new files left by a kill between the two calls of a commit (removed by "
                   "the next run)"
                 : "killed: new files left behind by a killed run (named new files)",
         leftovers);
}

// Where the file system has no unnamed files, a killed run leaves its named
// new files; each is whole or cut short, never in place of an old file.
TEST(KillTest, NamedNewFilesOfAKilledRunAreOnlyLeftBeside) {
  Board board;
  LargeBoard(board);
  Launch launch;
  launch.named_files_only = true;
  long killed = 0, leftovers = 0;
  SignalRandomly(board, SIGKILL, launch, EnvCount("CORD_KILL_RUNS", 30) / 3, 7, false,
                 [&](const SignalledRun& run) {
                   if (WIFSIGNALED(run.status)) ++killed;
                   EXPECT_TRUE(EveryOutputWhole(run.states)) << "run " << run.run << ":\n"
                                                             << run.states;
                   leftovers += static_cast<long>(run.leftovers.size());
                 });
  Figure("killed without unnamed files: runs killed, every file whole", killed);
  Figure("killed without unnamed files: named new files left behind", leftovers);
}

}  // namespace
}  // namespace cord::test
