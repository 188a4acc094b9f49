// SPDX-License-Identifier: MIT
// The updater as the real program, a process on small boards on disk: the
// cases of update_run_cases.h whose exit status, printed bytes or host file
// semantics (permission bits, links) the in-memory run cannot vouch for.
#include <gtest/gtest.h>

#include "updater/update_run_cases.h"

namespace cord::test::run_cases {
namespace {

constexpr Board::Where kDisk = Board::Where::kDisk;

TEST(UpdaterProcessTest, WholeRunWithTheDiscPresentOrAbsent) { WholeRunWithTheDiscPresentOrAbsent(kDisk); }
TEST(UpdaterProcessTest, MissingInputsGiveTheirLineAndWriteNothing) {
  MissingInputsGiveTheirLineAndWriteNothing(kDisk);
}
TEST(UpdaterProcessTest, ProbeRefusalWritesTheNumberLineAndEndsTheRun) {
  ProbeRefusalWritesTheNumberLineAndEndsTheRun(kDisk);
}
TEST(UpdaterProcessTest, FatalStopLeavesEveryFileAsItWas) { FatalStopLeavesEveryFileAsItWas(kDisk); }
TEST(UpdaterProcessTest, ScreensMustNotOverwriteTheirTemplates) { ScreensMustNotOverwriteTheirTemplates(kDisk); }
TEST(UpdaterProcessTest, KeepsPermissionBitsAndSymbolicLinksOfTheOutputs) {
  KeepsPermissionBitsAndSymbolicLinksOfTheOutputs(kDisk);
}

}  // namespace
}  // namespace cord::test::run_cases
