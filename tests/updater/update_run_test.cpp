// SPDX-License-Identifier: MIT
// The update run in this process on small boards in a MemoryFs: each case of
// update_run_cases.h, with the program's own start, run and end.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace cord::test::run_cases
