// SPDX-License-Identifier: MIT
// The PC console on a full-screen terminal: the console model drawn with its
// glyphs, colours and cursor, and the terminal's keys read as PC key presses.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>

#include "base/console.h"
#include "base/cp437.h"
#include "base/key_source.h"
#include "platform/xterm_keys.h"

namespace cord {

// Owns the terminal on standard input and output (both must be terminals)
// from construction to Close. SIGTERM and SIGHUP make the key readers throw
// Terminated. The glyphs are shown in the character set of the user's
// locale. A terminal smaller than 80 x 25 shows a one-line notice of the
// size wanted on its last row and, above it, the rows around the cursor.
class TerminalView : public ConsoleView, public KeySource {
 public:
  // Takes the terminal over: full screen, raw keys without echo, colours.
  // Throws std::runtime_error when the terminal type is not known or cannot
  // address the cursor.
  TerminalView();
  // Closes with the screen last drawn, if Close was not called.
  ~TerminalView() override;
  TerminalView(const TerminalView&) = delete;
  TerminalView& operator=(const TerminalView&) = delete;

  // The terminal's bell.
  void Beeped() override;
  // The screen was cleared: what follows is drawn in one go when the program
  // next waits for a key, so a screen cleared and written again as it was
  // sends next to nothing to the terminal.
  void Cleared() override;
  // Draws the model's 80 x 25 cells (what fits, keeping the cursor's row in
  // sight) and its cursor, at once unless the screen was cleared since the
  // last draw.
  void Refresh(const Console& console) override;

  // The next key; Terminated once SIGTERM or SIGHUP came, or after Close.
  KeyPress Next() override;
  // A key typed within about 10 ms, or none.
  std::optional<KeyPress> Poll() override;
  // Throws away all keys typed ahead.
  void Discard() override;

  // Gives the terminal back (cursor shape restored) and prints the console's
  // rows, from row 1 to the last that is not blank, on the normal screen, so
  // the last messages stay readable. Later calls do nothing.
  void Close(const Console& console);

  // What the view keeps of the console: its cells, cursor and cursor shape.
  struct Snapshot {
    Cell cells[Console::kRows][Console::kColumns];
    int row = 1;
    int column = 1;
    CursorShape shape = CursorShape::kHidden;
  };

 private:
  // Draws the cells of `model_` that differ from what is on the screen
  // (all of them when `all`), then the cursor, and updates the terminal.
  void Draw(bool all);
  // Draws what Refresh held back after a clear, if anything.
  void DrawHeld();
  // The cursor's visibility, shape and place as the model has them.
  void PlaceCursor();
  // The first model row (from 0) shown at the top and how many are shown:
  // all that fit, and on a terminal too small the rows above its last one,
  // scrolled so that the cursor's row is among them.
  int TopRow() const;
  int ShownRows() const;
  // True when the terminal is smaller than the console.
  bool Small() const;
  // Writes the notice of the size wanted on the terminal's last row.
  void DrawSizeNotice();
  // Reads one input from the terminal, waiting up to `timeout_ms`, into `keys_`.
  void ReadInput(int timeout_ms);
  // The PC key for a curses key code; none for keys with no PC meaning.
  std::optional<KeyPress> MapKeyCode(int code) const;
  // Learns the codes of the terminal's modified keys from its description.
  // The colour pairs of the PC palette, as many as the terminal has.
  void StartColours();
  void LearnKeys();
  // Moves what the decoder made into `keys_`, beeping for dropped characters.
  void TakeDecoded();
  // Throws Terminated when a termination signal came.
  void CheckSignals() const;
  // Ends the full-screen mode and prints `snapshot`.
  void CloseWith(const Snapshot& snapshot);

  // Closes the live view when the program exits or terminates without
  // unwinding to the destructor.
  static void CloseLive();

  GlyphSet glyph_bytes_;                            // screen codes in the locale's character set
  wchar_t glyphs_[256] = {};                        // the same as the characters curses is given
  int drawn_top_ = 0;                               // TopRow() of the last draw
  bool drawn_small_ = false;                        // Small() at the last draw
  Snapshot model_;                                  // the console as last refreshed
  Snapshot drawn_;                                  // what the curses screen holds
  bool drawn_valid_ = false;                        // drawn_ matches the curses screen
  bool held_ = false;                               // cleared since the last draw: drawing waits
  bool closed_ = false;                             // Close has run
  int colour_mode_ = 0;                             // 0 none, 8 or 16 foreground colours
  const char* cursor_shape_cap_ = nullptr;          // DECSCUSR-style Ss, if any
  const char* cursor_reset_cap_ = nullptr;          // Se, if any
  bool shape_changed_ = false;                      // Ss was sent
  std::optional<CursorShape> shown_shape_;          // cursor state on the terminal
  std::map<int, std::optional<KeyPress>> learned_;  // curses code -> PC key
  XtermKeyDecoder decoder_;                         // characters and unknown sequences
  int escape_wait_ms_ = kEscapeWaitMs;              // the rest of a sequence after Esc (ESCDELAY)
  std::deque<KeyPress> keys_;                       // decoded, not yet taken
};

}  // namespace cord
