// SPDX-License-Identifier: MIT
// End-to-end test support: a program run on a real terminal emulator (a
// private, detached tmux server), driven by keys and read back from the pane.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/scratch_dir.h"

namespace cord::test {

// True when the tmux program can be run.
bool TmuxAvailable();

// One cell of a pane as tmux shows it. Colours are terminal colour numbers
// (0-7 normal, 8-15 bright, up to 255), -1 for the terminal's default.
struct PaneCell {
  std::string text = " ";  // the character, UTF-8
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool dim = false;
  bool blink = false;
  bool reverse = false;
};

// A pane's contents with their attributes; rows and columns count from 1.
class PaneScreen {
 public:
  // Reads the output of "capture-pane -p -e" for a pane of `columns` columns.
  PaneScreen(std::string_view escaped, int columns);
  int rows() const { return static_cast<int>(cells_.size()); }
  // A cell; a blank in default colours outside what was captured.
  const PaneCell& cell(int row, int column) const;
  // The characters of columns `column` to `column + length - 1` of a row.
  std::string Text(int row, int column, int length) const;

 private:
  std::vector<std::vector<PaneCell>> cells_;
  PaneCell blank_;
};

// Where the pane's cursor is and whether it is shown.
struct PaneCursor {
  int row = 0;     // from 1
  int column = 0;  // from 1
  bool visible = false;
};

// A command running in an 80 x 25 pane (no status line) of its own tmux
// server, which goes away with the object. The pane stays after the command
// ends so that its last screen and exit status can be read.
class TmuxSession {
 public:
  // Starts `command` (a shell command line) with TERM set to `term`.
  explicit TmuxSession(const std::string& command, const std::string& term = "tmux-256color");
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // False when the server or session could not be started.
  bool started() const { return started_; }

  // Types `text` literally.
  void SendText(std::string_view text);
  // Presses keys by tmux's names: "Up", "C-Left", "F1", "S-F1", "M-a",
  // "Escape", "Enter", "BSpace", "BTab", "IC", "DC", "PPage", "NPage".
  void SendKeys(const std::vector<std::string>& keys);

  // The pane's text, one line per row, trailing blanks dropped.
  std::string Capture();
  // The same with the lines scrolled off the top before it. tmux scrolls the
  // pane by a line to report an ended command, so read an ended one this way.
  std::string CaptureWithHistory();
  // The pane with its colours and attributes.
  PaneScreen CaptureScreen();
  PaneCursor Cursor();

  // Waits until the pane shows `text` (a few seconds at most); false on timeout.
  bool WaitFor(std::string_view text, int timeout_ms = 5000);
  // Waits until the command has ended; its exit status (128 + the signal
  // number when a signal ended it), or none on timeout.
  std::optional<int> WaitForExit(int timeout_ms = 5000);
  // The process id of the command: the shell that runs it, which a command
  // line starting with "exec" replaces with its program; -1 if unknown.
  int Pid();

  // From now on, keeps every byte the command writes to the terminal.
  void RecordOutput();
  // Waits until the recorded output holds `bytes`; false on timeout.
  bool WaitForOutput(std::string_view bytes, int timeout_ms = 5000);
  // The output recorded so far.
  std::string RecordedOutput();

  // Changes the pane's size.
  void Resize(int columns, int rows);

  // Runs a tmux command on this session's server; its standard output.
  std::string Tmux(const std::vector<std::string>& args);

 private:
  ScratchDir dir_;
  std::string socket_;
  bool started_ = false;
  int server_pid_ = -1;  // the tmux server's process
};

}  // namespace cord::test
