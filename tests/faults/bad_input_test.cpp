// SPDX-License-Identifier: MIT
// Both programs as real processes fed bad input: reals that are no numbers
// or too large, catalogues and group files cut short or too long, drive tables
// that are no tables, templates with stray marks, and 100 MB of template.
// Each gives its documented result or failure, ends with status 0, and loses
// nothing: a stopped run changes no file, a finished one only what it writes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "fault_support.h"
#include "records/drive_table.h"
#include "updater/board_fixture.h"

namespace cord::test {
namespace {

const std::string kAnsiFooter = "\x1b[0mDisc status by CORDVANE v1.0\xe0\r\n";
const std::string kAsciiFooter = "Disc status by CORDVANE v1.0\xe0\r\n";

std::string Name80(const std::string& text) {
  std::string name = text;
  name.resize(80, ' ');
  return name;
}

// The template of the usual board: C's field is 10 wide.
const std::string kTemplate = "Drive C: " + Placeholder('C', 10) + "\r\n";
// What it becomes with the disc found, and with no disc found.
const std::string kFound = "Drive C: GAMES     \r\n";
const std::string kUnknown = "Drive C: Unrecogniz\r\n";

DiscRecord Games(float group = 2.0f) {
  return Board::Disc(group, "Games (online)", "Games (offline)", "GAMES", "\\GAMES.ID");
}

// Drive C: enabled and holding the disc of catalogue entry 1, which feeds
// group 2 of three; old screens in the text-files directory.
void UsualBoard(Board& board) {
  board.StandardSettings();
  board.Drives("C");
  board.Catalogue({Games()});
  board.GroupFile(Board::Groups(3));
  board.Templates(kTemplate, kTemplate);
  WriteFile(board.c("GAMES.ID"), "");
  WriteFile(board.c("PB/TXT/CORDVANE.ANS"), "old ansi");
  WriteFile(board.c("PB/TXT/CORDVANE.ASC"), "old ascii");
}

// Group file bytes with record `k`'s name set to `name`; k 0 or beyond the
// file changes nothing.
std::string Renamed(std::string groups, int k, const std::string& name) {
  if (k >= 1 && static_cast<std::size_t>(k) * 100 <= groups.size())
    groups.replace((k - 1) * 100, 80, Name80(name));
  return groups;
}

struct UpdaterCase {
  const char* name;
  std::function<void(Board&)> change;  // made to the usual board
  const char* stop;                    // the stop report's message; null for a finished run
  std::string screen;  // finished: the ANSI screen less its footer (the ASCII one the same)
  int online_group;    // finished: the group renamed online (0: none)
};

TEST(BadInputTest, UpdaterGivesTheDocumentedResultAndLosesNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  auto catalogue_of = [](std::string bytes) {
    return [bytes](Board& b) { WriteFile(b.c("CV/DISCS.DAT"), bytes); };
  };
  auto groups_of = [](std::string bytes) { return [bytes](Board& b) { b.GroupFile(bytes); }; };
  auto table_of = [](std::string bytes) {
    return [bytes](Board& b) { WriteFile(b.c("DRIVES.CFG"), bytes); };
  };
  auto templates_of = [](std::string bytes) {
    return [bytes](Board& b) { b.Templates(bytes, bytes); };
  };
  auto group_number = [](float group) {
    return [group](Board& b) { b.Catalogue({Games(group)}); };
  };
  const std::string games = EncodeDisc(Games());
  std::string lines_10000 = FormatDriveTable({});
  lines_10000.replace(10, 5, "-1 \r\n");
  while (lines_10000.size() < 50000) lines_10000 += "-1 \r\n";

  const UpdaterCase cases[] = {
      {"NaN group number", group_number(nan), "Overflow", "", 0},
      {"infinite group number", group_number(inf), "Overflow", "", 0},
      {"minus infinite group number", group_number(-inf), "Overflow", "", 0},
      {"huge group number", group_number(1e9f), "Overflow", "", 0},
      {"group number rounding to 32768", group_number(32767.5f), "Overflow", "", 0},
      {"negative group number renames nothing", group_number(-5.0f), nullptr, kFound, 0},
      {"catalogue cut inside its first record", catalogue_of(games.substr(0, 100)), nullptr,
       kUnknown, 0},
      {"catalogue of 250 bytes", catalogue_of(games + std::string(6, '\0')), nullptr, kFound, 2},
      {"catalogue of 1000 records", catalogue_of(games + std::string(999 * kDiscRecordSize, '\0')),
       nullptr, kFound, 2},
      {"catalogue of 32768 records",
       catalogue_of(games + std::string(32767 * kDiscRecordSize, '\0')), "Overflow", "", 0},
      {"group file cut inside its third record", groups_of(Board::Groups(3).substr(0, 250)),
       nullptr, kFound, 2},
      {"empty group file", groups_of(""), nullptr, kFound, 2},
      {"group file of 32768 records", groups_of(Board::Groups(1) + std::string(32767 * 100, 'g')),
       "Overflow", "", 0},
      {"drive table with 1E39", table_of(" 0 \r\n 0 \r\n1E39\r\n"), "Overflow", "", 0},
      {"drive table with a word for C", table_of(" 0 \r\n 0 \r\nyes\r\n"), nullptr, kTemplate, 0},
      {"drive table of NUL bytes", table_of(std::string(12, '\0') + "\r\n"), nullptr, kTemplate, 0},
      {"drive table with no line ends", table_of(" 0  0 -1"), nullptr, kFound, 2},
      {"drive table of 10,000 lines", table_of(lines_10000), nullptr, kFound, 2},
      {"stray 01h before another drive's letter", templates_of("a\x01Zb" + kTemplate),
       "Illegal function call", "", 0},
      {"stray 02h before the placeholder", templates_of("a\x02" + kTemplate),
       "Illegal function call", "", 0},
      {"stray 01h after the last placeholder", templates_of(kTemplate + "x\x01"), nullptr,
       kFound + "x\x01", 2},
      {"placeholder cut off after its letter",
       templates_of("Drive C: \x01"
                    "C"),
       "Input past end of file", "", 0},
  };
  long stopped = 0, finished = 0;
  for (const UpdaterCase& c : cases) {
    Board board;
    UsualBoard(board);
    c.change(board);
    // Everything but the three outputs is only read.
    auto inputs_of = [](std::map<std::string, std::string> files) {
      for (const char* output : {"PB/FGROUPS.PB", "PB/TXT/CORDVANE.ANS", "PB/TXT/CORDVANE.ASC"})
        files.erase(output);
      return files;
    };
    const std::map<std::string, std::string> before = Snapshot(board.c());
    const std::string old_groups = before.at("PB/FGROUPS.PB");

    ProcessResult result = board.Run();
    EXPECT_EQ(result.exit_status, 0) << c.name;
    std::map<std::string, std::string> after = Snapshot(board.c());
    EXPECT_EQ(States(inputs_of(after), inputs_of(before), {}), AllOld(inputs_of(before))) << c.name;
    EXPECT_TRUE(HiddenFiles(board.c("PB")).empty() && HiddenFiles(board.c("PB/TXT")).empty())
        << c.name;
    if (c.stop != nullptr) {
      EXPECT_TRUE(result.output.starts_with("\n" + std::string(c.stop) +
                                            " in line 0 of module CORDVANE at address "))
          << c.name << ": " << result.output;
      // Below the report, one line says what failed.
      const std::size_t report_end = result.output.find('\n', 1);
      EXPECT_TRUE(report_end != std::string::npos && report_end + 2 < result.output.size() &&
                  result.output.find('\n', report_end + 1) == result.output.size() - 1)
          << c.name << ": " << result.output;
      EXPECT_EQ(after.at("PB/FGROUPS.PB"), old_groups) << c.name;
      EXPECT_EQ(after.at("PB/TXT/CORDVANE.ANS"), "old ansi") << c.name;
      EXPECT_EQ(after.at("PB/TXT/CORDVANE.ASC"), "old ascii") << c.name;
      ++stopped;
    } else {
      EXPECT_EQ(result.output, "") << c.name;
      EXPECT_EQ(after.at("PB/TXT/CORDVANE.ANS"), c.screen + kAnsiFooter) << c.name;
      EXPECT_EQ(after.at("PB/TXT/CORDVANE.ASC"), c.screen + kAsciiFooter) << c.name;
      EXPECT_EQ(after.at("PB/FGROUPS.PB"), Renamed(old_groups, c.online_group, "Games (online)"))
          << c.name;
      ++finished;
    }
  }
  Figure("bad input: updater runs stopped with the documented failure, nothing changed", stopped);
  Figure("bad input: updater runs finished with the documented result", finished);
}

TEST(BadInputTest, HundredMegabyteTemplate) {
  Board board;
  UsualBoard(board);
  std::string line(78, '#');
  line += "\r\n";
  std::string ansi;
  ansi.reserve(100u << 20);
  while (ansi.size() + line.size() < (100u << 20)) ansi += line;
  const std::size_t filler = ansi.size();
  ansi += kTemplate;
  board.Templates(ansi, kTemplate);
  ansi.clear();
  ansi.shrink_to_fit();

  ProcessResult result = board.Run();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, "");
  std::string screen = board.Read("PB/TXT/CORDVANE.ANS");
  ASSERT_EQ(screen.size(), filler + kFound.size() + kAnsiFooter.size());
  EXPECT_EQ(screen.compare(0, line.size(), line), 0);
  EXPECT_EQ(screen.substr(filler), kFound + kAnsiFooter);
  EXPECT_EQ(board.Read("PB/TXT/CORDVANE.ASC"), kFound + kAsciiFooter);
  EXPECT_EQ(board.Read("PB/FGROUPS.PB"), Renamed(Board::Groups(3), 2, "Games (online)"));
  // The scratch directory and its 200 MB go with the board.
  Figure("bad input: 100 MB template merged", 1);
}

#ifdef CORDCFG_BIN
TEST(BadInputTest, EditorKeepsWhatItCannotShowAndStopsOnATableBeyondAReal) {
  // Group numbers that are no numbers or very large, and 50 records: showing
  // every slot and saving gives back the same bytes.
  std::string catalogue;
  for (float group :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(), 1e30f}) {
    catalogue += EncodeDisc(Games(group));
  }
  for (int k = 5; k <= 50; ++k)
    catalogue += EncodeDisc(Board::Disc(static_cast<float>(k), "", "", "", ""));
  {
    ScratchDir dir;
    std::string settings(240, ' ');
    WriteFile(dir / "CORDVANE.CFG", settings);
    WriteFile(dir / "DRIVES.CFG", FormatDriveTable({}));
    WriteFile(dir / "DISCS.DAT", catalogue);
    ProcessResult result = RunProgram(CORDCFG_BIN, dir.path(), "ennnrq");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output.find(" in line 0 of module "), std::string::npos) << result.output;
    EXPECT_EQ(ReadFile(dir / "DISCS.DAT"), catalogue);
    EXPECT_EQ(ReadFile(dir / "CORDVANE.CFG"), settings);
  }
  // A drive table beyond a real stops the start: nothing is written.
  {
    ScratchDir dir;
    WriteFile(dir / "CORDVANE.CFG", std::string(240, ' '));
    WriteFile(dir / "DRIVES.CFG", "-1\r\n1E39\r\n");
    WriteFile(dir / "DISCS.DAT", catalogue);
    const std::map<std::string, std::string> before = Snapshot(dir.path());
    ProcessResult result = RunProgram(CORDCFG_BIN, dir.path(), "q");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_NE(result.output.find("\nOverflow in line 0 of module CORDCFG  at address "),
              std::string::npos)
        << result.output;
    EXPECT_EQ(States(Snapshot(dir.path()), before, {}), AllOld(before));
  }
  Figure("bad input: editor sessions with the documented result", 2);
}
#endif  // CORDCFG_BIN

}  // namespace
}  // namespace cord::test
