// A console view for standard output that is not a full-screen terminal: the
// characters written, as UTF-8 glyphs, one line after another.
#pragma once

#include <cstdint>
#include <string>

#include "base/console.h"

namespace cord {

// Writes what the console shows to a file descriptor, buffered; the buffer
// goes out at every Refresh, before waiting for input, and at destruction.
class StreamView : public ConsoleView {
 public:
  // `clear_terminal`: a clear is sent to the terminal as cursor-home and
  // erase-screen (the updater writing to a terminal); otherwise clears write nothing.
  explicit StreamView(int fd, bool clear_terminal = false);
  ~StreamView() override;
  StreamView(const StreamView&) = delete;
  StreamView& operator=(const StreamView&) = delete;

  // The glyph of `ch` (a blank for code 0).
  void Shown(uint8_t ch) override;
  // A newline.
  void LineEnded() override;
  // The terminal's erase sequence when so constructed.
  void Cleared() override;
  // Sends the buffered output.
  void Refresh(const Console& console) override;

  // Sends the buffered output; write errors are ignored (the reader went away).
  void Flush();

 private:
  int fd_;               // where the output goes
  bool clear_terminal_;  // clears erase the terminal
  std::string buffer_;   // output not yet written
};

}  // namespace cord
