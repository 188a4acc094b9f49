// SPDX-License-Identifier: MIT
#include "base/report_text.h"

#include <gtest/gtest.h>

#include <string>

namespace cord {
namespace {

// Checks the two ways of shortening text for a report. CutQuote keeps a given number of bytes and
// adds the note after them, while CutLine fits the note inside the line limit.
TEST(ReportTextTest, LongQuotesAreCutWithTheirLength) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t keep;
    std::string quoted;
  };
  const Case cases[] = {
      {"short stays", "1E39", 40, "1E39"},
      {"just the room stays", std::string(40, '7'), 40, std::string(40, '7')},
      {"one more is cut", std::string(41, '7'), 40, std::string(40, '7') + "... (41 bytes)"},
      {"50 MB", std::string(50'000'000, '1'), 10, "1111111111... (50000000 bytes)"},
      // "ab" then U+00E9 (two bytes): a cut inside it keeps the whole sequence out.
      {"not inside a UTF-8 sequence",
       "ab\xc3\xa9"
       "cdef",
       3, "ab... (8 bytes)"},
  };
  // The count in the note is that of the whole text in bytes: 2 + 2 + 4 gives 8 for the UTF-8
  // case, though only "ab" is kept.
  for (const Case& c : cases) EXPECT_EQ(CutQuote(c.text, c.keep), c.quoted) << c.name;
}

TEST(ReportTextTest, ReportLinesNeverExceedTheLimit) {
  for (std::size_t length : {std::size_t{0}, std::size_t{399}, std::size_t{400}, std::size_t{401},
                             std::size_t{100'000}, std::size_t{50'000'126}}) {
    const std::string line(length, 'x');
    const std::string cut = CutLine(line);
    EXPECT_LE(cut.size(), kReportLineLimit) << length;
    if (length <= kReportLineLimit) {
      EXPECT_EQ(cut, line);
    } else {
      // The note names the original length, not the number of bytes dropped.
      EXPECT_TRUE(cut.ends_with("... (" + std::to_string(length) + " bytes)")) << cut;
      EXPECT_GT(cut.size(), kReportLineLimit - 20) << "as much of the line as fits";
    }
  }
}

TEST(ReportTextTest, HostStringsShowTheirControlBytes) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"plain path stays", "/srv/bbs/TXT/ONLINE.ANS", "/srv/bbs/TXT/ONLINE.ANS"},
      {"DOS path keeps its backslashes", "C:\\PB\\ART", "C:\\PB\\ART"},
      {"a newline cannot end the line", "/tmp/x\nERROR: forged", "/tmp/x^JERROR: forged"},
      {"carriage return, escape, tab", "a\rb\x1b[2Jc\td", "a^Mb^[[2Jc^Id"},
      {"NUL and DEL", std::string("a\0b\x7f", 4), "a^@b^?"},
      {"UTF-8 stays", "caf\xc3\xa9", "caf\xc3\xa9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShowControls(c.text), c.shown) << c.name;
    EXPECT_EQ(ShowControls(c.text).find('\n'), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace cord
