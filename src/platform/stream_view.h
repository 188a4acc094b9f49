// A console view for standard output that is not a full-screen terminal: the
// characters written, as glyphs of the output's character set, one line
// after another.
#pragma once

#include <cstdint>
#include <string>

#include "base/console.h"
#include "platform/cp437.h"

namespace cord {

// Writes what the console shows to a file descriptor, buffered; the buffer
// goes out at every Refresh, before waiting for input, and at destruction.
class StreamView : public ConsoleView {
 public:
  // `clear_terminal`: a clear is sent to the terminal as cursor-home and
  // erase-screen (the updater writing to a terminal); otherwise clears write
  // nothing. `charset`: the character set the glyphs are written in (as
  // GlyphSet takes it; the empty text for the user's locale's).
  explicit StreamView(int fd, bool clear_terminal = false, std::string charset = "UTF-8");
  ~StreamView() override;
  StreamView(const StreamView&) = delete;
  StreamView& operator=(const StreamView&) = delete;

  // The glyph of `ch` (a blank for code 0).
  void Shown(uint8_t ch) override;
  // A newline.
  void LineEnded() override;
  // Nothing: a whole line stays one line on a stream.
  void Wrapped() override {}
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
  GlyphSet glyphs_;      // the screen codes as the output's characters
};

}  // namespace cord
