// SPDX-License-Identifier: MIT
// PC keyboard presses as the programs read them (characters with their code
// page 437 codes, extended keys with scan codes, Ctrl-Break) and their source.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cord {

// One key press from the type-ahead.
struct KeyPress {
  enum class Kind { kCharacter, kExtended, kBreak };
  Kind kind = Kind::kCharacter;
  // The character code (kCharacter) or the scan code (kExtended); 0 for kBreak.
  uint8_t code = 0;

  static KeyPress Char(uint8_t c) { return {Kind::kCharacter, c}; }
  static KeyPress Extended(uint8_t scan) { return {Kind::kExtended, scan}; }
  static KeyPress Break() { return {Kind::kBreak, 0}; }
  bool operator==(const KeyPress&) const = default;
};

// Scan codes of the extended keys the editor acts on.
namespace scan {
constexpr uint8_t kShiftTab = 15;
constexpr uint8_t kF1 = 59;
constexpr uint8_t kF10 = 68;
constexpr uint8_t kHome = 71;
constexpr uint8_t kUp = 72;
constexpr uint8_t kPgUp = 73;
constexpr uint8_t kLeft = 75;
constexpr uint8_t kRight = 77;
constexpr uint8_t kEnd = 79;
constexpr uint8_t kDown = 80;
constexpr uint8_t kPgDn = 81;
constexpr uint8_t kIns = 82;
constexpr uint8_t kDel = 83;
constexpr uint8_t kCtrlPrtSc = 114;
constexpr uint8_t kCtrlLeft = 115;
constexpr uint8_t kCtrlRight = 116;
constexpr uint8_t kCtrlEnd = 117;
constexpr uint8_t kCtrlPgDn = 118;
constexpr uint8_t kCtrlHome = 119;
constexpr uint8_t kCtrlPgUp = 132;
constexpr uint8_t kF11 = 133;
constexpr uint8_t kF12 = 134;
}  // namespace scan

// The keyboard's type-ahead. Keys with no PC meaning never come out of it.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Waits for the next key press. Throws Terminated when input has ended or
  // the program was told to end.
  virtual KeyPress Next() = 0;
  // A key press if one is waiting or arrives within a few milliseconds; the
  // short wait keeps a polling loop from burning a processor.
  virtual std::optional<KeyPress> Poll() = 0;
  // Throws away every key typed ahead.
  virtual void Discard() = 0;
};

// Waits for a key and returns it as one character: the character itself, or
// code 0 for an extended key (the scan code dropped) and for Ctrl-Break.
std::string ReadKey(KeySource& keys);

// Returns at once: the empty text, a character, or code 0 followed by the scan
// code for an extended key. Ctrl-Break is discarded.
std::string PollKey(KeySource& keys);

}  // namespace cord
