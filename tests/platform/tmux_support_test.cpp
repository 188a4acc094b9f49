// SPDX-License-Identifier: MIT
// The tmux harness itself: sessions, keys, captures and the parsing of
// captured colours, so that failures in later end-to-end tests mean the program.
#ifdef CORD_TMUX_SUPPORT

#include "tmux_support.h"

#include <gtest/gtest.h>

#include <csignal>

namespace cord::test {
namespace {

// Colours become palette numbers: 31 gives foreground 1, 44 gives background 4, 38;5;200 gives
// 200, and -1 stands for the terminal's default. The second argument is the width in columns, so
// the three characters of row 1 are filled up with a blank to four cells.
TEST(PaneScreenTest, ReadsCharactersAndAttributes) {
  // Attributes carry over the line end, as capture-pane writes them.
  PaneScreen screen(
      "a\033[31;44mb\033[1m☺\n\033[0mc\033[38;5;200;48;5;17md\033[39;49;5me\033[7;2mf", 4);
  ASSERT_EQ(screen.rows(), 2);
  EXPECT_EQ(screen.Text(1, 1, 4), "ab☺ ");
  EXPECT_EQ(screen.cell(1, 1).fg, -1);
  EXPECT_EQ(screen.cell(1, 2).fg, 1);
  EXPECT_EQ(screen.cell(1, 2).bg, 4);
  EXPECT_FALSE(screen.cell(1, 2).bold);
  EXPECT_TRUE(screen.cell(1, 3).bold);
  EXPECT_EQ(screen.cell(1, 3).bg, 4);
  // Only the 0 before the c ends the red, blue and bold that came over from row 1.
  EXPECT_EQ(screen.cell(2, 1).fg, -1);
  EXPECT_EQ(screen.cell(2, 2).fg, 200);
  EXPECT_EQ(screen.cell(2, 2).bg, 17);
  EXPECT_EQ(screen.cell(2, 3).fg, -1);
  EXPECT_TRUE(screen.cell(2, 3).blink);
  EXPECT_TRUE(screen.cell(2, 4).reverse);
  EXPECT_TRUE(screen.cell(2, 4).dim);
  // Cells outside the 2 by 4 screen read as a blank, so a test may look there without checking the
  // size first.
  EXPECT_EQ(screen.cell(3, 1).text, " ");
  EXPECT_EQ(screen.cell(1, 9).text, " ");
}

// Bright codes land in the upper half of the 16 colours: 97 gives 15, and 90 and 100 both give 8.
// The 22 ends bold without touching colours, and 49 puts the background back to -1.
TEST(PaneScreenTest, BrightColours) {
  PaneScreen screen("\033[97;100mx\033[22;90;49my", 2);
  EXPECT_EQ(screen.cell(1, 1).fg, 15);
  EXPECT_EQ(screen.cell(1, 1).bg, 8);
  EXPECT_EQ(screen.cell(1, 2).fg, 8);
  EXPECT_EQ(screen.cell(1, 2).bg, -1);
}

class TmuxSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so no session is started without
    // tmux.
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(TmuxSessionTest, TypesIntoACommandAndCapturesThePane) {
  // The final cat keeps the pane alive and answers what is typed. "ready" comes after the size
  // line, so waiting for it means that line is complete.
  TmuxSession session("stty size; printf 'ready\\n'; exec cat");
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.WaitFor("ready")) << session.Capture();
  EXPECT_EQ(session.Capture().substr(0, 6), "25 80\n") << "the pane is 80 x 25 with no status line";
  session.SendText("a b;\"c\"");
  session.SendKeys({"Enter"});
  // The terminal echoes the line, then cat writes it back.
  ASSERT_TRUE(session.WaitFor("a b;\"c\"\na b;\"c\"\n")) << session.Capture();
  PaneCursor cursor = session.Cursor();
  // Rows 1 to 4 hold the size, "ready", the echo and cat's copy, which leaves the cursor at the
  // start of row 5.
  EXPECT_EQ(cursor.row, 5);
  EXPECT_EQ(cursor.column, 1);
  EXPECT_TRUE(cursor.visible);
}

TEST_F(TmuxSessionTest, CapturesColours) {
  TmuxSession session("printf '\\033[31;44mR\\033[0m \\033[1;97mW\\033[0m\\n'; exec sleep 30");
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.WaitFor("R W")) << session.Capture();
  PaneScreen screen = session.CaptureScreen();
  EXPECT_EQ(screen.cell(1, 1).text, "R");
  EXPECT_EQ(screen.cell(1, 1).fg, 1);
  EXPECT_EQ(screen.cell(1, 1).bg, 4);
  EXPECT_EQ(screen.cell(1, 2).fg, -1);
  EXPECT_EQ(screen.cell(1, 2).bg, -1);
  EXPECT_EQ(screen.cell(1, 3).fg, 15);
  EXPECT_TRUE(screen.cell(1, 3).bold);
}

TEST_F(TmuxSessionTest, KeepsThePaneAndExitStatusOfAnEndedCommand) {
  TmuxSession session("printf 'first\\nlast words\\n'; exit 7");
  ASSERT_TRUE(session.started());
  // The text is read only after the exit, so this also shows that a dead pane can still be
  // captured. The 17 bytes are the two lines with their line feeds.
  EXPECT_EQ(session.WaitForExit(), 7);
  EXPECT_EQ(session.CaptureWithHistory().substr(0, 17), "first\nlast words\n");
}

TEST_F(TmuxSessionTest, ReportsTheSignalThatEndedACommand) {
  TmuxSession session("exec sleep 30");
  ASSERT_TRUE(session.started());
  // The check must come before the kill: a pid of 0 would signal the test's own process group, and
  // -1 every process it may signal.
  ASSERT_GT(session.Pid(), 0);
  kill(session.Pid(), SIGKILL);
  EXPECT_EQ(session.WaitForExit(), 128 + SIGKILL);
}

TEST_F(TmuxSessionTest, RecordsRawOutputAndResizes) {
  // The read holds the command back until recording and resizing are done. The cursor sequence
  // leaves no text in the pane, so only the raw output can show it.
  TmuxSession session("read x; printf '\\033[4 q%s' \"$x\"; stty size; exec sleep 30");
  ASSERT_TRUE(session.started());
  session.RecordOutput();
  session.Resize(40, 10);
  session.SendText("go");
  session.SendKeys({"Enter"});
  EXPECT_TRUE(session.WaitForOutput("\033[4 qgo")) << session.RecordedOutput();
  // Resize takes columns first, while stty prints rows first, so 40 by 10 shows as "10 40".
  EXPECT_TRUE(session.WaitFor("10 40")) << session.Capture();
  EXPECT_GT(session.Pid(), 0);
}

}  // namespace
}  // namespace cord::test

#else

#include <gtest/gtest.h>

TEST(TmuxSupportTest, NotBuilt) {
  GTEST_SKIP() << "tests/tmux_support.cpp is not part of this build (CORD_TMUX_SUPPORT unset)";
}

#endif
