// SPDX-License-Identifier: MIT
// A terminal switched to reading single keys without echo for as long as the
// object lives; the old settings come back on every way out, a termination
// signal included (termination.h).
#pragma once

#include <termios.h>

namespace cord {

class RawTerminal {
 public:
  // Switches `fd` to reading single bytes as typed, if it is a terminal: no
  // echo, no line editing, Enter as CR and Ctrl-C as a key (output unchanged).
  explicit RawTerminal(int fd);
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

 private:
  int fd_;
  bool changed_ = false;
  termios saved_{};
};

}  // namespace cord
