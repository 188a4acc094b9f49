// SPDX-License-Identifier: MIT
// The updater told to end (SIGTERM, SIGINT, SIGHUP) at random moments of a
// run over large templates: it ends with exit status 0, leaves no new file,
// named or unnamed, and every file as it was, or all three new when the
// signal came after it had begun to replace them. CORD_TERM_RUNS sets the
// number of signals per kind of host.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "large_board.h"

namespace cord::test {
namespace {

TEST(TerminationTest, TerminatedRunLeavesOldFilesAndNoNewOne) {
  struct Case {
    const char* name;
    int signal;
    bool named_files_only;
  };
  const Case cases[] = {
      {"SIGTERM, unnamed new files", SIGTERM, false},
      {"SIGTERM, named new files", SIGTERM, true},
      {"SIGINT, named new files", SIGINT, true},
      {"SIGHUP, named new files", SIGHUP, true},
  };
  const long runs = EnvCount("CORD_TERM_RUNS", 20);
  long terminated = 0, all_new = 0;
  for (const Case& c : cases) {
    Board board;
    LargeBoard(board);
    Launch launch;
    launch.named_files_only = c.named_files_only;
    SignalRandomly(
        board, c.signal, launch, runs, static_cast<unsigned>(c.signal), false,
        [&](const SignalledRun& run) {
          EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
              << c.name << ", run " << run.run << ": wait status " << run.status;
          EXPECT_EQ(run.leftovers, std::vector<std::string>{}) << c.name << ", run " << run.run;
          EXPECT_TRUE(EveryOutputWhole(run.states) && AllOldOrAllNew(run.states))
              << c.name << ", run " << run.run << ":\n"
              << run.states;
          if (run.states.find(": old\n") == std::string::npos) {
            ++all_new;  // the signal waited for the files being replaced, or came after the run
          } else {
            ++terminated;
          }
        });
  }
  Figure(
      "terminated: updater runs ended by SIGTERM, SIGINT or SIGHUP, old files kept, no new file "
      "left",
      terminated);
  Figure(
      "terminated: runs whose signal came while (or after) the files were replaced, all three new",
      all_new);
}

}  // namespace
}  // namespace cord::test
