// A keyboard for tests: the keys of a script, in order. Running out of keys
// ends the program as a termination would, so a test can never hang.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "base/program_end.h"
#include "base/key_source.h"

namespace cord::test {

class ScriptKeys : public KeySource {
 public:
  // Characters typed one by one ("\r" is Enter, "\x1b" Esc).
  ScriptKeys& Type(const std::string& text) {
    for (char c : text) keys_.push_back(KeyPress::Char(static_cast<uint8_t>(c)));
    return *this;
  }
  ScriptKeys& Extended(uint8_t scan) {
    keys_.push_back(KeyPress::Extended(scan));
    return *this;
  }
  // Called before each key is handed out (to look at the screen or the disk).
  std::function<void()> before_key;

  KeyPress Next() override { return Take(); }
  std::optional<KeyPress> Poll() override { return Take(); }
  void Discard() override { keys_.clear(); }
  std::size_t left() const { return keys_.size(); }

 private:
  KeyPress Take() {
    if (keys_.empty()) throw Terminated{};
    if (before_key) before_key();
    KeyPress key = keys_.front();
    keys_.pop_front();
    return key;
  }
  std::deque<KeyPress> keys_;
};

}  // namespace cord::test
