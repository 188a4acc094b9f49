// SPDX-License-Identifier: MIT
// Terminal input as PC key presses: UTF-8 text becomes code page 437
// characters, xterm escape sequences become extended keys with PC scan codes.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/key_source.h"

namespace cord {

// How long the rest of an escape sequence may take to arrive before a lone
// Esc is taken as the Esc key.
constexpr int kEscapeWaitMs = 25;
// The longest escape wait the environment may ask for.
constexpr int kLongestEscapeWaitMs = 10000;

// The escape wait an ESCDELAY value asks for (null when it is not set): a
// whole number of milliseconds from 0 to kLongestEscapeWaitMs, or
// kEscapeWaitMs for anything else. The full-screen editor honours it, as
// curses programs do.
int EscapeWaitFrom(const char* escdelay);

// Decodes a byte stream from a terminal into key presses. Bytes come in any
// pieces; the start of a sequence is held until it is complete or until the
// caller says no more bytes are coming soon (Settle).
class XtermKeyDecoder {
 public:
  // Adds bytes and decodes every complete key in them.
  void Feed(std::string_view bytes);
  // No byte followed within the escape wait, or input ended: whatever is held
  // is decided now (a lone ESC is the Esc key, ESC O is Alt-O, a cut-off
  // sequence is discarded, a cut-off UTF-8 character is dropped).
  void Settle();
  // True while the start of a sequence is held, waiting for more bytes.
  bool Incomplete() const { return !pending_.empty(); }
  // True when the held bytes are one ESC: an Alt prefix if another key
  // follows at once.
  bool HoldsEscape() const { return pending_ == "\x1b"; }
  // Forgets the held bytes (decoded keys stay).
  void DropHeld() { pending_.clear(); }
  // True when a decoded key waits.
  bool HasKey() const { return !keys_.empty(); }
  // The oldest decoded key, if any.
  std::optional<KeyPress> Take();
  // How many typed characters had no code page 437 code (or were not valid
  // UTF-8) since the last call; they were dropped, and the caller may beep.
  int TakeDropped();
  // Forgets held bytes and decoded keys (the type-ahead is thrown away).
  void Reset();

 private:
  void Decode(bool settle);

  std::string pending_;        // bytes of a sequence not yet complete
  std::deque<KeyPress> keys_;  // decoded keys not yet taken
  int dropped_ = 0;            // characters dropped since TakeDropped
};

// The PC key for function key `n` (1-12) with an xterm modifier value (1
// none, 2 Shift, 3 Alt, 5 Ctrl); none for other combinations.
std::optional<KeyPress> FunctionKey(int n, int xterm_modifier);

// The one key that `bytes` make as a complete input, or nothing when they
// make none or more than one (used to learn what a terminal's key strings mean).
std::optional<KeyPress> DecodeKeySequence(std::string_view bytes);

// Key presses from a file descriptor that is not a terminal (scripted input):
// the bytes are decoded as a terminal would send them.
class StreamKeySource : public KeySource {
 public:
  // `before_wait` is called before blocking for input, so that output written
  // so far is out (may be empty).
  explicit StreamKeySource(int fd, std::function<void()> before_wait = {});

  // The next key; at the end of input Ctrl-Break once, then Terminated.
  KeyPress Next() override;
  // A key waiting or arriving within a few milliseconds; at the end of input
  // like Next.
  std::optional<KeyPress> Poll() override;
  // Throws away the keys decoded and the bytes readable now.
  void Discard() override;

 private:
  // Waits up to `timeout_ms` (-1: no limit) for bytes and decodes them;
  // false when none came. Marks the end of input.
  bool ReadInput(int timeout_ms);
  // A decoded key, settling a held sequence once its wait is over.
  std::optional<KeyPress> NextDecoded();
  // The end of input: Ctrl-Break once, then throws Terminated.
  KeyPress EndOfInput();

  int fd_;                             // the input
  std::function<void()> before_wait_;  // flushes output before blocking
  XtermKeyDecoder decoder_;            // bytes read so far
  bool ended_ = false;                 // end of input was read
  bool break_given_ = false;           // the closing Ctrl-Break was delivered
};

}  // namespace cord
