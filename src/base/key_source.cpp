// SPDX-License-Identifier: MIT
#include "base/key_source.h"

namespace cord {

std::string ReadKey(KeySource& keys) {
  KeyPress key = keys.Next();
  if (key.kind == KeyPress::Kind::kCharacter) return std::string(1, static_cast<char>(key.code));
  return std::string(1, '\0');
}

std::string PollKey(KeySource& keys) {
  for (;;) {
    std::optional<KeyPress> key = keys.Poll();
    if (!key) return std::string();
    switch (key->kind) {
      case KeyPress::Kind::kCharacter: return std::string(1, static_cast<char>(key->code));
      // The braces build a two-character string, so the leading NUL is kept as data: F1 (scan code
      // 59) gives the bytes 0 and 59.
      case KeyPress::Kind::kExtended: return std::string{'\0', static_cast<char>(key->code)};
      // This break leaves only the switch, so the loop polls again.
      case KeyPress::Kind::kBreak: break;  // discarded; another waiting key may still answer
    }
  }
}

}  // namespace cord
