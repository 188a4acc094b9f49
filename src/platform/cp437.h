// Code page 437, the PC's screen character set, to and from Unicode: the
// glyph a terminal shows for each screen byte, and the byte a typed character is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cord {

// The glyph of screen code `code` as UTF-8; code 0 shows as a blank.
std::string_view Cp437ToUtf8(uint8_t code);

// The Unicode code point of screen code `code`: the glyph for 1-31 and 127 to
// 255; code 0 gives U+0000 (a blank on the screen).
char32_t Cp437ToCodepoint(uint8_t code);

// The screen code of Unicode code point `cp`, or -1 when code page 437 has none.
// ASCII (U+0000 to U+007F) maps to itself, every glyph back to its code, and a
// few look-alike letters (Greek beta and mu, the Ohm and n-ary sum signs) to
// the code whose glyph they resemble.
int Utf8CodepointToCp437(char32_t cp);

// Appends code point `cp` to `out` as UTF-8 (nothing for a value beyond U+10FFFF).
void AppendUtf8(char32_t cp, std::string& out);

}  // namespace cord
