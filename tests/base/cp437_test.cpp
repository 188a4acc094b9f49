// SPDX-License-Identifier: MIT
#include "base/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace cord {
namespace {

struct KnownGlyph {
  uint8_t code;
  const char* utf8;
};

// Glyphs a PC screen shows for codes that are control codes elsewhere, and a
// few of the upper half.
constexpr KnownGlyph kKnown[] = {
    {0, " "},   {1, "☺"},   {2, "☻"},   {3, "♥"},   {4, "♦"},   {5, "♣"},        {6, "♠"},
    {7, "•"},   {8, "◘"},   {9, "○"},   {10, "◙"},  {11, "♂"},  {12, "♀"},       {13, "♪"},
    {14, "♫"},  {15, "☼"},  {16, "►"},  {17, "◄"},  {18, "↕"},  {19, "‼"},       {20, "¶"},
    {21, "§"},  {22, "▬"},  {23, "↨"},  {24, "↑"},  {25, "↓"},  {26, "→"},       {27, "←"},
    {28, "∟"},  {29, "↔"},  {30, "▲"},  {31, "▼"},  {32, " "},  {65, "A"},       {126, "~"},
    {127, "⌂"}, {128, "Ç"}, {130, "é"}, {176, "░"}, {179, "│"}, {196, "─"},      {201, "╔"},
    {219, "█"}, {224, "α"}, {225, "ß"}, {227, "π"}, {254, "■"}, {255, "\u00A0"},
};

TEST(Cp437Test, KnownGlyphs) {
  for (const KnownGlyph& k : kKnown) {
    EXPECT_EQ(Cp437ToUtf8(k.code), k.utf8) << "code " << int(k.code);
  }
}

TEST(Cp437Test, EveryCodeRoundTrips) {
  for (int code = 0; code < 256; ++code) {
    char32_t cp = Cp437ToCodepoint(static_cast<uint8_t>(code));
    EXPECT_EQ(Utf8CodepointToCp437(cp), code) << "code " << code;
    std::string utf8;
    AppendUtf8(code == 0 ? U' ' : cp, utf8);
    EXPECT_EQ(Cp437ToUtf8(static_cast<uint8_t>(code)), utf8) << "code " << code;
  }
}

// The upper half as the C library's converter knows it.
TEST(Cp437Test, UpperHalfMatchesSystemConverter) {
  iconv_t cd = iconv_open("UTF-8", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP437 converter installed";
  for (int code = 128; code < 256; ++code) {
    char in[1] = {static_cast<char>(code)};
    char out[8] = {};
    char* in_ptr = in;
    char* out_ptr = out;
    size_t in_left = 1;
    size_t out_left = sizeof out;
    ASSERT_NE(iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left), static_cast<size_t>(-1));
    EXPECT_EQ(Cp437ToUtf8(static_cast<uint8_t>(code)), std::string(out, out_ptr))
        << "code " << code;
  }
  iconv_close(cd);
}

TEST(Cp437Test, ReverseMapping) {
  struct Case {
    char32_t cp;
    int code;
  };
  constexpr Case kCases[] = {
      {U'A', 65},  {U' ', 32}, {U'~', 126},  {0x7F, 127},   {0x00, 0},      {0x1B, 27},
      {U'é', 130}, {U'☺', 1},  {U'⌂', 127},  {U'α', 224},   {U'β', 225},    {0x00A0, 255},
      {U'€', -1},  {U'ø', -1}, {0x4E2D, -1}, {0x1F600, -1}, {0x110000, -1},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Utf8CodepointToCp437(c.cp), c.code) << "U+" << std::hex << uint32_t(c.cp);
  }
}

TEST(Cp437Test, AppendUtf8Lengths) {
  struct Case {
    char32_t cp;
    const char* utf8;
  };
  constexpr Case kCases[] = {
      {U'a', "a"},
      {0xE9, "\xC3\xA9"},
      {0x263A, "\xE2\x98\xBA"},
      {0x1F600, "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : kCases) {
    std::string out = "x";
    AppendUtf8(c.cp, out);
    EXPECT_EQ(out, std::string("x") + c.utf8);
  }
  std::string out;
  AppendUtf8(0x110000, out);
  EXPECT_EQ(out, "");
}

// Host text (names, the host's error texts) shows as what it says: each
// character as its screen code, "?" where code page 437 has none or the
// bytes are no UTF-8.
TEST(Cp437Test, HostTextToScreenCodes) {
  const std::pair<std::string, std::string> cases[] = {
      {"/srv/bbs/CV", "/srv/bbs/CV"},
      {"/srv/Caf\xC3\xA9", "/srv/Caf\x82"},  // é
      {"\xE2\x82\xAC", "?"},                 // the euro sign
      {"a\xFF"
       "b\xC3",
       "a?b?"},                     // a stray byte, a cut sequence
      {"\xF0\x9F\x98\x80!", "?!"},  // beyond code page 437
      {"line\nend", "line\nend"},   // control codes as they are
  };
  for (const auto& [host, screen] : cases) EXPECT_EQ(HostTextToCp437(host), screen) << host;
}

// The ASCII look-alikes are single printable characters, and ASCII is itself.
TEST(Cp437Test, AsciiLookAlikes) {
  for (int code = 0; code < 256; ++code) {
    const char c = Cp437ToAscii(static_cast<uint8_t>(code));
    EXPECT_TRUE(c >= 32 && c < 127) << code;
    if (code >= 32 && code < 127) {
      EXPECT_EQ(c, static_cast<char>(code)) << code;
    }
  }
  const std::pair<uint8_t, char> kCases[] = {
      {0xC4, '-'}, {0xB3, '|'}, {0xDA, '+'}, {0xCD, '='}, {0xDB, '#'}, {0xB0, '#'},
      {0x82, 'e'}, {0x9A, 'U'}, {0xE0, 'a'}, {0x10, '>'}, {0x00, ' '}, {0xFF, ' '},
  };
  for (auto [code, ascii] : kCases) EXPECT_EQ(Cp437ToAscii(code), ascii) << int(code);
}

// Converted to another set, a glyph is that set's character or else one
// ASCII character; a set iconv does not know gives the look-alikes.
TEST(Cp437Test, GlyphSetsOfOtherCharacterSets) {
  GlyphSet latin1("ISO-8859-1");
  EXPECT_EQ(latin1.Bytes(0x82), "\xE9");  // é is in Latin-1
  EXPECT_EQ(latin1.Bytes(0xE6), "\xB5");  // so is the micro sign
  EXPECT_EQ(latin1.Bytes(0xC9), "+");     // box drawing is not
  EXPECT_EQ(latin1.Bytes(0), " ");
  EXPECT_EQ(latin1.Bytes('A'), "A");
  GlyphSet unknown("NO-SUCH-SET");
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(unknown.Bytes(static_cast<uint8_t>(code)),
              std::string(1, Cp437ToAscii(static_cast<uint8_t>(code))));
  }
  GlyphSet utf8("utf8");
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(utf8.Bytes(static_cast<uint8_t>(code)), Cp437ToUtf8(static_cast<uint8_t>(code)));
  }
  EXPECT_TRUE(IsUtf8Charset("UTF-8"));
  EXPECT_TRUE(IsUtf8Charset("utf_8"));
  EXPECT_FALSE(IsUtf8Charset("ISO-8859-15"));
}

}  // namespace
}  // namespace cord
