// SPDX-License-Identifier: MIT
#include "platform/raw_terminal.h"

#include <unistd.h>

#include "platform/termination.h"

namespace cord {

RawTerminal::RawTerminal(int fd) : fd_(fd) {
  if (tcgetattr(fd_, &saved_) != 0) return;
  termios raw = saved_;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
  raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Noted before the change, so a termination at any moment puts it back.
  NoteTerminal(fd_, saved_);
  changed_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
  if (!changed_) ForgetTerminal();
}

RawTerminal::~RawTerminal() {
  if (!changed_) return;
  tcsetattr(fd_, TCSANOW, &saved_);
  ForgetTerminal();
}

}  // namespace cord
