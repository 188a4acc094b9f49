// SPDX-License-Identifier: MIT
// A console view for tests: records what a stream would print (characters
// and line ends) and counts the beeps.
#pragma once

#include <string>

#include "base/console.h"

namespace cord::test {

class RecordingView : public ConsoleView {
 public:
  void Shown(uint8_t ch) override { text += static_cast<char>(ch); }
  void LineEnded() override { text += '\n'; }
  // A stream keeps a whole line in one piece past column 80.
  void Wrapped() override {}
  void Beeped() override { ++beeps; }
  std::string text;
  int beeps = 0;
};

}  // namespace cord::test
