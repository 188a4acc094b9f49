// SPDX-License-Identifier: MIT
// The updater as the real program, a process on small boards on disk: the
// cases of update_run_cases.h whose exit status, printed bytes or host file
// semantics (permission bits, links) the in-memory run cannot vouch for.
#include <gtest/gtest.h>

#include "updater/update_run_cases.h"

namespace cord::test::run_cases {
namespace {

constexpr Board::Where kDisk = Board::Where::kDisk;

TEST_P(RunCaseTest, AsProcess) { GetParam().run(kDisk); }
INSTANTIATE_TEST_SUITE_P(UpdaterProcess, RunCaseTest, ::testing::ValuesIn(RunCasesFor(kDisk)),
                         RunCaseName);

}  // namespace
}  // namespace cord::test::run_cases
