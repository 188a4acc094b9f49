// SPDX-License-Identifier: MIT
// The terminal view on a real terminal emulator: this test binary runs itself
// inside tmux as a small program on the view (below) and reads the pane back.
#include "platform/terminal_view.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/console.h"
#include "base/program_end.h"

namespace cord {
namespace {

// Set in the environment of the copy of this binary that runs in tmux.
constexpr const char* kDemoVariable = "CORD_TERMINAL_VIEW_DEMO";

std::string Describe(const KeyPress& key) {
  const char* kind = key.kind == KeyPress::Kind::kCharacter  ? "C"
                     : key.kind == KeyPress::Kind::kExtended ? "X"
                                                             : "B";
  return kind + std::to_string(key.code);
}

// The program the tests drive: a screen in several colours, then every key
// written as "[<count>:<C|X|B><code>]". Some keys also act: q ends, i switches
// the cursor between underline and half block, h hides it, b beeps, p polls
// until a key comes and writes how many polls it took, w waits and then
// discards the keys typed meanwhile.
int RunDemo() {
  Console console;
  TerminalView view;
  console.SetView(&view);
  console.ClearScreen();
  console.SetColour(15, 0);
  console.WriteText("Bright white", Ending::kLineEnd);
  console.SetColour(7, 0);
  console.WriteText("Grey \x01\x02\x03 \xc9\xcd\xbb \xe0\xe1 \xb0\xb1\xb2\xdb \x7f\x10",
                    Ending::kLineEnd);
  console.SetColour(20, 1);
  console.WriteText("Blink red on blue", Ending::kLineEnd);
  console.SetColour(14, 6);
  console.WriteText("Yellow on brown", Ending::kNone);
  console.SetColour(0, 7);
  console.WriteText("Black on grey", Ending::kNone);
  console.SetColour(0, 0);
  console.WriteText("hidden", Ending::kNone);
  console.SetColour(8, 0);
  console.WriteText("dark grey", Ending::kLineEnd);
  console.SetColour(7, 0);
  console.WriteText("Keys:", Ending::kLineEnd);
  console.SetCursorShape(CursorShape::kUnderline);
  console.Refresh();
  int count = 0;
  try {
    for (;;) {
      KeyPress key = view.Next();
      if (key == KeyPress::Char('q')) break;
      if (key == KeyPress::Char('i')) {
        console.SetCursorShape(console.cursor_shape() == CursorShape::kHalfBlock
                                   ? CursorShape::kUnderline
                                   : CursorShape::kHalfBlock);
      } else if (key == KeyPress::Char('h')) {
        console.SetCursorShape(CursorShape::kHidden);
      } else if (key == KeyPress::Char('b')) {
        console.Beep();
      } else if (key == KeyPress::Char('w')) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        view.Discard();
        console.WriteText("discarded ", Ending::kNone);
      } else if (key == KeyPress::Char('p')) {
        long polls = 0;
        std::optional<KeyPress> polled;
        while (!(polled = view.Poll())) ++polls;
        console.WriteText("polls=" + std::to_string(polls) + " ", Ending::kNone);
        key = *polled;
      }
      console.WriteText("[" + std::to_string(++count) + ":" + Describe(key) + "]", Ending::kNone);
      console.Refresh();
    }
  } catch (const Terminated&) {
    console.WriteText("Terminated", Ending::kLineEnd);
  }
  console.WriteText("Bye", Ending::kLineEnd);
  view.Close(console);
  std::printf("closed\n");
  return 0;
}

// The copy of this binary started with the variable set runs the program
// instead of the tests.
[[maybe_unused]] const bool kRanDemo = [] {
  if (std::getenv(kDemoVariable) != nullptr) std::exit(RunDemo());
  return false;
}();

}  // namespace
}  // namespace cord

#ifdef CORD_TMUX_SUPPORT

#include "tmux_support.h"

namespace cord {
namespace {

using test::PaneScreen;
using test::TmuxSession;

std::string SelfPath() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// CPU time (user and system) a process has used, in clock ticks.
long CpuTicks(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long utime = 0;
  long stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

// The demo program in a fresh tmux session, started and showing its screen.
class TerminalViewTest : public ::testing::Test {
 protected:
  void Start(const std::string& term = "tmux-256color") {
    if (!test::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    session_ = std::make_unique<TmuxSession>(
        "exec env -u LC_ALL LANG=C.UTF-8 " + std::string(kDemoVariable) + "=1 '" + SelfPath() + "'",
        term);
    ASSERT_TRUE(session_->started());
    ASSERT_TRUE(session_->WaitFor("Keys:")) << session_->Capture();
  }
  // Sends a key and waits for the demo to show `expected`.
  ::testing::AssertionResult KeyShows(const std::vector<std::string>& key,
                                      const std::string& expected) {
    session_->SendKeys(key);
    if (session_->WaitFor(expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no " << expected << " after " << key.back() << "\n"
                                         << session_->Capture();
  }
  TmuxSession& session() { return *session_; }
  // Waits until the last cursor shape sent (ESC [ n SP q) is `shape`.
  bool ShapeBecomes(int shape) {
    for (int i = 0; i < 100; ++i) {
      std::string out = session_->RecordedOutput();
      size_t q = out.rfind(" q");
      if (q != std::string::npos && q >= 3 && out.compare(q - 3, 2, "\033[") == 0 &&
          out[q - 1] - '0' == shape) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  std::unique_ptr<TmuxSession> session_;
};

// Terminal colour numbers of the PC colours, which the two number differently.
constexpr int kTermRed = 1;
constexpr int kTermBlue = 4;
constexpr int kTermBrown = 3;
constexpr int kTermGrey = 7;

TEST_F(TerminalViewTest, DrawsGlyphsInPcColoursWithSixteenColours) {
  Start("tmux-256color");
  PaneScreen screen = session().CaptureScreen();
  EXPECT_EQ(screen.Text(1, 1, 12), "Bright white");
  EXPECT_EQ(screen.cell(1, 1).fg, 15);
  EXPECT_EQ(screen.cell(1, 1).bg, 0) << "black must be explicit, not the terminal's default";
  EXPECT_EQ(screen.Text(2, 1, 23), "Grey ☺☻♥ ╔═╗ αß ░▒▓█ ⌂►");
  EXPECT_EQ(screen.cell(2, 6).fg, kTermGrey);
  EXPECT_EQ(screen.cell(2, 6).bg, 0);
  EXPECT_EQ(screen.cell(3, 1).fg, kTermRed);
  EXPECT_EQ(screen.cell(3, 1).bg, kTermBlue);
  EXPECT_TRUE(screen.cell(3, 1).blink);
  EXPECT_FALSE(screen.cell(3, 1).bold);
  EXPECT_EQ(screen.cell(4, 1).fg, 8 + kTermBrown) << "yellow is bright brown";
  EXPECT_EQ(screen.cell(4, 1).bg, kTermBrown);
  EXPECT_EQ(screen.cell(4, 16).fg, 0);
  EXPECT_EQ(screen.cell(4, 16).bg, kTermGrey);
  EXPECT_EQ(screen.cell(4, 35).fg, 8);
  // The blank rest of the screen is grey on black too.
  EXPECT_EQ(screen.cell(20, 40).fg, kTermGrey);
  EXPECT_EQ(screen.cell(20, 40).bg, 0);
  EXPECT_EQ(screen.cell(25, 80).bg, 0);
}

TEST_F(TerminalViewTest, DrawsBrightColoursAsBoldWithEightColours) {
  Start("screen");
  PaneScreen screen = session().CaptureScreen();
  EXPECT_EQ(screen.cell(1, 1).fg, kTermGrey);
  EXPECT_TRUE(screen.cell(1, 1).bold);
  EXPECT_EQ(screen.cell(1, 1).bg, 0);
  EXPECT_FALSE(screen.cell(2, 1).bold);
  EXPECT_EQ(screen.cell(4, 1).fg, kTermBrown);
  EXPECT_TRUE(screen.cell(4, 1).bold);
  EXPECT_EQ(screen.Text(4, 29, 6), "      ") << "black on black shows nothing";
  EXPECT_EQ(screen.cell(4, 29).bg, 0);
  EXPECT_EQ(screen.Text(2, 1, 23), "Grey ☺☻♥ ╔═╗ αß ░▒▓█ ⌂►");
}

struct KeyCase {
  std::vector<std::string> keys;  // tmux key names, or {"-l", text} for text
  std::string expected;           // the demo's description; empty: no key
};

// Keys as tmux sends them for its terminal type; the terminal descriptions
// differ in which modified keys they name, so both ways of reading are used.
class TerminalKeysTest : public TerminalViewTest,
                         public ::testing::WithParamInterface<const char*> {};

TEST_P(TerminalKeysTest, ReadsPcKeys) {
  Start(GetParam());
  const std::vector<KeyCase> cases = {
      {{"Up"}, "X72"},      {{"Down"}, "X80"},    {{"Left"}, "X75"},     {{"Right"}, "X77"},
      {{"Home"}, "X71"},    {{"End"}, "X79"},     {{"PPage"}, "X73"},    {{"NPage"}, "X81"},
      {{"IC"}, "X82"},      {{"DC"}, "X83"},      {{"C-Left"}, "X115"},  {{"C-Right"}, "X116"},
      {{"C-Home"}, "X119"}, {{"C-End"}, "X117"},  {{"C-PPage"}, "X132"}, {{"C-NPage"}, "X118"},
      {{"S-Left"}, "X75"},  {{"C-Up"}, ""},       {{"M-Up"}, ""},        {{"C-DC"}, ""},
      {{"F1"}, "X59"},      {{"F5"}, "X63"},      {{"F10"}, "X68"},      {{"F11"}, "X133"},
      {{"F12"}, "X134"},    {{"S-F1"}, "X84"},    {{"S-F10"}, "X93"},    {{"C-F2"}, "X95"},
      {{"M-F3"}, "X106"},   {{"S-F11"}, "X135"},  {{"C-F12"}, "X138"},   {{"M-F12"}, "X140"},
      {{"C-S-F1"}, ""},     {{"M-a"}, "X30"},     {{"M-q"}, "X16"},      {{"M-1"}, "X120"},
      {{"M-0"}, "X129"},    {{"M--"}, "X130"},    {{"M-="}, "X131"},     {{"M-Enter"}, ""},
      {{"M-BSpace"}, ""},   {{"BTab"}, "X15"},    {{"BSpace"}, "C8"},    {{"Enter"}, "C13"},
      {{"Tab"}, "C9"},      {{"C-c"}, "C3"},      {{"C-a"}, "C1"},       {{"C-@"}, "X3"},
      {{"C-s"}, "C19"},     {{"C-q"}, "C17"},     {{"C-z"}, "C26"},      {{"C-\\"}, "C28"},
      {{"C-]"}, "C29"},     {{"C-j"}, "C10"},     {{"Escape"}, "C27"},   {{"-l", "é"}, "C130"},
      {{"-l", "€"}, ""},    {{"-l", "☺x"}, "C1"}, {{}, "C120"},
  };
  int count = 0;
  for (const KeyCase& c : cases) {
    if (!c.keys.empty()) session().SendKeys(c.keys);
    if (c.expected.empty()) continue;
    std::string shown = "[" + std::to_string(++count) + ":" + c.expected + "]";
    ASSERT_TRUE(session().WaitFor(shown))
        << "expected " << shown << "after " << (c.keys.empty() ? "" : c.keys.back()) << "\n"
        << session().Capture();
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalKeysTest, ::testing::Values("tmux-256color", "screen"));

TEST_F(TerminalViewTest, CursorFollowsTheModel) {
  Start();
  session().RecordOutput();
  test::PaneCursor cursor = session().Cursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.row, 6);
  EXPECT_EQ(cursor.column, 1);
  ASSERT_TRUE(KeyShows({"i"}, "[1:C105]"));
  EXPECT_TRUE(ShapeBecomes(2)) << "insert mode shows a steady block";
  cursor = session().Cursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.column, 9);
  ASSERT_TRUE(KeyShows({"i"}, "[2:C105]"));
  EXPECT_TRUE(ShapeBecomes(4)) << "overtype mode shows a steady underline";
  ASSERT_TRUE(KeyShows({"h"}, "[3:C104]"));
  EXPECT_FALSE(session().Cursor().visible);
}

TEST_F(TerminalViewTest, CursorStopsAtColumnEighty) {
  Start();
  // Ten descriptions of 8 characters fill row 6 to column 80: the row-full
  // state, whose cursor is shown on column 80.
  for (int i = 1; i <= 9; ++i)
    ASSERT_TRUE(KeyShows({"C-Left"}, "[" + std::to_string(i) + ":X115]"));
  ASSERT_TRUE(KeyShows({"Up"}, "[10:X72]\n"));
  test::PaneCursor cursor = session().Cursor();
  EXPECT_EQ(cursor.row, 6);
  EXPECT_EQ(cursor.column, 80);
  ASSERT_TRUE(KeyShows({"Up"}, "[10:X72]\n[11:X72]\n"));
  cursor = session().Cursor();
  EXPECT_EQ(cursor.row, 7);
  EXPECT_EQ(cursor.column, 9);
}

TEST_F(TerminalViewTest, BeepsForBellAndUntypableCharacters) {
  Start();
  session().RecordOutput();
  ASSERT_TRUE(KeyShows({"b"}, "[1:C98]"));
  EXPECT_TRUE(session().WaitForOutput("\a"));
  std::string before = session().RecordedOutput();
  size_t bells = std::count(before.begin(), before.end(), '\a');
  session().SendKeys({"-l", "€"});
  ASSERT_TRUE(KeyShows({"-l", "x"}, "[2:C120]"));
  std::string after = session().RecordedOutput();
  EXPECT_EQ(static_cast<size_t>(std::count(after.begin(), after.end(), '\a')), bells + 1);
}

TEST_F(TerminalViewTest, CloseLeavesTheScreenReadable) {
  Start();
  ASSERT_TRUE(KeyShows({"Up"}, "[1:X72]"));
  session().SendKeys({"q"});
  EXPECT_EQ(session().WaitForExit(), 0);
  // The normal screen, in plain text: every row down to the last one written.
  std::string text = session().CaptureWithHistory();
  EXPECT_EQ(text.substr(0, text.find("closed\n") + 7),
            "Bright white\n"
            "Grey ☺☻♥ ╔═╗ αß ░▒▓█ ⌂►\n"
            "Blink red on blue\n"
            "Yellow on brownBlack on greyhiddendark grey\n"
            "Keys:\n"
            "[1:X72]Bye\n"
            "closed\n");
}

class TerminalSignalTest : public TerminalViewTest, public ::testing::WithParamInterface<int> {};

TEST_P(TerminalSignalTest, SignalEndsTheKeyWait) {
  Start();
  int pid = session().Pid();
  ASSERT_GT(pid, 0);
  kill(pid, GetParam());
  EXPECT_EQ(session().WaitForExit(), 0);
  EXPECT_NE(session().CaptureWithHistory().find("Keys:\nTerminated\nBye\nclosed\n"),
            std::string::npos)
      << session().CaptureWithHistory();
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalSignalTest, ::testing::Values(SIGTERM, SIGHUP));

TEST_F(TerminalViewTest, RedrawsAfterResize) {
  Start();
  session().Resize(30, 4);
  ASSERT_TRUE(session().WaitFor("Yellow on brownBlack on greyhi\n")) << session().Capture();
  session().Resize(80, 25);
  ASSERT_TRUE(session().WaitFor("Yellow on brownBlack on greyhiddendark grey\nKeys:"))
      << session().Capture();
  ASSERT_TRUE(KeyShows({"Down"}, "[1:X80]"));
}

TEST_F(TerminalViewTest, PollingIdles) {
  Start();
  session().SendKeys({"p"});
  int pid = session().Pid();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  long before = CpuTicks(pid);
  auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  long used = CpuTicks(pid) - before;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(KeyShows({"x"}, ":C120]"));
  EXPECT_LT(used, 0.05 * seconds * sysconf(_SC_CLK_TCK)) << "CPU ticks while polling";
  std::string text = session().Capture();
  size_t at = text.find("polls=");
  ASSERT_NE(at, std::string::npos);
  long polls = std::atol(text.c_str() + at + 6);
  EXPECT_GT(polls, 20);
  EXPECT_LT(polls, 1000) << "each poll waits some milliseconds";
}

TEST_F(TerminalViewTest, DiscardDropsTypeAhead) {
  Start();
  session().SendKeys({"w"});
  session().SendKeys({"-l", "abc"});
  ASSERT_TRUE(session().WaitFor("[1:C119]")) << session().Capture();
  ASSERT_TRUE(KeyShows({"z"}, "discarded [1:C119][2:C122]"));
}

}  // namespace
}  // namespace cord

#else

TEST(TerminalViewTest, NeedsTmuxSupport) {
  GTEST_SKIP() << "tests/tmux_support.cpp is not part of this build (CORD_TMUX_SUPPORT unset)";
}

#endif
