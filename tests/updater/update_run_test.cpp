// SPDX-License-Identifier: MIT
// The update run in this process on small boards in a MemoryFs: each case of
// update_run_cases.h, with the program's own start, run and end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "updater/update_run_cases.h"

namespace cord::test::run_cases {
namespace {

constexpr Board::Where kMemory = Board::Where::kMemory;

TEST_P(RunCaseTest, InMemory) { GetParam().run(kMemory); }
INSTANTIATE_TEST_SUITE_P(UpdateRun, RunCaseTest, ::testing::ValuesIn(RunCasesFor(kMemory)),
                         RunCaseName);

// Each file the run reads is opened once: the settings, the drive table and
// the catalogue are read from the probe's own open, the group file and the
// templates from their one open; and nothing is left open.
TEST(UpdateRunTest, EachInputIsOpenedOnce) {
  Board board(kMemory);
  WholeRunBoard(board, /*disc_present=*/true);
  board.fs().EnableLog(true);
  ProcessResult result = board.Run();
  ASSERT_EQ(result.output, "");
  for (const char* input : {"CORDVANE.CFG", "DRIVES.CFG", "CV/DISCS.DAT", "PB/FGROUPS.PB",
                            "CV/CORDVANE.ANS", "CV/CORDVANE.ASC"}) {
    const std::string open = "open " + HostPath(board, input) + " -> ";
    const auto opens =
        std::count_if(board.fs().Log().begin(), board.fs().Log().end(),
                      [&](const std::string& line) { return line.starts_with(open); });
    EXPECT_EQ(opens, 1) << input;
  }
  EXPECT_EQ(board.fs().OpenFiles(), 0);
}

// An output is replaced only when its bytes change: a run that finds the
// disc where the last one did leaves all three as they are, one that finds
// it gone replaces them. A group file that is not there is still made, and
// one the run may not write is still refused before anything is replaced.
TEST(UpdateRunTest, OutputsAreReplacedOnlyWhenTheyChange) {
  Board board(kMemory);
  WholeRunBoard(board, /*disc_present=*/true);
  const std::string group_file = HostPath(board, "PB/FGROUPS.PB");
  board.fs().EnableLog(true);
  // One run; the outputs it renamed a new file over, of the group file and
  // the two screens, in that order.
  auto renamed = [&] {
    const std::size_t from = board.fs().Log().size();
    EXPECT_EQ(board.Run().output, "");
    std::vector<bool> done;
    for (const char* output : {"PB/FGROUPS.PB", "PB/TXT/CORDVANE.ANS", "PB/TXT/CORDVANE.ASC"}) {
      const std::string end = " " + HostPath(board, output) + " -> 0";
      done.push_back(std::any_of(board.fs().Log().begin() + static_cast<std::ptrdiff_t>(from),
                                 board.fs().Log().end(), [&](const std::string& line) {
                                   return line.starts_with("rename ") && line.ends_with(end);
                                 }));
    }
    return done;
  };
  auto replaced = [&]() -> bool { return renamed()[0]; };
  using Renamed = std::vector<bool>;
  EXPECT_EQ(renamed(), (Renamed{true, true, true})) << "group 2 goes online";
  const std::string online = board.Read("PB/FGROUPS.PB");
  const std::string ansi = board.Read("PB/TXT/CORDVANE.ANS");
  EXPECT_EQ(renamed(), (Renamed{false, false, false})) << "the disc is where it was";
  EXPECT_EQ(board.Read("PB/FGROUPS.PB"), online);
  EXPECT_EQ(board.Read("PB/TXT/CORDVANE.ANS"), ansi);
  board.Write("PB/TXT/CORDVANE.ASC", "old ascii");
  EXPECT_EQ(renamed(), (Renamed{false, false, true})) << "a screen changed by hand is made anew";
  EXPECT_TRUE(board.Read("PB/TXT/CORDVANE.ASC").starts_with("Drive D: GAMES"));

  // The disc is gone: group 2 goes offline, and the screens, which show it,
  // are written without reading the old ones to compare.
  board.tree().Remove(board.MapDrive('D') + "/ABC.TXT");
  const std::size_t from = board.fs().Log().size();
  EXPECT_TRUE(replaced());
  for (const char* screen : {"PB/TXT/CORDVANE.ANS", "PB/TXT/CORDVANE.ASC"}) {
    const std::string open = "open " + HostPath(board, screen) + " ";
    EXPECT_TRUE(std::none_of(board.fs().Log().begin() + static_cast<std::ptrdiff_t>(from),
                             board.fs().Log().end(),
                             [&](const std::string& line) { return line.starts_with(open); }))
        << screen;
  }
  const std::string offline = board.Read("PB/FGROUPS.PB");
  EXPECT_NE(offline, online);

  board.Remove("PB/FGROUPS.PB");
  EXPECT_TRUE(replaced()) << "no group file: an empty one is made";
  EXPECT_EQ(board.Read("PB/FGROUPS.PB"), "");

  board.GroupFile(offline);
  board.tree().SetMode(group_file, 0444);
  board.Write("PB/TXT/CORDVANE.ASC", "old ascii");
  const ProcessResult refused = board.Run();
  EXPECT_TRUE(refused.output.starts_with("\nPath/File access error in line 0 of module CORDVANE"))
      << refused.output;
  EXPECT_EQ(board.Read("PB/FGROUPS.PB"), offline);
  EXPECT_EQ(board.Read("PB/TXT/CORDVANE.ASC"), "old ascii");
}

}  // namespace
}  // namespace cord::test::run_cases
