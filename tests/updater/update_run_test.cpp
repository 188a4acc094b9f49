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

TEST(UpdateRunTest, WholeRunWithTheDiscPresentOrAbsent) { WholeRunWithTheDiscPresentOrAbsent(kMemory); }
TEST(UpdateRunTest, NoDriveEnabledCopiesTemplatesAndKeepsGroups) {
  NoDriveEnabledCopiesTemplatesAndKeepsGroups(kMemory);
}
TEST(UpdateRunTest, MissingInputsGiveTheirLineAndWriteNothing) { MissingInputsGiveTheirLineAndWriteNothing(kMemory); }
TEST(UpdateRunTest, ProbeRefusalWritesTheNumberLineAndEndsTheRun) {
  ProbeRefusalWritesTheNumberLineAndEndsTheRun(kMemory);
}
TEST(UpdateRunTest, MissingDriveLetterIsNotAbsence) { MissingDriveLetterIsNotAbsence(kMemory); }
TEST(UpdateRunTest, FatalStopLeavesEveryFileAsItWas) { FatalStopLeavesEveryFileAsItWas(kMemory); }
TEST(UpdateRunTest, GroupFileThatCannotBeWrittenLeavesTheScreensAsTheyWere) {
  GroupFileThatCannotBeWrittenLeavesTheScreensAsTheyWere(kMemory);
}
TEST(UpdateRunTest, MissingTemplateOrOutputDirectoryIsFatal) { MissingTemplateOrOutputDirectoryIsFatal(kMemory); }
TEST(UpdateRunTest, DirectoryWhereAnInputFileIsWantedIsAnAccessError) {
  DirectoryWhereAnInputFileIsWantedIsAnAccessError(kMemory);
}
TEST(UpdateRunTest, TemplateMergeCases) { TemplateMergeCases(kMemory); }
TEST(UpdateRunTest, TemplatesCutShortStopTheRunAndSayWhere) { TemplatesCutShortStopTheRunAndSayWhere(kMemory); }
TEST(UpdateRunTest, PlaceholderCutOffAfterItsLetterIsInputPastEnd) {
  PlaceholderCutOffAfterItsLetterIsInputPastEnd(kMemory);
}
TEST(UpdateRunTest, SeveralDrivesKeepEveryFoundDiscOnline) { SeveralDrivesKeepEveryFoundDiscOnline(kMemory); }
TEST(UpdateRunTest, FirstEntryWinsAndSharedGroupsFollowCatalogueOrder) {
  FirstEntryWinsAndSharedGroupsFollowCatalogueOrder(kMemory);
}
TEST(UpdateRunTest, ScreensMustNotOverwriteTheirTemplates) { ScreensMustNotOverwriteTheirTemplates(kMemory); }
TEST(UpdateRunTest, GroupFileLengths) { GroupFileLengths(kMemory); }
TEST(UpdateRunTest, KeepsPermissionBitsAndSymbolicLinksOfTheOutputs) {
  KeepsPermissionBitsAndSymbolicLinksOfTheOutputs(kMemory);
}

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
    const auto opens = std::count_if(board.fs().Log().begin(), board.fs().Log().end(),
                                     [&](const std::string& line) { return line.starts_with(open); });
    EXPECT_EQ(opens, 1) << input;
  }
  EXPECT_EQ(board.fs().OpenDescriptors(), 0);
}

}  // namespace
}  // namespace cord::test::run_cases
