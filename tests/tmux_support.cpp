// SPDX-License-Identifier: MIT
#include "tmux_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "kit/files.h"

namespace cord::test {
namespace {

// Runs `args` (args[0] looked up on PATH) with no input; its standard output.
// `status` receives the exit status, -1 when it did not exit normally.
std::string RunArgs(const std::vector<std::string>& args, int* status = nullptr) {
  // The child writes into out[1] and the parent reads from out[0]. When no pipe can be had,
  // `status` is left untouched, so callers preset it to -1.
  int out[2];
  if (pipe(out) != 0) return "";
  pid_t pid = fork();
  if (pid == 0) {
    int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(null_fd, STDERR_FILENO);
    close(out[0]);
    // Standard output is already a copy of the write end, so both original descriptors can go
    // before the program starts.
    close(out[1]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached when execvp fails, for example when the program is not on PATH. _exit skips the exit
    // handlers and stdio buffers inherited from the test process, which would otherwise run or be
    // flushed twice.
    _exit(127);
  }
  // The parent must drop its own write end, or read() below would never report end of file and the
  // loop would hang.
  close(out[1]);
  std::string output;
  char buffer[4096];
  ssize_t n;
  // Reading to the end comes before waitpid: a child with more output than the pipe holds would
  // block in write and not exit.
  while ((n = read(out[0], buffer, sizeof buffer)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    output.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  int wstatus = 0;
  int code = -1;
  // The pid check covers a failed fork: waitpid(-1) would wait for an unrelated child. The code
  // then stays -1.
  if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus))
    code = WEXITSTATUS(wstatus);
  if (status != nullptr) *status = code;
  return output;
}

// Applies one "ESC [ ... m" parameter list to `cell`.
void ApplySgr(std::string_view params, PaneCell& cell) {
  // The list is split first and interpreted afterwards, because colour codes take the values that
  // follow them: "1;38;5;196" becomes {1, 38, 5, 196}.
  std::vector<int> values;
  int value = 0;
  bool any = false;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
    } else {
      values.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  // The last parameter has no separator after it. An empty list gives {0} here, so a bare "ESC [
  // m" resets the cell.
  values.push_back(any ? value : 0);
  for (size_t i = 0; i < values.size(); ++i) {
    int v = values[i];
    if (v == 0) {
      cell = PaneCell{};
    } else if (v == 1) {
      cell.bold = true;
    } else if (v == 2) {
      cell.dim = true;
    } else if (v == 5) {
      cell.blink = true;
    } else if (v == 7) {
      cell.reverse = true;
    } else if (v == 22) {
      // 22 ends bold and dim together; neither has an end code of its own here.
      cell.bold = cell.dim = false;
    } else if (v == 25) {
      cell.blink = false;
    } else if (v == 27) {
      cell.reverse = false;
    } else if (v >= 30 && v <= 37) {
      cell.fg = v - 30;
    } else if (v == 39) {
      cell.fg = -1;
    } else if (v >= 40 && v <= 47) {
      cell.bg = v - 40;
    } else if (v == 49) {
      cell.bg = -1;
    } else if (v >= 90 && v <= 97) {
      // Bright colours follow the eight normal ones: 91 becomes 91 - 90 + 8 = 9.
      cell.fg = v - 90 + 8;
    } else if (v >= 100 && v <= 107) {
      cell.bg = v - 100 + 8;
    } else if ((v == 38 || v == 48) && i + 2 < values.size() && values[i + 1] == 5) {
      (v == 38 ? cell.fg : cell.bg) = values[i + 2];
      // Steps over the 5 and the colour number. Otherwise the 5 in "38;5;196" would be taken for
      // blink.
      i += 2;
    } else if ((v == 38 || v == 48) && i + 4 < values.size() && values[i + 1] == 2) {
      i += 4;  // direct colour: not used by the programs under test
    }
  }
}

// `text` as one single-quoted shell word.
std::string ShellQuote(const std::string& text) {
  // Inside single quotes the shell treats nothing but the closing quote specially, so a quote in
  // the text closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

}  // namespace

bool TmuxAvailable() {
  int status = -1;
  RunArgs({"tmux", "-V"}, &status);
  return status == 0;
}

PaneScreen::PaneScreen(std::string_view escaped, int columns) {
  PaneCell pen;  // attributes carry over from line to line
  std::vector<PaneCell> row;
  size_t i = 0;
  // Pads short rows with default blanks up to `columns`; a longer row is kept whole.
  auto end_row = [&] {
    while (static_cast<int>(row.size()) < columns) row.push_back(PaneCell{});
    cells_.push_back(row);
    row.clear();
  };
  while (i < escaped.size()) {
    unsigned char c = static_cast<unsigned char>(escaped[i]);
    if (c == '\n') {
      end_row();
      ++i;
    } else if (c == 0x1B && i + 1 < escaped.size() && escaped[i + 1] == '[') {
      // Finds the final byte of the sequence, which lies in 0x40-0x7E; the parameters before it
      // are below that range.
      size_t j = i + 2;
      while (j < escaped.size() && !(escaped[j] >= 0x40 && escaped[j] <= 0x7E)) ++j;
      if (j < escaped.size() && escaped[j] == 'm') ApplySgr(escaped.substr(i + 2, j - i - 2), pen);
      // Sequences ending in something other than 'm' are skipped. With no final byte, j is the
      // size of the input and this ends the outer loop.
      i = j + 1;
    } else if (c == 0x1B) {
      i += 2;  // other escapes (character set selection)
    } else {
      // The lead byte tells the length of a UTF-8 character, so 0xE2 takes three bytes into one
      // cell. At the end of the input substr cuts the length short.
      size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      PaneCell cell = pen;
      cell.text = std::string(escaped.substr(i, len));
      row.push_back(cell);
      i += len;
    }
  }
  // Keeps a last line without a newline; after a final newline `row` is empty and no extra row
  // appears.
  if (!row.empty()) end_row();
}

const PaneCell& PaneScreen::cell(int row, int column) const {
  // Positions outside the capture yield the member blank_, so the returned reference lasts as long
  // as the PaneScreen does.
  if (row < 1 || row > rows()) return blank_;
  const std::vector<PaneCell>& line = cells_[row - 1];
  if (column < 1 || column > static_cast<int>(line.size())) return blank_;
  return line[column - 1];
}

std::string PaneScreen::Text(int row, int column, int length) const {
  std::string text;
  for (int c = column; c < column + length; ++c) text += cell(row, c).text;
  return text;
}

TmuxSession::TmuxSession(const std::string& command, const std::string& term) {
  // A socket in the scratch directory keeps this server apart from one the user may be running.
  socket_ = dir_ / "tmux.sock";
  std::string config = dir_ / "tmux.conf";
  WriteFile(config,
            "set -g status off\n"
            "set -g remain-on-exit on\n"
            "set -g default-shell /bin/sh\n"
            "set -g default-size 80x25\n"
            "set -g default-terminal " +
                term + "\n");
  // The command runs in a shell of its own that first notes its process id
  // (an "exec" command keeps it); the outer shell notes the exit status,
  // which tmux itself does not always learn.
  std::string wrapped = "/bin/sh -c 'echo $$ > \"$1\"; eval \"$2\"' sh " +
                        ShellQuote(dir_ / "pid") + " " + ShellQuote(command) + "; echo $? > " +
                        ShellQuote(dir_ / "status.tmp") + "; mv " +
                        ShellQuote(dir_ / "status.tmp") + " " + ShellQuote(dir_ / "status");
  int status = -1;
  // The zero status means that tmux created the detached session; it tells nothing about how the
  // command fares.
  RunArgs({"tmux", "-u", "-S", socket_, "-f", config, "new-session", "-d", "-x", "80", "-y", "25",
           "-s", "cord", wrapped},
          &status);
  started_ = status == 0;
  // atoi gives 0 for an empty answer. The destructor's checks for a positive id rely on that,
  // since kill() with 0 addresses the caller's whole process group.
  if (started_) server_pid_ = std::atoi(Tmux({"display-message", "-p", "#{pid}"}).c_str());
}

TmuxSession::~TmuxSession() {
  if (!started_) return;
  Tmux({"kill-server"});
  // A server that did not go stays reachable by its process id only.
  for (int i = 0; i < 50 && server_pid_ > 0 && kill(server_pid_, 0) == 0; ++i) {
    // Signal 0 tests for existence without sending anything. The wait is at most about 50 x 10 ms,
    // half a second, and dir_ is removed after this body has run.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (server_pid_ > 0 && kill(server_pid_, 0) == 0) kill(server_pid_, SIGKILL);
}

std::string TmuxSession::Tmux(const std::vector<std::string>& args) {
  std::vector<std::string> full = {"tmux", "-S", socket_};
  full.insert(full.end(), args.begin(), args.end());
  // The exit status is dropped: a failed command shows as missing output.
  return RunArgs(full);
}

void TmuxSession::SendText(std::string_view text) {
  // With -l, "Enter" is typed as five letters instead of pressing the key.
  Tmux({"send-keys", "-t", "cord", "-l", std::string(text)});
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", "cord"};
  args.insert(args.end(), keys.begin(), keys.end());
  Tmux(args);
}

std::string TmuxSession::Capture() { return Tmux({"capture-pane", "-p", "-t", "cord"}); }

std::string TmuxSession::CaptureWithHistory() {
  return Tmux({"capture-pane", "-p", "-S", "-", "-t", "cord"});
}

PaneScreen TmuxSession::CaptureScreen() {
  std::string width = Tmux({"display-message", "-p", "-t", "cord", "#{pane_width}"});
  // -e adds the escape sequences and -N keeps trailing spaces, whose colours would otherwise be
  // lost. The width is asked for at each capture because Resize can change it.
  return PaneScreen(Tmux({"capture-pane", "-p", "-e", "-N", "-t", "cord"}),
                    std::atoi(width.c_str()));
}

PaneCursor TmuxSession::Cursor() {
  std::istringstream in(
      Tmux({"display-message", "-p", "-t", "cord", "#{cursor_x} #{cursor_y} #{cursor_flag}"}));
  PaneCursor cursor;
  int visible = 0;
  in >> cursor.column >> cursor.row >> visible;
  // tmux counts from 0, so an answer of "0 0 1" becomes column 1, row 1, visible.
  ++cursor.column;
  ++cursor.row;
  cursor.visible = visible != 0;
  return cursor;
}

bool TmuxSession::WaitFor(std::string_view text, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Looking before checking the time gives at least one look, even with a timeout of 0.
    if (Capture().find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::optional<int> TmuxSession::WaitForExit(int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string path = dir_ / "status";
  for (;;) {
    // The outer shell writes status.tmp and renames it, so once this file exists it holds the
    // complete status.
    if (FileExists(path)) {
      // The pane is dead once the outer shell has gone as well.
      if (Tmux({"display-message", "-p", "-t", "cord", "#{pane_dead}"}).compare(0, 1, "1") == 0) {
        return std::atoi(ReadFile(path).c_str());
      }
    }
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int TmuxSession::Pid() {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::string path = dir_ / "pid";
  for (;;) {
    if (FileExists(path)) {
      std::string text = ReadFile(path);
      // The shell creates the file before writing the number, so it can be seen empty. The newline
      // shows that the number is complete.
      if (!text.empty() && text.back() == '\n') return std::atoi(text.c_str());
    }
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void TmuxSession::RecordOutput() {
  // Call this once per session: with -o, tmux closes a pipe that is already open instead of
  // opening a second.
  Tmux({"pipe-pane", "-o", "-t", "cord", "cat >> '" + (dir_ / "output.log") + "'"});
}

std::string TmuxSession::RecordedOutput() {
  std::string path = dir_ / "output.log";
  // The log does not exist until the pipe's shell has opened it, and ReadFile would fail the test.
  return FileExists(path) ? ReadFile(path) : std::string();
}

bool TmuxSession::WaitForOutput(std::string_view bytes, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // The whole log is searched each time, so bytes split over two writes are found, as are those
    // recorded before the call.
    if (RecordedOutput().find(bytes) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void TmuxSession::Resize(int columns, int rows) {
  Tmux({"resize-window", "-t", "cord", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

}  // namespace cord::test
