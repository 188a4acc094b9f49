// SPDX-License-Identifier: MIT
#include "base/cp437.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

namespace cord {
namespace {

// The glyph of every screen code, as on the PC's text screen.
constexpr std::array<char32_t, 256> kGlyphs = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 8
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 16
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 24
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 32
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 40
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 48
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 56
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 64
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 72
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 80
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 88
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 96
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 104
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 112
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 120
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 136
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 152
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 168
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 184
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 200
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 216
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 232
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 248
};

// The ASCII look-alike of every screen code: symbols as * and arrows as the
// pointing character, box drawing as + - | =, blocks and shades as #,
// letters with marks as the plain letter, Greek as the Latin letter it looks like.
constexpr char kAsciiLookAlike[257] =
    " oo*****#o#*****"  // 0-15
    "><|!PS_|^v><L-^v"  // 16-31
    " !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~^"  // 127, the house, as ^
    "CueaaaaceeeiiiAA"                  // 128-143
    "EaAooouuyOUcLYPf"                  // 144-159
    "aiounNao?--//!<>"                  // 160-175
    "###|++++++|+++++"                  // 176-191
    "++++-++++++++=++"                  // 192-207
    "+++++++++++#####"                  // 208-223
    "aBGpSsutFOOd8fen"                  // 224-239
    "=+><||/~o..vn2# ";                 // 240-255

// Every code has its look-alike: a short row above would leave NUL bytes.
constexpr bool EveryCodeHasALookAlike() {
  for (int code = 0; code < 256; ++code) {
    if (kAsciiLookAlike[code] == '\0') return false;
  }
  return true;
}
static_assert(EveryCodeHasALookAlike());

// Characters outside code page 437 that are typed for one of its glyphs.
constexpr std::pair<char32_t, uint8_t> kLookAlikes[] = {
    {0x03B2, 225},  // Greek beta for the sharp s
    {0x03BC, 230},  // Greek mu for the micro sign
    {0x2126, 234},  // Ohm sign for Omega
    {0x2211, 228},  // n-ary sum for Sigma
};

// One glyph in UTF-8: up to four bytes and their count.
struct Utf8Glyph {
  char bytes[4] = {};
  uint8_t size = 0;
};

constexpr Utf8Glyph Encode(char32_t cp) {
  Utf8Glyph g;
  if (cp < 0x80) {
    g.bytes[0] = static_cast<char>(cp);
    g.size = 1;
  } else if (cp < 0x800) {
    g.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    g.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    g.size = 2;
  } else {
    g.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    g.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    g.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    g.size = 3;
  }
  return g;
}

constexpr std::array<Utf8Glyph, 256> MakeUtf8Table() {
  std::array<Utf8Glyph, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = Encode(i == 0 ? U' ' : kGlyphs[i]);
  return table;
}

constexpr std::array<Utf8Glyph, 256> kUtf8 = MakeUtf8Table();

// Code points above ASCII with their screen codes, sorted for a binary search.
struct ReverseEntry {
  char32_t cp;
  uint8_t code;
};
constexpr size_t kReverseSize = 128 + 32 + 1 + std::size(kLookAlikes);

constexpr std::array<ReverseEntry, kReverseSize> MakeReverse() {
  std::array<ReverseEntry, kReverseSize> table{};
  size_t n = 0;
  for (int i = 1; i < 32; ++i) table[n++] = {kGlyphs[i], static_cast<uint8_t>(i)};
  for (int i = 127; i < 256; ++i) table[n++] = {kGlyphs[i], static_cast<uint8_t>(i)};
  for (const auto& [cp, code] : kLookAlikes) table[n++] = {cp, code};
  std::sort(table.begin(), table.begin() + n,
            [](const ReverseEntry& a, const ReverseEntry& b) { return a.cp < b.cp; });
  return table;
}

constexpr std::array<ReverseEntry, kReverseSize> kReverse = MakeReverse();

}  // namespace

std::string_view Cp437ToUtf8(uint8_t code) {
  const Utf8Glyph& g = kUtf8[code];
  return std::string_view(g.bytes, g.size);
}

char32_t Cp437ToCodepoint(uint8_t code) { return kGlyphs[code]; }

int Utf8CodepointToCp437(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  auto it = std::lower_bound(kReverse.begin(), kReverse.end(), cp,
                             [](const ReverseEntry& e, char32_t value) { return e.cp < value; });
  if (it == kReverse.end() || it->cp != cp) return -1;
  return it->code;
}

void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x110000) {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace cord

namespace cord {
namespace {

// The user's locale for the character type, made from the environment
// without touching the process's own; nullptr when it cannot be made.
locale_t EnvironmentLocale() {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0))
    locale = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

// `utf8` converted by `converter` from its initial state into `bytes`; false
// when it cannot be (or the converter could not be opened).
bool Iconv(iconv_t converter, std::string_view utf8, std::string* bytes) {
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  std::string in(utf8);
  char out[16];
  char* in_pointer = in.data();
  std::size_t in_left = in.size();
  char* out_pointer = out;
  std::size_t out_left = sizeof out;
  std::size_t done = iconv(converter, &in_pointer, &in_left, &out_pointer, &out_left);
  if (done != static_cast<std::size_t>(-1)) {
    // The shift back to the initial state, for sets that have shift states.
    done = iconv(converter, nullptr, nullptr, &out_pointer, &out_left);
  }
  if (done == static_cast<std::size_t>(-1) || in_left != 0) return false;
  bytes->assign(out, static_cast<std::size_t>(out_pointer - out));
  return true;
}

}  // namespace

char Cp437ToAscii(uint8_t code) { return kAsciiLookAlike[code]; }

std::string HostTextToCp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80         ? 1
                         : (lead >> 5) == 6  ? 2
                         : (lead >> 4) == 14 ? 3
                         : (lead >> 3) == 30 ? 4
                                             : 0;
    char32_t cp = length == 1   ? lead
                  : length == 2 ? lead & 0x1F
                  : length == 3 ? lead & 0x0F
                                : lead & 0x07;
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (!valid) {
      out += '?';
      ++i;
      continue;
    }
    int code = Utf8CodepointToCp437(cp);
    out += code < 0 ? '?' : static_cast<char>(code);
    i += length;
  }
  return out;
}

std::string LocaleCharset() {
  locale_t locale = EnvironmentLocale();
  if (locale == static_cast<locale_t>(0)) return "ANSI_X3.4-1968";
  std::string charset = nl_langinfo_l(CODESET, locale);
  freelocale(locale);
  return charset;
}

bool IsUtf8Charset(std::string_view charset) {
  std::string plain;
  for (char c : charset) {
    if (c == '-' || c == '_') continue;
    plain += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return plain == "UTF8";
}

GlyphSet::GlyphSet(std::string charset) : charset_(std::move(charset)), known_(!charset_.empty()) {
  for (int code = 32; code < 127; ++code) {
    bytes_[code] = std::string(1, static_cast<char>(code));
    converted_[code] = true;
  }
}

const std::string& GlyphSet::charset() {
  if (!known_) {
    charset_ = LocaleCharset();
    known_ = true;
  }
  return charset_;
}

void GlyphSet::ConvertAll() {
  if (IsUtf8Charset(charset())) {
    for (int code = 0; code < 256; ++code) {
      if (converted_[code]) continue;
      bytes_[code] = std::string(Cp437ToUtf8(static_cast<uint8_t>(code)));
      converted_[code] = true;
    }
    return;
  }
  // Transliteration follows the user's locale, as iconv(1) run there would.
  // Every glyph is converted at once, by one converter of each kind.
  locale_t locale = EnvironmentLocale();
  locale_t previous =
      locale != static_cast<locale_t>(0) ? uselocale(locale) : static_cast<locale_t>(0);
  iconv_t exact = iconv_open(charset_.c_str(), "UTF-8");
  iconv_t look_alike = iconv_open((charset_ + "//TRANSLIT").c_str(), "UTF-8");
  for (int code = 0; code < 256; ++code) {
    if (converted_[code]) continue;
    const std::string_view utf8 = Cp437ToUtf8(static_cast<uint8_t>(code));
    std::string& bytes = bytes_[code];
    // A look-alike is one character only: a cell shows one, and "<<" for a
    // guillemet would push the rest of the row aside. glibc gives "?" for
    // what it cannot replace.
    if (!Iconv(exact, utf8, &bytes) &&
        (!Iconv(look_alike, utf8, &bytes) || bytes.size() != 1 || bytes == "?")) {
      bytes.assign(1, Cp437ToAscii(static_cast<uint8_t>(code)));
    }
    converted_[code] = true;
  }
  for (iconv_t converter : {exact, look_alike}) {
    if (converter != reinterpret_cast<iconv_t>(-1)) iconv_close(converter);
  }
  if (locale != static_cast<locale_t>(0)) {
    uselocale(previous);
    freelocale(locale);
  }
}

}  // namespace cord
