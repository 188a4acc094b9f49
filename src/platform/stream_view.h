// SPDX-License-Identifier: MIT
// A console view for standard output that is not a full-screen terminal: the
// characters written, as glyphs of the output's character set, one line
// after another, bright characters in brackets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/console.h"
#include "base/cp437.h"

namespace cord {

// Writes what the console shows to a file descriptor, buffered; the buffer
// goes out at every Refresh, before waiting for input, and at destruction.
class StreamView : public ConsoleView {
 public:
  // `clear_sequence`: what a clear sends, the terminal's own clear (the
  // updater writing to a terminal); empty, clears write nothing. `charset`:
  // the character set the glyphs are written in (as GlyphSet takes it; the
  // empty text for the user's locale's).
  explicit StreamView(int fd, std::string clear_sequence = {}, std::string charset = "UTF-8");
  ~StreamView() override;
  StreamView(const StreamView&) = delete;
  StreamView& operator=(const StreamView&) = delete;

  // The glyph of `ch` (a blank for code 0).
  void Shown(uint8_t ch) override;
  // The same; a character in a bright colour (the editor's enabled drive
  // letters, bright white among grey) stands in brackets, as a stream shows
  // no colours: "ABC[D][E]F".
  void ShownIn(uint8_t ch, uint8_t attribute) override;
  // A newline.
  void LineEnded() override;
  // Nothing: a whole line stays one line on a stream.
  void Wrapped() override {}
  // A status line (row 25 on a screen) as a line of its own; an emptied one
  // writes nothing.
  void StatusShown(std::string_view text) override;
  // The clear sequence given at construction.
  void Cleared() override;
  // Sends the buffered output.
  void Refresh(const Console& console) override;

  // Sends the buffered output; write errors are ignored (the reader went away).
  void Flush();

 private:
  int fd_;              // where the output goes
  std::string clear_;   // sent for a clear
  std::string buffer_;  // output not yet written
  GlyphSet glyphs_;     // the screen codes as the output's characters
};

}  // namespace cord
