#include "platform/stream_view.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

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
    while ((n = read(fds_[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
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

}  // namespace
}  // namespace cord
