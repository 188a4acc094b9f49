// SPDX-License-Identifier: MIT
// The checking run on catalogue mistakes: each mistake a table row with the
// line it gives and the status, and the explanation of a disc no entry
// recognises (its label, the entries that nearly match it).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/console.h"
#include "kit/board_files.h"
#include "kit/iso_builder.h"
#include "kit/recording_view.h"
#include "updater/board_fixture.h"
#include "updater/updater_main.h"

namespace cord::test {
namespace {

// A board whose drives D: and E: are folders and F: an image:
//   D: GAMES\ULTSHARE.ID, Long File Name.txt, DISC.ID, SHARED.ID
//   E: GAMES\ULTSHAR2.ID, GAMES\OTHER.TXT, SHARED.ID
//   F: (volume TESTDISC) GAMES_CO\GALACTIC.EXE, README.TXT
void SetUpBoard(Board& board, const std::vector<DiscRecord>& catalogue) {
  board.StandardSettings();
  board.Drives("DEF");
  board.GroupFile(Board::Groups(10));
  const std::string fields = Placeholder('D', 20) + Placeholder('E', 20) + Placeholder('F', 20);
  board.Templates(fields, fields);
  board.Catalogue(catalogue);
  const std::string d = board.MapDrive('D');
  for (const char* name : {"/GAMES/ULTSHARE.ID", "/Long File Name.txt", "/DISC.ID", "/SHARED.ID"})
    board.tree().Write(d + name, "x");
  const std::string e = board.MapDrive('E');
  for (const char* name : {"/GAMES/ULTSHAR2.ID", "/GAMES/OTHER.TXT", "/SHARED.ID"})
    board.tree().Write(e + name, "x");
  IsoNode root = IsoEntry("", true);
  IsoNode games = IsoEntry("GAMES_CO", true);
  games.children.push_back(IsoEntry("GALACTIC.EXE;1", false));
  root.children.push_back(games);
  root.children.push_back(IsoEntry("README.TXT;1", false));
  board.tree().Write("/board/disc.iso", BuildIsoImage(root));
  board.Link("dosdevices/f:", "/board/disc.iso");
}

struct CheckRun {
  int status = -1;
  std::vector<std::string> lines;
};

CheckRun Check(const std::vector<DiscRecord>& catalogue) {
  Board board(Board::Where::kMemory);
  SetUpBoard(board, catalogue);
  board.fs().SetCurrentDirectory("/board/c");
  Console console;
  RecordingView view;
  console.SetView(&view);
  CheckRun run;
  run.status = RunUpdater(board.fs(), console, nullptr, {.check = true});
  std::istringstream text(view.text);
  for (std::string line; std::getline(text, line);) run.lines.push_back(line);
  return run;
}

DiscRecord Entry(const std::string& name, const std::string& unique, float group = 2.0f) {
  return Board::Disc(group, name + " on", name + " off", name, unique);
}

const char* const kNoNearMissOnF =
    "  no entry's unique file nor its folder is on it: catalogue it in cordcfg (E) with a file "
    "only it holds (cordvane --list F: lists its names)";

struct Mistake {
  const char* what;
  std::vector<DiscRecord> catalogue;
  std::vector<std::string> lines;  // each among the lines the check writes
  int status;
};

class CatalogueCheckTest : public ::testing::TestWithParam<Mistake> {};

TEST_P(CatalogueCheckTest, SaysWhatIsWrongAndHowToMendIt) {
  const Mistake& mistake = GetParam();
  const CheckRun run = Check(mistake.catalogue);
  std::string all;
  for (const std::string& line : run.lines) all += line + "\n";
  for (const std::string& line : mistake.lines) {
    EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), line), run.lines.end())
        << "missing: " << line << "\nin:\n"
        << all;
  }
  EXPECT_EQ(run.status, mistake.status) << all;
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, CatalogueCheckTest,
    ::testing::Values(
        Mistake{"a group and no unique file",
                {Entry("Games", "\\GAMES\\ULTSHARE.ID"), Entry("Empty", "", 4.0f)},
                {"disc entry 2 (\"Empty\") names group 4 but has no unique file: its disc is never "
                 "found; type a file only that disc holds in cordcfg (E, then U)"},
                1},
        Mistake{"a long host name found whole",
                {Entry("Long", "\\Long File Name.txt")},
                {"disc entry 1 (\"Long\") has the unique file \\Long File Name.txt, which is no "
                 "DOS path (\"Long File Name.txt\" is no 8.3 name); on drive D: DOS shows it as "
                 "\\LONGFI~1.TXT: type that in cordcfg (E, then U)"},
                1},
        Mistake{"a part longer than 8.3",
                {Entry("Games", "\\GAMES\\ULTSHAREWARE.ID")},
                {"disc entry 1 (\"Games\") has the unique file \\GAMES\\ULTSHAREWARE.ID, which is "
                 "no DOS path (\"ULTSHAREWARE.ID\" is longer than 8.3); on drive D: DOS shows it "
                 "as \\GAMES\\ULTSHARE.ID: type that in cordcfg (E, then U)"},
                1},
        Mistake{"a byte DOS refuses",
                {Entry("Games", "\\GAMES\\ULTSHARE.ID"), Entry("Plus", "\\GAMES\\A+B.ID")},
                {"disc entry 2 (\"Plus\") has the unique file \\GAMES\\A+B.ID, which is no DOS "
                 "path (\"A+B.ID\" holds \"+\", which DOS refuses in a name); type the name DOS "
                 "shows for it (cordvane --list lists a drive's names)"},
                1},
        Mistake{"cut by its field, and under another spelling",
                {Entry("Galactic", "\\Games Collection\\Galactic Conquest Demo")},
                {"disc entry 1 (\"Galactic\") has a unique file of 40 characters, the whole field "
                 "(\\Games Collection\\Galactic Conquest Demo): it was most likely cut; type a "
                 "shorter name, the one DOS shows",
                 "Drive F: holds a disc no entry recognises, volume TESTDISC:",
                 "  entry 1: \\Games Collection\\Galactic Conquest Demo: \\GAMES_CO is on this "
                 "disc, Galactic Conquest Demo is not; closest there: GALACTIC.EXE"},
                1},
        Mistake{"two entries, one unique file",
                {Entry("First", "\\DISC.ID"), Entry("Second", "/disc.id")},
                {"disc entry 2 (\"Second\") has the unique file /disc.id of disc entry 1 "
                 "(\"First\"): only entry 1 is ever found; give entry 2 a file only its disc "
                 "holds"},
                1},
        Mistake{"a unique file on two discs",
                {Entry("Shared", "\\SHARED.ID")},
                {"disc entry 1 (\"Shared\")'s unique file \\SHARED.ID is on the discs in drives D: "
                 "and E: at once: it is no file only that disc holds; choose one that is "
                 "(cordvane --list lists a drive's names)"},
                1},
        Mistake{
            "the disc's file under its 8.3 names: explained, no mistake",
            {Entry("Games", "\\GAMES\\ULTSHARE.ID"), Entry("Galactic", "\\GAMES_CO\\GALACTIC.EX")},
            {"Drive E: holds a disc no entry recognises:",
             "  entry 1: \\GAMES\\ULTSHARE.ID: \\GAMES is on this disc, ULTSHARE.ID is not; "
             "closest there: ULTSHAR2.ID",
             "Drive F: holds a disc no entry recognises, volume TESTDISC:",
             "  entry 2: \\GAMES_CO\\GALACTIC.EX: \\GAMES_CO is on this disc, GALACTIC.EX is "
             "not; closest there: GALACTIC.EXE"},
            0},
        Mistake{
            "a long name on an image: explained",
            {Entry("Games", "\\GAMES\\ULTSHARE.ID"),
             Entry("Galactic", "\\Games Collection\\Galactic.exe")},
            {"disc entry 2 (\"Galactic\") has the unique file \\Games Collection\\Galactic.exe, "
             "which is no DOS path (\"Games Collection\" is no 8.3 name); on drive F: DOS shows "
             "a name like it, \\GAMES_CO\\GALACTIC.EXE: if that is the file, type it in cordcfg "
             "(E, then U)",
             "  entry 2: \\Games Collection\\Galactic.exe is on this disc only as "
             "\\GAMES_CO\\GALACTIC.EXE: type that as its unique file in cordcfg (E, then U)"},
            1},
        Mistake{"a folder of fewer letters is another name",
                {Entry("Other", "\\GAMESXYZW\\ULTSHARE.ID")},
                {"Drive D: holds a disc no entry recognises:",
                 "  no entry's unique file nor its folder is on it: catalogue it in cordcfg (E) "
                 "with a file only it holds (cordvane --list D: lists its names)"},
                1},
        Mistake{"many entries alike: a few lines",
                {Entry("Games", "\\GAMES\\ULTSHARE.ID"), Entry("S1", "\\SHARED1.ID"),
                 Entry("S2", "\\SHARED2.ID"), Entry("S3", "\\SHARED3.ID"),
                 Entry("S4", "\\SHARED4.ID"), Entry("S5", "\\SHARED5.ID")},
                {"  entry 1: \\GAMES\\ULTSHARE.ID: \\GAMES is on this disc, ULTSHARE.ID is not; "
                 "closest there: ULTSHAR2.ID",
                 "  entry 2: \\SHARED1.ID: the root is on this disc, SHARED1.ID is not; closest "
                 "there: SHARED.ID",
                 "  entry 3: \\SHARED2.ID: the root is on this disc, SHARED2.ID is not; closest "
                 "there: SHARED.ID",
                 "  and 3 more entries alike", kNoNearMissOnF},
                0}),
    [](const ::testing::TestParamInfo<Mistake>& info) {
      std::string name;
      for (const char* c = info.param.what; *c != '\0'; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

}  // namespace
}  // namespace cord::test
