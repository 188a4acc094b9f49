// SPDX-License-Identifier: MIT
// cordvane on a real terminal (tmux): the clear it sends is the terminal's
// own, and the closing prompt, which holds the terminal raw, gives the
// terminal's settings back however it ends: a key, SIGTERM, SIGHUP or SIGINT.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "board_fixture.h"
#include "kit/files.h"
#include "tmux_support.h"

namespace cord::test {
namespace {

// Waits until `path` holds a line; its text, empty on timeout.
std::string WaitForLine(const std::string& path) {
  for (int i = 0; i < 250; ++i) {
    if (FileExists(path)) {
      std::string text = ReadFile(path);
      if (!text.empty() && text.back() == '\n') return text;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return "";
}

// A board whose run stops with "File not found" (no ASCII template), so the
// closing prompt waits for a key.
void FailingBoard(Board& board) {
  board.StandardSettings();
  board.Drives("");
  board.Catalogue({});
  board.GroupFile(Board::Groups(2));
  board.Templates("ansi\r\n", "ascii\r\n");
  unlink(board.c("CV/CORDVANE.ASC").c_str());
}

// Runs cordvane in tmux under `term` once the output is recorded; the shell
// notes the terminal's settings before and after it, its process id and exit
// status in the board's C: root.
std::unique_ptr<TmuxSession> StartRecorded(const Board& board, const std::string& term) {
  const std::string dir = board.c();
  auto session = std::make_unique<TmuxSession>(
      "cd '" + dir +
          "' && while [ ! -e go ]; do sleep 0.02; done; stty -g > before; "
          "sh -c 'echo $$ > cordvane.pid; exec " +
          std::string(CORDVANE_BIN) + "'; echo $? > status; stty -g > after",
      term);
  EXPECT_TRUE(session->started());
  session->RecordOutput();
  WriteFile(dir + "/go", "");
  return session;
}

class CordvaneTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(CordvaneTmuxTest, ClosingPromptGivesTheTerminalBackHoweverItEnds) {
  struct Case {
    const char* name;
    int signal;  // 0: a key is pressed
  };
  const Case cases[] = {{"key", 0}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};
  for (const Case& c : cases) {
    Board board;
    FailingBoard(board);
    auto session = StartRecorded(board, "tmux-256color");
    ASSERT_TRUE(session->WaitFor("Hit any key to return to system")) << c.name << ":\n"
                                                                     << session->Capture();
    // Raw now: the prompt has switched the terminal before it reads the key.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    if (c.signal == 0) {
      session->SendText("x");
    } else {
      int pid = std::atoi(WaitForLine(board.c("cordvane.pid")).c_str());
      ASSERT_GT(pid, 0) << c.name;
      ASSERT_EQ(kill(pid, c.signal), 0) << c.name;
    }
    ASSERT_TRUE(session->WaitForExit()) << c.name;
    EXPECT_EQ(WaitForLine(board.c("status")), "0\n") << c.name;
    const std::string before = WaitForLine(board.c("before"));
    ASSERT_FALSE(before.empty()) << c.name;
    EXPECT_EQ(WaitForLine(board.c("after")), before) << c.name;
    EXPECT_NE(session->CaptureWithHistory().find("File not found in line 0 of module CORDVANE"),
              std::string::npos)
        << c.name;
  }
}

TEST_F(CordvaneTmuxTest, ClearsWithTheTerminalsOwnSequenceOrNotAtAll) {
  struct Case {
    const char* term;
    const char* clear;  // what the entry gives ("" none)
  };
  const Case cases[] = {{"tmux-256color", "\x1b[H\x1b[J"}, {"vt100", "\x1b[H\x1b[J"}, {"dumb", ""}};
  for (const Case& c : cases) {
    Board board;
    board.StandardSettings();
    auto session = StartRecorded(board, c.term);
    ASSERT_TRUE(session->WaitForExit()) << c.term;
    ASSERT_TRUE(session->WaitForOutput("ERROR: DRIVES.CFG not found")) << c.term;
    const std::string output = session->RecordedOutput();
    if (*c.clear != '\0') {
      EXPECT_EQ(output.rfind(std::string(c.clear) + "ERROR: DRIVES.CFG not found", 0), 0u)
          << c.term << ": " << testing::PrintToString(output);
    } else {
      EXPECT_EQ(output.find('\x1b'), std::string::npos)
          << c.term << ": " << testing::PrintToString(output);
    }
  }
}

}  // namespace
}  // namespace cord::test
