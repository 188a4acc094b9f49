// SPDX-License-Identifier: MIT
// Host strings in a run's report cannot forge a line: a link's text with a
// newline in it, in the report of the link the run did not follow, shows
// the newline as ^J on the one line that names the link.
#include <gtest/gtest.h>

#include <string>

#include "kit/memory_fs.h"
#include "updater/board_fixture.h"

namespace cord::test {
namespace {

TEST(ReportEscapingTest, ALinksTextCannotAddALine) {
  for (const char* text : {"../../CV/\nERROR: forged line", "../../CV/\rERROR: forged line",
                           "../../CV/\x1b[2Jscreen", "/outside/x\nERROR: forged line"}) {
    SCOPED_TRACE(text);
    Board board(Board::Where::kMemory);
    OutputsThatChange(board, 1);
    MemoryFs& fs = board.fs();
    board.Remove("PB/TXT/CORDVANE.ASC");
    fs.AddLink(board.c("PB/TXT/CORDVANE.ASC"), text);
    // The folder is another user's: its link leads only to what that user owns.
    fs.SetOwner(board.c("PB/TXT"), 1001, 1001);
    fs.SetOwner(board.c("PB/TXT/CORDVANE.ASC"), 1001, 1001);
    const std::string output = board.Run().output;
    EXPECT_EQ(output.find("\nERROR: forged"), std::string::npos) << output;
    EXPECT_EQ(output.find('\r'), std::string::npos) << output;
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
    if (std::string(text).starts_with("../")) {
      EXPECT_NE(output.find("is a link to"), std::string::npos) << output;
      EXPECT_TRUE(output.find("^JERROR: forged") != std::string::npos ||
                  output.find("^MERROR: forged") != std::string::npos ||
                  output.find("^[[2J") != std::string::npos)
          << output;
    }
  }
}

}  // namespace
}  // namespace cord::test
