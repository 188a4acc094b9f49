// SPDX-License-Identifier: MIT
// A keyboard for tests and fuzz targets: the keys of a script, in order.
// Running out of keys ends the program as a termination would, so nothing hangs.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/key_source.h"
#include "base/program_end.h"

namespace cord::test {

class ScriptKeys : public KeySource {
 public:
  // What Poll answers once every key is used up: a termination (a polling
  // loop then ends), or nothing waiting (to test a poll of an empty keyboard).
  enum class PollAtEnd { kTerminate, kNothing };

  ScriptKeys() = default;
  explicit ScriptKeys(const std::vector<KeyPress>& keys,
                      PollAtEnd poll_at_end = PollAtEnd::kTerminate)
      : keys_(keys.begin(), keys.end()), poll_at_end_(poll_at_end) {}

  // Characters typed one by one ("\r" is Enter, "\x1b" Esc).
  ScriptKeys& Type(std::string_view text) {
    for (char c : text) keys_.push_back(KeyPress::Char(static_cast<uint8_t>(c)));
    return *this;
  }
  ScriptKeys& Extended(uint8_t scan) { return Press(KeyPress::Extended(scan)); }
  ScriptKeys& Press(KeyPress key) {
    keys_.push_back(key);
    return *this;
  }

  // Called before each key is handed out (to look at the screen or the disk).
  std::function<void()> before_key;

  KeyPress Next() override {
    if (keys_.empty()) throw Terminated{};
    return Take();
  }
  std::optional<KeyPress> Poll() override {
    if (keys_.empty() && poll_at_end_ == PollAtEnd::kNothing) return std::nullopt;
    return Next();
  }
  void Discard() override {
    keys_.clear();
    ++discards_;
  }

  // Keys not yet handed out.
  std::size_t left() const { return keys_.size(); }
  // The key handed out next, if any.
  std::optional<KeyPress> upcoming() const {
    if (keys_.empty()) return std::nullopt;
    return keys_.front();
  }
  // How often the type-ahead was thrown away.
  int discards() const { return discards_; }

 private:
  KeyPress Take() {
    if (before_key) before_key();
    KeyPress key = keys_.front();
    keys_.pop_front();
    return key;
  }

  std::deque<KeyPress> keys_;
  PollAtEnd poll_at_end_ = PollAtEnd::kTerminate;
  int discards_ = 0;
};

}  // namespace cord::test
