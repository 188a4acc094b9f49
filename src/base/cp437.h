// SPDX-License-Identifier: MIT
// Code page 437, the PC's screen character set, to and from Unicode: the
// glyph a terminal shows for each screen byte, and the byte a typed character
// is; and the same glyphs in a locale's own character set where that is not UTF-8.
#pragma once

#include <array>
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

// The ASCII character that looks most like the glyph of screen code `code`
// (box drawing as + - | =, blocks and shades as #, accented letters as the
// plain letter): what a terminal that has no better character shows.
char Cp437ToAscii(uint8_t code);

// Host text (file names, the host's error texts, taken as UTF-8) as screen
// codes: each character as its code page 437 code, "?" for one that has none
// and for every byte that is no valid UTF-8.
std::string HostTextToCp437(std::string_view text);

// The character set of the user's locale as the environment sets it
// (LC_ALL, LC_CTYPE, LANG), as nl_langinfo(CODESET) names it: "UTF-8",
// "ISO-8859-1", "ANSI_X3.4-1968" for the C locale. The process's own locale
// is left as it is.
std::string LocaleCharset();

// True for the names of UTF-8 ("UTF-8", "utf8" and so on).
bool IsUtf8Charset(std::string_view charset);

// The screen's glyphs in one character set, as the bytes a stream or a
// terminal of that set shows: UTF-8 gives the glyphs themselves; another set
// each glyph as iconv converts it, with transliteration where the set lacks
// it, and the ASCII look-alike where that gives no single character. A glyph
// is converted when it is first asked for, so output in plain ASCII never
// loads a converter.
class GlyphSet {
 public:
  // `charset` as nl_langinfo names it; the empty text means the user's
  // locale's, found when first needed (LocaleCharset).
  explicit GlyphSet(std::string charset = "UTF-8");

  // The bytes of screen code `code` (code 0 as a blank).
  std::string_view Bytes(uint8_t code) {
    if (!converted_[code]) ConvertAll();
    return bytes_[code];
  }

  // The character set the glyphs are in (found now if it was left to the locale).
  const std::string& charset();

 private:
  // Converts every glyph not converted yet: the converters are opened once.
  void ConvertAll();

  std::string charset_;
  bool known_;                          // charset_ is set (not yet to be taken from the locale)
  std::array<std::string, 256> bytes_;  // the glyphs converted so far
  std::array<bool, 256> converted_{};   // printable ASCII from the start
};

}  // namespace cord
