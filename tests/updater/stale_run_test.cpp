// SPDX-License-Identifier: MIT
// A run held up while a newer run finishes: the newer run's result stays.
// The newer run is run whole between two calls of the older one, before
// every single call of it in turn. Only a newer run that lands between the
// older one's last look at an output and its rename, the very next call,
// cannot be seen: each file is then still whole, the older run's or the newer's.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "kit/memory_fs.h"
#include "kit/recording_view.h"
#include "updater/board_fixture.h"
#include "updater/updater_main.h"

namespace cord::test {
namespace {

// The three outputs, name by name.
std::map<std::string, std::string> Outputs(const Board& board) {
  std::map<std::string, std::string> files;
  for (const char* name : {"PB/FGROUPS.PB", "PB/TXT/CORDVANE.ANS", "PB/TXT/CORDVANE.ASC"})
    files[name] = board.Read(name);
  return files;
}

// The outputs of `board` that are not as in `files`.
std::string NotAs(const Board& board, const std::map<std::string, std::string>& files) {
  std::string names;
  for (const auto& [name, bytes] : Outputs(board))
    if (files.at(name) != bytes) names += name + " ";
  return names;
}

// The disc in D: taken out, which changes all three outputs.
void TakeOutDisc(Board& board) { board.tree().Remove(board.MapDrive('D') + "/GAMES.ID"); }

// How the runs make their new files. (A screen rewritten in place is
// checked under the lock the rewrite takes, which a newer run waits for.)
enum class NewFiles { kUnnamed, kNamed };

// The board whose outputs change, its new files made as `how` says.
void ChangingBoard(Board& board, NewFiles how) {
  OutputsThatChange(board, 1);
  board.fs().UnnamedFiles(how == NewFiles::kUnnamed);
}

// What one whole run writes with D: empty: the newer run's result.
std::map<std::string, std::string> NewerResult(NewFiles how) {
  Board board(Board::Where::kMemory);
  ChangingBoard(board, how);
  TakeOutDisc(board);
  EXPECT_EQ(board.Run().output, "");
  return Outputs(board);
}

class StaleRunTest : public ::testing::TestWithParam<NewFiles> {};

TEST_P(StaleRunTest, AnOlderRunNeverPublishesOverANewerOne) {
  const NewFiles how = GetParam();
  const std::map<std::string, std::string> newer = NewerResult(how);
  int calls = 0;
  std::map<std::string, std::string> older;
  {
    Board clean(Board::Where::kMemory);
    ChangingBoard(clean, how);
    const int from = clean.fs().AllCalls();
    ASSERT_EQ(clean.Run().output, "");
    ASSERT_EQ(NotAs(clean, newer), "PB/FGROUPS.PB PB/TXT/CORDVANE.ANS PB/TXT/CORDVANE.ASC ");
    calls = clean.fs().AllCalls() - from;
    older = Outputs(clean);
  }
  for (int k = 1; k <= calls; ++k) {
    Board board(Board::Where::kMemory);
    ChangingBoard(board, how);
    ProcessResult newer_run;
    // Whether call k of the older run is a rename: the renames counted just
    // before it and just before the call after it.
    int renames_before = -1, renames_after = -1;
    bool held = false, ended = false;
    board.fs().BeforeCall(k, [&] {
      if (ended) return;
      held = true;
      TakeOutDisc(board);
      newer_run = board.Run();
      board.fs().BeforeCall(1, [&] { renames_before = board.fs().Calls(FsCall::kRename); });
      board.fs().BeforeCall(2, [&] { renames_after = board.fs().Calls(FsCall::kRename); });
    });
    const ProcessResult older_run = board.Run();
    ended = true;
    if (!held) {
      // The last calls counted are the older run's own end: the newer run after it.
      TakeOutDisc(board);
      newer_run = board.Run();
    }
    EXPECT_EQ(newer_run.output, "") << k;
    // Quietly: the older run ends as a run with nothing to do does.
    EXPECT_EQ(older_run.output, "") << "held before call " << k << " of " << calls;
    EXPECT_EQ(older_run.exit_status, 0) << k;
    if (renames_before >= 0 && renames_after == renames_before + 1) {
      for (const auto& [name, bytes] : Outputs(board))
        EXPECT_TRUE(bytes == older.at(name) || bytes == newer.at(name)) << name << " " << k;
    } else {
      EXPECT_EQ(NotAs(board, newer), "") << "held before call " << k << " of " << calls;
    }
    EXPECT_EQ(board.fs().OpenFiles(), 0) << k;
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, StaleRunTest,
                         ::testing::Values(NewFiles::kUnnamed, NewFiles::kNamed),
                         [](const ::testing::TestParamInfo<NewFiles>& info) {
                           return std::string(info.param == NewFiles::kUnnamed ? "Unnamed"
                                                                               : "Named");
                         });

// A checking run during which another run publishes says so in a line.
TEST(StaleCheckTest, ACheckDuringANewerRunTellsIt) {
  int calls = 0;
  {
    Board clean(Board::Where::kMemory);
    OutputsThatChange(clean, 1);
    clean.fs().SetCurrentDirectory(clean.c());
    const int from = clean.fs().AllCalls();
    Console console;
    RunUpdater(clean.fs(), console, nullptr, {.check = true});
    calls = clean.fs().AllCalls() - from;
  }
  // The newer run put before each call of the check in turn, from the last:
  // the check's lints ask the host after its run, so the first that tells
  // is some way before its end.
  std::string told;
  for (int k = calls; k > 0 && told.empty(); --k) {
    Board board(Board::Where::kMemory);
    OutputsThatChange(board, 1);
    board.fs().BeforeCall(k, [&] {
      TakeOutDisc(board);
      board.Run();
    });
    board.fs().SetCurrentDirectory(board.c());
    Console console;
    RecordingView view;
    console.SetView(&view);
    EXPECT_EQ(RunUpdater(board.fs(), console, nullptr, {.check = true}), 0);
    if (view.text.find("was replaced by another run meanwhile") != std::string::npos) {
      told = view.text;
    }
  }
  EXPECT_FALSE(told.empty()) << "no newer run planted during the check was told";
}

}  // namespace
}  // namespace cord::test
