// SPDX-License-Identifier: MIT
// The terminfo reader: hand-built entries in both number formats, padding,
// absent and cancelled strings, broken entries, and the directory search.
#include "platform/terminfo.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "kit/files.h"
#include "kit/scratch_dir.h"
#include "platform/posix_fs.h"

namespace cord {
namespace {

// A compiled entry: `strings` maps string numbers to their text, and a
// number in `cancelled` gets the offset -2.
std::string Entry(int magic, const std::map<int, std::string>& strings, int string_count = 20,
                  std::initializer_list<int> cancelled = {},
                  std::string names = "test|a test terminal", int booleans = 3, int numbers = 2) {
  // Appends 16 bits, low byte first, so the absent marker -1 becomes FF FF and the cancelled
  // marker -2 becomes FE FF.
  auto put = [](std::string& out, int value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
  };
  std::string table;
  std::string offsets;
  // One offset is written per string number, present or not, so a string's slot is found by its
  // number alone. With only string 5 set to "C", slot 5 holds 0, the other slots hold -1, and the
  // table is "C" plus its NUL, 2 bytes.
  for (int i = 0; i < string_count; ++i) {
    int offset = -1;
    if (auto it = strings.find(i); it != strings.end()) {
      offset = static_cast<int>(table.size());
      table += it->second + '\0';
    }
    for (int c : cancelled) {
      if (c == i) offset = -2;
    }
    put(offsets, offset);
  }
  // The NUL has to be added before the header is built, since the header's names size counts it.
  names += '\0';
  std::string out;
  // Six 16-bit values make a 12-byte header; the table size comes last, at bytes 10 and 11, which
  // the refusal test patches.
  for (int v : {magic, static_cast<int>(names.size()), booleans, numbers, string_count,
                static_cast<int>(table.size())}) {
    put(out, v);
  }
  out += names + std::string(static_cast<std::size_t>(booleans), '\1');
  // The numbers must start at an even offset. The default names and 3 booleans give 12 + 21 + 3 =
  // 36 bytes and no pad; "ab" with 2 booleans gives 12 + 3 + 2 = 17, so one byte is added.
  if (out.size() % 2 != 0) out += '\0';
  out += std::string(static_cast<std::size_t>(numbers) * (magic == 01036 ? 4 : 2), '\x50');
  return out + offsets + table;
}

TEST(TerminfoTest, ReadsClearAndCursorAddressing) {
  struct Case {
    const char* name;
    std::string entry;
    std::string clear;
    bool cursor;
  };
  // String 5 is read as the clear sequence, while for string 10 only its presence counts. An entry
  // of 6 strings ends at slot 5 and so has no slot 10 at all.
  const Case cases[] = {
      {"legacy numbers", Entry(0432, {{5, "\x1b[H\x1b[2J"}, {10, "\x1b[%i%p1%d;%p2%dH"}}),
       "\x1b[H\x1b[2J", true},
      {"32-bit numbers", Entry(01036, {{5, "\x1b[H\x1b[J"}, {10, "cup"}}), "\x1b[H\x1b[J", true},
      {"odd names and booleans pad", Entry(0432, {{5, "C"}}, 20, {}, "ab", 2), "C", false},
      {"padding removed", Entry(0432, {{5, "\x1b[H$<50>\x1b[J$<2*/>"}}), "\x1b[H\x1b[J", false},
      {"a dollar that is no padding stays", Entry(0432, {{5, "$<x>$"}}), "$<x>$", false},
      {"no clear, no cursor (dumb)", Entry(0432, {{1, "\a"}, {2, "\r"}}), "", false},
      {"cancelled strings", Entry(0432, {}, 20, {5, 10}), "", false},
      {"too few strings for cursor_address", Entry(0432, {{5, "C"}}, 6), "C", false},
  };
  for (const Case& c : cases) {
    std::optional<TerminalType> type = ParseTerminfo(c.entry);
    ASSERT_TRUE(type) << c.name;
    EXPECT_EQ(type->clear, c.clear) << c.name;
    EXPECT_EQ(type->cursor_addressing, c.cursor) << c.name;
  }
}

// Each refused input breaks one thing: no bytes, a header one byte short of 12, a wrong magic
// number, a table missing its last byte, and a table size of 127 where 2 bytes follow.
TEST(TerminfoTest, RefusesWhatIsNoEntry) {
  std::string good = Entry(0432, {{5, "C"}});
  std::string bad_magic = good;
  bad_magic[0] = 0x1B;
  std::string string_beyond_table = Entry(0432, {{5, "C"}});
  string_beyond_table[10] = 0x7F;  // the table said longer than the file
  for (const std::string& bytes : {std::string(), good.substr(0, 11), bad_magic,
                                   good.substr(0, good.size() - 1), string_beyond_table}) {
    EXPECT_FALSE(ParseTerminfo(bytes)) << testing::PrintToString(bytes);
  }
  // A string without its ending NUL is left out, not read beyond the table.
  std::string unended = good.substr(0, good.size() - 1);
  // The table size now matches the single byte left, so the entry as a whole is accepted and only
  // the string is dropped.
  unended[10] = 1;
  std::optional<TerminalType> type = ParseTerminfo(unended);
  ASSERT_TRUE(type);
  EXPECT_EQ(type->clear, "");
}

TEST(TerminfoTest, SearchesTheDirectoriesInOrderByLetterOrHexFolder) {
  test::ScratchDir dir;
  test::WriteFile(dir / "own/v/vt", Entry(0432, {{5, "own"}}));
  test::WriteFile(dir / "system/v/vt", Entry(0432, {{5, "system"}}));
  test::WriteFile(dir / "system/76/hexonly", Entry(0432, {{5, "hex"}}));
  test::WriteFile(dir / "system/b/broken", "not an entry");
  test::WriteFile(dir / "later/b/broken", Entry(0432, {{5, "later"}}));
  test::WriteFile(dir / "system/e/etc", Entry(0432, {{5, "outside"}}));
  const std::vector<std::string> dirs = {dir / "missing", dir / "own", dir / "system",
                                         dir / "later"};
  struct Case {
    const char* name;
    std::optional<std::string> clear;
  };
  // A broken entry in one directory does not end the search: "broken" is found in the later one.
  // "hexonly" lies under 76 but starts with "h", so it is not found.
  const Case cases[] = {
      {"vt", "own"},       {"hexonly", std::nullopt},
      {"broken", "later"}, {"nothing", std::nullopt},
      {"", std::nullopt},  {"../e/etc", std::nullopt},
      {".", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<TerminalType> type = LookUpTerminal(RealFs(), c.name, dirs);
    // Comparing optionals keeps an entry that was not found apart from one whose clear sequence is
    // empty.
    EXPECT_EQ(type ? std::optional<std::string>(type->clear) : std::nullopt, c.clear) << c.name;
  }
  // The hexadecimal folder is the first letter's code: "76" is "v".
  test::WriteFile(dir / "system/76/vhex", Entry(0432, {{5, "hex"}}));
  // The letter folder "v" exists in two of the directories without this name, so the lookup must
  // go on to the hexadecimal folder.
  std::optional<TerminalType> hex = LookUpTerminal(RealFs(), "vhex", dirs);
  ASSERT_TRUE(hex);
  EXPECT_EQ(hex->clear, "hex");
}

}  // namespace
}  // namespace cord
