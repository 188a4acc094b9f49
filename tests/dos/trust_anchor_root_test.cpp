// SPDX-License-Identifier: MIT
// The trust anchors on a real disk, with real owners (root only): a board
// account owning the start directory, the map or the settings makes both
// programs and the check stop with one line, before anything is written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "kit/process.h"
#include "updater/board_fixture.h"

namespace cord::test {
namespace {

constexpr uid_t kBoardAccount = 65534;  // nobody, as the board's account

TEST(TrustAnchorRootTest, AnotherUsersAnchorStopsEveryProgram) {
  if (!RunningAsRoot()) GTEST_SKIP() << "giving files to another user needs root";
  struct Program {
    const char* name;
    const char* binary;
    std::vector<std::string> args;
    int status;
  };
  const Program programs[] = {
      {"cordvane", CORDVANE_BIN, {}, 0},
      {"cordvane --check", CORDVANE_BIN, {"--check"}, 1},
      {"cordcfg", CORDCFG_BIN, {}, 0},
  };
  for (const char* anchor : {"", "CORDVANE.CFG", "DRIVES.CFG", "dosdevices", "dosdevices/d:"}) {
    for (const Program& program : programs) {
      SCOPED_TRACE(std::string(program.name) + " with " + anchor + " the account's");
      Board board;
      OutputsThatChange(board, 1);
      board.MapDrive('D');
      const std::vector<std::string> before = board.List("PB/TXT");
      const std::string path = board.c(anchor);
      const std::string named = *anchor ? path : path.substr(0, path.size() - 1);
      ASSERT_EQ(lchown(named.c_str(), kBoardAccount, kBoardAccount), 0) << named;
      const ProcessResult result = RunProgram(program.binary, board.c(), "q", program.args);
      EXPECT_EQ(result.exit_status, program.status);
      EXPECT_TRUE(result.output.starts_with("ERROR: " + named + " belongs to ")) << result.output;
      EXPECT_NE(result.output.find("run the program as"), std::string::npos) << result.output;
      EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << "one line";
      EXPECT_EQ(board.List("PB/TXT"), before);
    }
  }
}

}  // namespace
}  // namespace cord::test
