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
  // `clear_sequence`: what a clear sends, the terminal's own clear (the
  // updater writing to a terminal); empty, clears write nothing.
  explicit StreamView(int fd, std::string clear_sequence = {});
  ~StreamView() override;
  StreamView(const StreamView&) = delete;
  StreamView& operator=(const StreamView&) = delete;

  // The glyph of `ch` (a blank for code 0).
  void Shown(uint8_t ch) override;
  // A newline.
  void LineEnded() override;
  // The clear sequence given at construction.
  void Cleared() override;
  // Sends the buffered output.
  void Refresh(const Console& console) override;

  // Sends the buffered output; write errors are ignored (the reader went away).
  void Flush();

 private:
  int fd_;               // where the output goes
  std::string clear_;   // sent for a clear
  std::string buffer_;   // output not yet written
};

}  // namespace cord
