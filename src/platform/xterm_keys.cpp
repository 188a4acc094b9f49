// SPDX-License-Identifier: MIT
#include "platform/xterm_keys.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

#include "base/cp437.h"
#include "base/program_end.h"

namespace cord {
namespace {

constexpr char kEsc = '\x1b';

// The keys escape sequences name, before their modifiers are applied.
enum class BaseKey { kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel, kF };

// Modifiers as xterm numbers them (1 + shift 1, alt 2, ctrl 4); only single
// modifiers have PC meanings.
enum class Modifier { kNone, kShift, kAlt, kCtrl, kOther };

Modifier ModifierOf(int xterm_value) {
  switch (xterm_value) {
    case 1: return Modifier::kNone;
    case 2: return Modifier::kShift;
    case 3: return Modifier::kAlt;
    case 5: return Modifier::kCtrl;
    default: return Modifier::kOther;
  }
}

// Scan codes of a key plain (or shifted), with Ctrl and with Alt; 0 where the
// PC keyboard gives nothing.
struct ScanRow {
  uint8_t plain, ctrl, alt;
};

constexpr ScanRow kCursorKeys[] = {
    {72, 0, 0},    // Up
    {80, 0, 0},    // Down
    {75, 115, 0},  // Left
    {77, 116, 0},  // Right
    {71, 119, 0},  // Home
    {79, 117, 0},  // End
    {73, 132, 0},  // PgUp
    {81, 118, 0},  // PgDn
    {82, 0, 0},    // Ins
    {83, 0, 0},    // Del
};

// Function key `n` (1-12) with a modifier; 0 for none.
uint8_t FunctionScan(int n, Modifier m) {
  if (n < 1 || n > 12) return 0;
  if (n <= 10) {
    int i = n - 1;
    switch (m) {
      case Modifier::kNone: return static_cast<uint8_t>(59 + i);
      case Modifier::kShift: return static_cast<uint8_t>(84 + i);
      case Modifier::kCtrl: return static_cast<uint8_t>(94 + i);
      case Modifier::kAlt: return static_cast<uint8_t>(104 + i);
      case Modifier::kOther: return 0;
    }
    return 0;
  }
  int i = n - 11;
  switch (m) {
    case Modifier::kNone: return static_cast<uint8_t>(133 + i);
    case Modifier::kShift: return static_cast<uint8_t>(135 + i);
    case Modifier::kCtrl: return static_cast<uint8_t>(137 + i);
    case Modifier::kAlt: return static_cast<uint8_t>(139 + i);
    case Modifier::kOther: return 0;
  }
  return 0;
}

// The PC key for `key` (function key number `fn`) with xterm modifier value `mod`.
std::optional<KeyPress> MapKey(BaseKey key, int mod, int fn = 0) {
  Modifier m = ModifierOf(mod);
  uint8_t scan = 0;
  if (key == BaseKey::kF) {
    scan = FunctionScan(fn, m);
  } else {
    const ScanRow& row = kCursorKeys[static_cast<int>(key)];
    switch (m) {
      case Modifier::kNone:
      case Modifier::kShift: scan = row.plain; break;
      case Modifier::kCtrl: scan = row.ctrl; break;
      case Modifier::kAlt: scan = row.alt; break;
      case Modifier::kOther: break;
    }
  }
  if (scan == 0) return std::nullopt;
  return KeyPress::Extended(scan);
}

// Scan codes of the letter keys A to Z, for Alt with a letter.
constexpr uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// The scan code of Alt with `c`, or 0 when that has no PC meaning.
uint8_t AltScan(char c) {
  if (c >= 'a' && c <= 'z') return kLetterScan[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kLetterScan[c - 'A'];
  if (c >= '1' && c <= '9') return static_cast<uint8_t>(120 + (c - '1'));
  if (c == '0') return 129;
  if (c == '-') return 130;
  if (c == '=') return 131;
  return 0;
}

// The outcome of decoding the unit at the start of the held bytes.
struct Unit {
  size_t consumed = 0;          // 0: incomplete, more bytes needed
  std::optional<KeyPress> key;  // the key, if the unit makes one
  bool dropped = false;         // a typed character with no screen code
};

Unit Consumed(size_t n, std::optional<KeyPress> key = std::nullopt) { return Unit{n, key, false}; }

size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// A UTF-8 character starting at s[0] (>= 0x80).
Unit ParseUtf8(std::string_view s, bool settle) {
  auto lead = static_cast<unsigned char>(s[0]);
  size_t len = Utf8Length(lead);
  Unit bad{1, std::nullopt, true};
  if (len == 0) return bad;
  char32_t cp = lead & (0x3F >> (len - 1));
  for (size_t j = 1; j < len; ++j) {
    if (j >= s.size()) return settle ? Unit{s.size(), std::nullopt, true} : Unit{};
    auto c = static_cast<unsigned char>(s[j]);
    if ((c & 0xC0) != 0x80) return Unit{j, std::nullopt, true};
    // Overlong forms, surrogates and values beyond U+10FFFF show in the second byte.
    if (j == 1 && ((lead == 0xE0 && c < 0xA0) || (lead == 0xED && c > 0x9F) ||
                   (lead == 0xF0 && c < 0x90) || (lead == 0xF4 && c > 0x8F))) {
      return Unit{j, std::nullopt, true};
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  int code = Utf8CodepointToCp437(cp);
  if (code < 0) return Unit{len, std::nullopt, true};
  return Consumed(len, KeyPress::Char(static_cast<uint8_t>(code)));
}

// The key a "CSI ... ~" sequence with first parameter `n` names.
std::optional<KeyPress> TildeKey(int n, int mod) {
  switch (n) {
    case 1:
    case 7: return MapKey(BaseKey::kHome, mod);
    case 2: return MapKey(BaseKey::kIns, mod);
    case 3: return MapKey(BaseKey::kDel, mod);
    case 4:
    case 8: return MapKey(BaseKey::kEnd, mod);
    case 5: return MapKey(BaseKey::kPgUp, mod);
    case 6: return MapKey(BaseKey::kPgDn, mod);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return MapKey(BaseKey::kF, mod, n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return MapKey(BaseKey::kF, mod, n - 11);
    case 23:
    case 24: return MapKey(BaseKey::kF, mod, n - 12);
    default: return std::nullopt;
  }
}

// The key a sequence's final letter names (cursor keys and F1-F4).
std::optional<KeyPress> LetterKey(char final, int mod) {
  switch (final) {
    case 'A': return MapKey(BaseKey::kUp, mod);
    case 'B': return MapKey(BaseKey::kDown, mod);
    case 'C': return MapKey(BaseKey::kRight, mod);
    case 'D': return MapKey(BaseKey::kLeft, mod);
    case 'H': return MapKey(BaseKey::kHome, mod);
    case 'F': return MapKey(BaseKey::kEnd, mod);
    case 'P': return MapKey(BaseKey::kF, mod, 1);
    case 'Q': return MapKey(BaseKey::kF, mod, 2);
    case 'R': return MapKey(BaseKey::kF, mod, 3);
    case 'S': return MapKey(BaseKey::kF, mod, 4);
    default: return std::nullopt;
  }
}

// Longest parameter part accepted before a sequence is taken as garbage.
constexpr size_t kMaxSequence = 32;

// A control sequence "ESC [ params final".
Unit ParseCsi(std::string_view s, bool settle) {
  if (s.size() < 3) return settle ? Consumed(s.size()) : Unit{};
  if (s[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A-E
    if (s.size() < 4) return settle ? Consumed(s.size()) : Unit{};
    if (s[3] >= 'A' && s[3] <= 'E') return Consumed(4, MapKey(BaseKey::kF, 1, s[3] - 'A' + 1));
    return Consumed(4);
  }
  size_t i = 2;
  while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F) ++i;
  size_t params_end = i;
  // rxvt ends shifted keys with '$', which is otherwise an intermediate byte.
  bool rxvt_shift = i < s.size() && s[i] == '$';
  while (!rxvt_shift && i < s.size() && s[i] >= 0x20 && s[i] <= 0x2F) ++i;
  if (i >= s.size()) {
    if (settle || i > kMaxSequence) return Consumed(s.size());
    return Unit{};
  }
  char final = s[i];
  if (!rxvt_shift && (final < 0x40 || final > 0x7E))
    return Consumed(i);  // broken off: drop what came
  Unit unit = Consumed(i + 1);
  if (params_end != i) return unit;  // intermediate bytes: nothing of ours

  // Parameters: numbers separated by ';', empty ones counting as absent.
  std::string_view text = s.substr(2, params_end - 2);
  std::vector<int> params;
  int value = -1;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 9999) return unit;
    } else if (c == ';') {
      params.push_back(value);
      value = -1;
    } else {
      return unit;  // private or sub-parameter forms
    }
  }
  params.push_back(value);
  int first = params[0] < 0 ? 1 : params[0];
  int mod = params.size() >= 2 && params[1] >= 0 ? params[1] : 1;
  if (params.size() > 2) return unit;

  switch (final) {
    case '~': unit.key = TildeKey(first, mod); break;
    case '^':
      unit.key = params.size() == 1 ? TildeKey(first, 5) : std::nullopt;
      break;  // rxvt Ctrl
    case '$':
      unit.key = params.size() == 1 ? TildeKey(first, 2) : std::nullopt;
      break;  // rxvt Shift
    case 'Z':
      unit.key =
          params.size() == 1 ? std::optional(KeyPress::Extended(scan::kShiftTab)) : std::nullopt;
      break;
    case 'a': unit.key = MapKey(BaseKey::kUp, 2); break;  // rxvt Shift-cursor keys
    case 'b': unit.key = MapKey(BaseKey::kDown, 2); break;
    case 'c': unit.key = MapKey(BaseKey::kRight, 2); break;
    case 'd': unit.key = MapKey(BaseKey::kLeft, 2); break;
    default:
      if (first == 1) unit.key = LetterKey(final, mod);
      break;
  }
  return unit;
}

// A single-shift sequence "ESC O [modifier] final": cursor keys, F1-F4 and
// the keypad in application mode. ESC O with anything else is Alt-O.
Unit ParseSs3(std::string_view s, bool settle) {
  Unit alt_o = Consumed(2, KeyPress::Extended(AltScan('O')));
  if (s.size() < 3) return settle ? alt_o : Unit{};
  size_t i = 2;
  int mod = 1;
  if (s[i] >= '1' && s[i] <= '9') {
    mod = s[i] - '0';
    ++i;
    if (i >= s.size()) return settle ? Consumed(s.size()) : Unit{};
  }
  char final = s[i];
  Unit unit = Consumed(i + 1);
  if (std::optional<KeyPress> key = LetterKey(final, mod)) {
    unit.key = key;
    return unit;
  }
  if (mod != 1) return unit;
  static constexpr std::string_view kKeypad = "jklmnopqrstuvwxyX";  // * + , - . / 0-9 =
  static constexpr std::string_view kKeypadChars = "*+,-./0123456789=";
  if (final == 'M') {
    unit.key = KeyPress::Char(13);
  } else if (size_t k = kKeypad.find(final); k != std::string_view::npos) {
    unit.key = KeyPress::Char(static_cast<uint8_t>(kKeypadChars[k]));
  } else if (final >= 'a' && final <= 'd') {  // rxvt Ctrl-cursor keys
    static constexpr BaseKey kKeys[] = {BaseKey::kUp, BaseKey::kDown, BaseKey::kRight,
                                        BaseKey::kLeft};
    unit.key = MapKey(kKeys[final - 'a'], 5);
  } else {
    return alt_o;
  }
  return unit;
}

// Whatever begins with ESC.
Unit ParseEscape(std::string_view s, bool settle) {
  if (s.size() < 2) return settle ? Consumed(1, KeyPress::Char(27)) : Unit{};
  char c = s[1];
  if (c == '[') return ParseCsi(s, settle);
  if (c == 'O') return ParseSs3(s, settle);
  if (c == kEsc) return Consumed(1, KeyPress::Char(27));  // Esc, then a new sequence
  if (static_cast<unsigned char>(c) >= 0x80) {
    // Alt with a non-ASCII character: nothing on a PC keyboard.
    Unit ch = ParseUtf8(s.substr(1), settle);
    if (ch.consumed == 0) return ch;
    return Consumed(1 + ch.consumed);
  }
  if (uint8_t scan = AltScan(c)) return Consumed(2, KeyPress::Extended(scan));
  return Consumed(2);  // Alt-Enter, Alt-Backspace, Alt with punctuation
}

Unit ParseUnit(std::string_view s, bool settle) {
  auto b = static_cast<unsigned char>(s[0]);
  if (b == 0x1B) return ParseEscape(s, settle);
  if (b == 0x00) return Consumed(1, KeyPress::Extended(3));  // Ctrl-2
  if (b == 0x7F) return Consumed(1, KeyPress::Char(8));      // the Backspace key
  if (b < 0x80) return Consumed(1, KeyPress::Char(b));
  return ParseUtf8(s, settle);
}

}  // namespace

int EscapeWaitFrom(const char* escdelay) {
  if (escdelay == nullptr || *escdelay == '\0') return kEscapeWaitMs;
  const char* end = escdelay + std::strlen(escdelay);
  int ms = 0;
  auto [stop, error] = std::from_chars(escdelay, end, ms);
  if (error != std::errc{} || stop != end || ms < 0 || ms > kLongestEscapeWaitMs)
    return kEscapeWaitMs;
  return ms;
}

std::optional<KeyPress> FunctionKey(int n, int xterm_modifier) {
  return MapKey(BaseKey::kF, xterm_modifier, n);
}

void XtermKeyDecoder::Feed(std::string_view bytes) {
  pending_.append(bytes);
  Decode(false);
}

void XtermKeyDecoder::Settle() { Decode(true); }

void XtermKeyDecoder::Decode(bool settle) {
  size_t pos = 0;
  while (pos < pending_.size()) {
    Unit unit = ParseUnit(std::string_view(pending_).substr(pos), settle);
    if (unit.consumed == 0) break;
    pos += unit.consumed;
    if (unit.key) keys_.push_back(*unit.key);
    if (unit.dropped) ++dropped_;
  }
  pending_.erase(0, pos);
}

std::optional<KeyPress> XtermKeyDecoder::Take() {
  if (keys_.empty()) return std::nullopt;
  KeyPress key = keys_.front();
  keys_.pop_front();
  return key;
}

int XtermKeyDecoder::TakeDropped() {
  int n = dropped_;
  dropped_ = 0;
  return n;
}

void XtermKeyDecoder::Reset() {
  pending_.clear();
  keys_.clear();
  dropped_ = 0;
}

std::optional<KeyPress> DecodeKeySequence(std::string_view bytes) {
  XtermKeyDecoder decoder;
  decoder.Feed(bytes);
  decoder.Settle();
  std::optional<KeyPress> key = decoder.Take();
  if (decoder.HasKey()) return std::nullopt;
  return key;
}

StreamKeySource::StreamKeySource(int fd, std::function<void()> before_wait)
    : fd_(fd), before_wait_(std::move(before_wait)) {}

bool StreamKeySource::ReadInput(int timeout_ms) {
  if (ended_) return false;
  pollfd p{fd_, POLLIN, 0};
  int ready;
  do {
    ready = poll(&p, 1, timeout_ms);
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) return false;
  char buffer[4096];
  ssize_t n;
  do {
    n = read(fd_, buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {  // end of input, or an input that cannot be read any more
    ended_ = true;
    decoder_.Settle();
    return false;
  }
  decoder_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
  return true;
}

std::optional<KeyPress> StreamKeySource::NextDecoded() {
  // A held sequence is complete when its rest arrives in time; else it settles.
  while (!decoder_.HasKey() && decoder_.Incomplete()) {
    if (!ReadInput(kEscapeWaitMs) && decoder_.Incomplete()) decoder_.Settle();
  }
  decoder_.TakeDropped();  // a stream has no beep to give
  return decoder_.Take();
}

KeyPress StreamKeySource::EndOfInput() {
  if (!break_given_) {
    break_given_ = true;
    return KeyPress::Break();
  }
  throw Terminated{};
}

KeyPress StreamKeySource::Next() {
  for (;;) {
    if (std::optional<KeyPress> key = NextDecoded()) return *key;
    if (ended_) return EndOfInput();
    if (ReadInput(0)) continue;
    if (ended_) continue;
    if (before_wait_) before_wait_();
    ReadInput(-1);
  }
}

std::optional<KeyPress> StreamKeySource::Poll() {
  if (std::optional<KeyPress> key = NextDecoded()) return key;
  if (ended_) return EndOfInput();
  ReadInput(5);
  if (std::optional<KeyPress> key = NextDecoded()) return key;
  if (ended_) return EndOfInput();
  return std::nullopt;
}

void StreamKeySource::Discard() {
  decoder_.Reset();
  while (ReadInput(0)) decoder_.Reset();
  decoder_.Reset();
}

}  // namespace cord
