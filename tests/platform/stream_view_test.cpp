// SPDX-License-Identifier: MIT
#include "platform/stream_view.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "base/console.h"

namespace cord {
namespace {

// A pipe whose read end collects what a view wrote so far.
class StreamViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  // Everything written to the pipe since the last call.
  std::string Written() {
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds_[0], buffer, sizeof buffer)) > 0)
      out.append(buffer, static_cast<size_t>(n));
    return out;
  }
  int write_fd() const { return fds_[1]; }

 private:
  int fds_[2] = {-1, -1};
};

TEST_F(StreamViewTest, WritesGlyphsAndLineEndsAtRefresh) {
  StreamView view(write_fd());
  Console console;
  console.SetView(&view);
  view.Shown('A');
  view.Shown(0);
  view.Shown(1);
  view.Shown(130);
  view.LineEnded();
  view.Cleared();
  view.Beeped();
  EXPECT_EQ(Written(), "") << "output is buffered until a refresh";
  view.Refresh(console);
  EXPECT_EQ(Written(), "A ☺é\n");
}

TEST_F(StreamViewTest, ClearSendsEraseOnlyWhenAskedTo) {
  Console console;
  {
    StreamView plain(write_fd());
    plain.Cleared();
    plain.Refresh(console);
    EXPECT_EQ(Written(), "");
  }
  StreamView terminal(write_fd(), "\033[H\033[2J");
  terminal.Cleared();
  terminal.Refresh(console);
  EXPECT_EQ(Written(), "\033[H\033[2J");
}

TEST_F(StreamViewTest, DestructionFlushes) {
  {
    StreamView view(write_fd());
    view.Shown('x');
  }
  EXPECT_EQ(Written(), "x");
}

TEST_F(StreamViewTest, LongOutputGoesOutWithoutWaitingForRefresh) {
  StreamView view(write_fd());
  for (int i = 0; i < 20000; ++i) view.Shown('.');
  std::string early = Written();
  EXPECT_GT(early.size(), 0u);
  EXPECT_LT(early.size(), 20000u);
  view.Flush();
  EXPECT_EQ(early.size() + Written().size(), 20000u);
}

// What the console's writing rules produce on a stream: items, wraps and
// acting codes become characters and newlines.
TEST_F(StreamViewTest, MirrorsConsoleWriting) {
  StreamView view(write_fd(), "\033[H\033[2J");
  Console console;
  console.SetView(&view);
  console.ClearScreen();
  console.WriteText("Hello", Ending::kLineEnd);
  console.WriteNumber(52, Ending::kNextZone);
  console.WriteNumber(0, Ending::kLineEnd);
  console.WriteText(std::string(81, 'x'), Ending::kNone);
  console.WriteText("\x10\x7f", Ending::kLineEnd);
  console.Refresh();
  EXPECT_EQ(Written(), "\033[H\033[2JHello\n 52 " + std::string(10, ' ') + " 0 \n" +
                           std::string(80, 'x') + "\nx►⌂\n");
}

// Colours do not reach a stream, so the bright letters among grey ones (the
// editor's enabled drives) stand in brackets; the text stays as it is.
TEST_F(StreamViewTest, BrightCharactersStandInBrackets) {
  StreamView view(write_fd());
  Console console;
  console.SetView(&view);
  console.WriteText("Drives: ", Ending::kNone);
  for (char letter : std::string("ABCDE")) {
    const bool on = letter == 'B' || letter == 'C' || letter == 'E';
    console.SetColour(on ? colour::kBrightWhite : colour::kGrey, colour::kBlack);
    console.WriteText(std::string(1, letter), Ending::kNone);
  }
  console.SetColour(colour::kYellow, colour::kBlue);
  console.WriteText("!", Ending::kLineEnd);
  console.Refresh();
  EXPECT_EQ(Written(), "Drives: A[B][C]D[E][!]\n");
  EXPECT_EQ(console.RowText(1).substr(0, 14),
            "Drives: ABCDE!");  // the screen itself keeps its text
}

// A whole line (the programs' own messages, failure details) stays one line
// on a stream however long it is, while the console wraps it as ever; its
// bytes show as glyphs, so a name with a line end in it cannot start a line.
TEST_F(StreamViewTest, WholeLineIsOneLineOnTheStream) {
  StreamView view(write_fd());
  Console console;
  console.SetView(&view);
  console.WriteText("ab", Ending::kNone);
  const std::string line = std::string(150, 'x') + "\n" + std::string(20, 'y');
  console.WriteWholeLine(line);
  console.WriteText("after", Ending::kLineEnd);
  console.Refresh();
  EXPECT_EQ(Written(), "ab\n" + std::string(150, 'x') + "◙" + std::string(20, 'y') + "\nafter\n");
  EXPECT_EQ(console.RowText(2), std::string(80, 'x'));  // the model still wraps at column 80
  EXPECT_EQ(console.CursorRow(), 6);
}

// In a character set other than UTF-8 the glyphs are that set's characters,
// look-alikes where it has none, never UTF-8 bytes.
TEST_F(StreamViewTest, GlyphsInTheOutputsCharacterSet) {
  const std::pair<const char*, std::string> cases[] = {
      {"UTF-8", "é─ß☺"},
      {"ISO-8859-1", "\xe9-\xdfo"},
      {"ANSI_X3.4-1968", "e-Bo"},
  };
  for (const auto& [charset, expected] : cases) {
    StreamView view(write_fd(), /*clear_sequence=*/{}, charset);
    for (uint8_t code : {0x82, 0xC4, 0xE1, 0x01}) view.Shown(code);
    view.Flush();
    EXPECT_EQ(Written(), expected) << charset;
  }
}

}  // namespace
}  // namespace cord
