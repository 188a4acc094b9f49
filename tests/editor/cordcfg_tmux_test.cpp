// SPDX-License-Identifier: MIT
// cordcfg on a real terminal: run in tmux at 80 x 25, driven by keys, with
// the captured screen and its colours compared with the expected rows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "editor/menu_rows.h"
#include "editor/quit_notices.h"
#include "kit/files.h"
#include "kit/process.h"
#include "kit/scratch_dir.h"
#include "records/catalogue.h"
#include "tmux_support.h"

namespace cord::test {
namespace {

#ifdef CORDCFG_BIN

// The pane's rows 1 to n, trailing blanks dropped.
std::vector<std::string> Lines(const std::string& capture, std::size_t n) {
  std::vector<std::string> lines;
  std::istringstream in(capture);
  for (std::string line; lines.size() < n && std::getline(in, line);) lines.push_back(line);
  while (lines.size() < n) lines.emplace_back();
  return lines;
}

// Processor ticks a process has used so far.
long CpuTicks(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) {
      stime = std::stol(field);
      break;
    }
  }
  return utime + stime;
}

class CordcfgTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }
  // Starts the editor in `directory`, with `environment` ("NAME=value ...")
  // set: by default a UTF-8 locale, whatever the tests were started with, as
  // the glyphs follow the locale's character set.
  std::unique_ptr<TmuxSession> Start(const std::string& directory,
                                     const std::string& environment = "LC_ALL=C.UTF-8") {
    auto session = std::make_unique<TmuxSession>("cd '" + directory + "' && " + environment +
                                                 " exec " + CORDCFG_BIN);
    EXPECT_TRUE(session->started());
    EXPECT_TRUE(session->WaitFor("Select:"));
    return session;
  }
  ScratchDir dir_;
};

// The line naming `directory` as a new board's.
std::string NewBoard(const std::string& directory) {
  return NewBoardLine(std::filesystem::canonical(directory).string());
}

// The screen of a first start in `directory`: the menu, and the line naming
// the new board on row 25.
std::vector<std::string> FirstMenu(const std::string& directory) {
  std::vector<std::string> rows = FreshMenuRows("α");
  rows.resize(24);
  rows.push_back(NewBoard(directory));
  return rows;
}

TEST_F(CordcfgTmuxTest, MainMenuOfAFirstStartIsGreyOnBlack) {
  auto session = Start(dir_.path());
  EXPECT_EQ(Lines(session->Capture(), 25), FirstMenu(dir_.path()));
  PaneScreen screen = session->CaptureScreen();
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const PaneCell& cell = screen.cell(row, column);
      if (cell.text == " ") {
        EXPECT_EQ(cell.bg, 0) << row << "," << column;  // never the terminal's default
      } else {
        EXPECT_EQ(cell.fg, 7) << row << "," << column;
        EXPECT_EQ(cell.bg, 0) << row << "," << column;
      }
    }
  }
  EXPECT_FALSE(session->Cursor().visible);
  session->SendText("q");
  EXPECT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(std::filesystem::file_size(dir_ / "CORDVANE.CFG"), 240u);
  EXPECT_EQ(std::filesystem::file_size(dir_ / "DISCS.DAT"), 9760u);
}

// Row 25 with the function-key legend on: 1 to 10 at the start of 8-column fields.
std::string Legend() {
  std::string legend(80, ' ');
  for (int key = 1; key <= 10; ++key)
    legend.replace(static_cast<std::size_t>((key - 1) * 8), std::to_string(key).size(),
                   std::to_string(key));
  legend.erase(legend.find_last_not_of(' ') + 1);
  return legend;
}

// Waits until row `row` of the pane reads `text`; false after a few seconds.
bool WaitForRow(TmuxSession& session, int row, const std::string& text) {
  for (int i = 0; i < 250; ++i) {
    if (Lines(session.Capture(), 25)[static_cast<std::size_t>(row - 1)] == text) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// A new board's first screens stand on the rows of a board that is set up:
// the directory entry's label on row 14 with the typing below it, "Redo from
// start" two rows below a rejected line, the toggler's list on row 14; the
// line naming the new board keeps row 25 meanwhile, and the legend takes
// that row while it is on.
TEST_F(CordcfgTmuxTest, NewBoardsScreensStandOnTheirRowsWithTheNoticeOnRow25) {
  auto session = Start(dir_.path());
  session->SendText("c");
  ASSERT_TRUE(session->WaitFor(" Cordvane Directory:"));
  std::vector<std::string> lines = Lines(session->Capture(), 25);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 12), FreshMenuRows("α"));
  EXPECT_EQ(lines[12], "");
  EXPECT_EQ(lines[13], " Cordvane Directory:");
  EXPECT_EQ(lines[24], NewBoard(dir_.path()));
  PaneCursor cursor = session->Cursor();
  EXPECT_EQ(cursor.row, 15);
  EXPECT_EQ(cursor.column, 1);
  session->SendKeys({"C-t"});
  EXPECT_TRUE(WaitForRow(*session, 25, Legend()));
  session->SendKeys({"C-t"});
  EXPECT_TRUE(WaitForRow(*session, 25, NewBoard(dir_.path())));
  session->SendText("a,b");
  session->SendKeys({"Enter"});
  ASSERT_TRUE(session->WaitFor("Redo from start"));
  lines = Lines(session->Capture(), 25);
  EXPECT_EQ(lines[14], "a,b");
  EXPECT_EQ(lines[15], "");
  EXPECT_EQ(lines[16], "Redo from start");
  EXPECT_EQ(lines[24], NewBoard(dir_.path()));
  EXPECT_EQ(session->Cursor().row, 18);
  session->SendText("c:\\cv");
  session->SendKeys({"Enter"});
  ASSERT_TRUE(session->WaitFor("<C>ordvane Directory:  C:\\CV\\"));
  EXPECT_TRUE(WaitForRow(*session, 25, ""));  // said once, on the first menu

  ScratchDir fresh;
  auto toggler = Start(fresh.path());
  toggler->SendText("d");
  ASSERT_TRUE(toggler->WaitFor("Type Letter to Toggle, ESC when done"));
  lines = Lines(toggler->Capture(), 25);
  EXPECT_EQ(lines[12], "");
  EXPECT_EQ(lines[13], " CD Drives: ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(lines[14], "");
  EXPECT_EQ(lines[15], "Type Letter to Toggle, ESC when done");
  EXPECT_EQ(lines[24], NewBoard(fresh.path()));
}

// The disc editor's row 25 tells where the slot's unique file is now, as
// cordvane would find it on the enabled drives D: and E:.
TEST_F(CordcfgTmuxTest, DiscEditorSaysWhereTheUniqueFileIsOnRow25) {
  mkdir((dir_ / "dosdevices").c_str(), 0755);
  mkdir((dir_ / "cd1").c_str(), 0755);
  mkdir((dir_ / "cd2").c_str(), 0755);
  ASSERT_EQ(symlink("../cd1", (dir_ / "dosdevices/d:").c_str()), 0);
  ASSERT_EQ(symlink("../cd2", (dir_ / "dosdevices/e:").c_str()), 0);
  for (const char* file : {"cd1/ONE.ID", "cd1/both.id", "cd2/BOTH.ID", "cd1/FIVE.ID", "cd2/E.ID"})
    WriteFile(dir_ / file, "");
  WriteFile(dir_ / "CORDVANE.CFG", "");
  std::string table;
  for (int drive = 1; drive <= 26; ++drive)
    table += drive == 4 || drive == 5 ? "-1 \r\n" : " 0 \r\n";
  WriteFile(dir_ / "DRIVES.CFG", table);
  const char* files[] = {"\\ONE.ID", "\\TWO.ID", "\\BOTH.ID", "\\GAMESCOLLECTION\\GALACTIC.EXE",
                         "\\FIVE.ID"};
  std::string catalogue;
  for (const char* file : files) {
    DiscRecord disc;
    disc.GroupNumber = 1.0f;
    disc.DiscName.Assign(std::string("Disc ") + file);
    disc.UniqueFile.Assign(file);
    catalogue += EncodeDisc(disc);
  }
  WriteFile(dir_ / "DISCS.DAT", catalogue);

  auto session = Start(dir_.path());
  session->SendText("e");
  ASSERT_TRUE(session->WaitFor("Edit CD Information"));
  const std::string answers[] = {
      "Found in drive D:",
      "Not in any drive now (D: E:)",
      "In D: E: at once: the file is not unique to one disc",
      "Not a DOS path: DOS takes it for \\GAMESCOL\\GALACTIC.EXE",
      "Found in D:, but D: counts as slot 1, whose file is there too: Disc \\ONE.ID",
  };
  for (const std::string& answer : answers) {
    EXPECT_TRUE(WaitForRow(*session, 25, answer)) << answer << "\n" << session->Capture();
    // Rows 1 to 24 are the slot's screen as ever: "Select:" on row 13 or 14.
    std::vector<std::string> lines = Lines(session->Capture(), 25);
    EXPECT_EQ(lines[&answer == &answers[0] ? 12 : 13], "Select:") << answer;
    session->SendText("n");
  }
  // A file typed is looked for once Enter takes it; the legend keeps row 25
  // while the line is typed.
  session->SendText("pppp");
  ASSERT_TRUE(WaitForRow(*session, 1, " Edit CD Information -  2 /40"));
  EXPECT_TRUE(WaitForRow(*session, 25, "Not in any drive now (D: E:)"));
  session->SendText("u");
  ASSERT_TRUE(session->WaitFor("Full path/filename of Unique File:"));
  EXPECT_TRUE(WaitForRow(*session, 25, ""));
  session->SendKeys({"C-t"});
  EXPECT_TRUE(WaitForRow(*session, 25, Legend()));
  session->SendText("\\E.ID");
  session->SendKeys({"C-t"});
  session->SendKeys({"Enter"});
  EXPECT_TRUE(WaitForRow(*session, 25, "Found in drive E:")) << session->Capture();
  EXPECT_EQ(Lines(session->Capture(), 25)[6], "<U>nique File Name: \\E.ID");
  session->SendText("rq");
  EXPECT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(ReadFile(dir_ / "DISCS.DAT").substr(244 + 204, 5), "\\E.ID");
}

TEST_F(CordcfgTmuxTest, TogglerShowsEnabledLettersBrightAndIdles) {
  WriteFile(dir_ / "CORDVANE.CFG", "");  // a board (no first start's notice)
  auto session = Start(dir_.path());
  session->SendText("d");
  ASSERT_TRUE(session->WaitFor("Type Letter to Toggle, ESC when done"));
  session->SendText("c");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::vector<std::string> lines = Lines(session->Capture(), 17);
  EXPECT_EQ(lines[13], " CD Drives: ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(lines[15], "Type Letter to Toggle, ESC when done");
  PaneScreen screen = session->CaptureScreen();
  for (int column = 13; column <= 38; ++column) {
    int expected = column == 15 ? 15 : 7;  // C is bright white, the others grey
    EXPECT_EQ(screen.cell(14, column).fg, expected) << column;
  }
  // Waiting for keys in the toggler costs next to no processor time.
  int pid = session->Pid();
  ASSERT_GT(pid, 0);
  long before = CpuTicks(pid);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  long used = CpuTicks(pid) - before;
  long ticks_per_second = sysconf(_SC_CLK_TCK);
  EXPECT_LT(static_cast<double>(used), 0.02 * 3 * static_cast<double>(ticks_per_second))
      << used << " ticks in 3 s";

  // A key sent within the Esc delay would make Alt with that key.
  session->SendKeys({"Escape"});
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(session->WaitFor("<E>dit Disc Information"));
  screen = session->CaptureScreen();
  EXPECT_EQ(screen.cell(7, 26).fg, 15);  // C in the menu's list
  session->SendText("q");
  EXPECT_EQ(session->WaitForExit(), 0);
  std::string table = ReadFile(dir_ / "DRIVES.CFG");
  EXPECT_EQ(table.substr(0, 15), " 0 \r\n 0 \r\n-1 \r\n");
}

// ESCDELAY lengthens the wait for the rest of a sequence after Esc: the
// toggler is still up well after a lone Esc, and closes once the wait is over.
TEST_F(CordcfgTmuxTest, EscdelayIsHonoured) {
  auto session = std::make_unique<TmuxSession>("cd '" + dir_.path() + "' && ESCDELAY=1500 exec " +
                                               CORDCFG_BIN);
  ASSERT_TRUE(session->WaitFor("Select:"));
  session->SendText("d");
  ASSERT_TRUE(session->WaitFor("Type Letter to Toggle, ESC when done"));
  auto sent = std::chrono::steady_clock::now();
  session->SendKeys({"Escape"});
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_NE(session->Capture().find("ESC when done"), std::string::npos)
      << "Esc was taken before ESCDELAY was over";
  auto closed = [&] { return session->Capture().find("ESC when done") == std::string::npos; };
  while (!closed() && std::chrono::steady_clock::now() - sent < std::chrono::seconds(8)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(closed()) << "the toggler did not close after Esc";
  EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(1500));
  session->SendText("q");
  EXPECT_EQ(session->WaitForExit(), 0);
}

TEST_F(CordcfgTmuxTest, DiscEditorTakesAGroupNumberAndAName) {
  auto session = Start(dir_.path());
  session->SendText("e");
  ASSERT_TRUE(session->WaitFor("Edit CD Information"));
  EXPECT_EQ(Lines(session->Capture(), 13),
            (std::vector<std::string>{" Edit CD Information -  1 /40", "", "<G>roup Number:  0",
                                      "<O>nline Group Name:", "O<f>fline Group Name:", "<C>D Name:",
                                      "<U>nique File Name:", "", "<N>ext entry", "", "<R>eturn", "",
                                      "Select:"}));
  session->SendText("g");
  ASSERT_TRUE(session->WaitFor("Group number in ProBoard:"));
  EXPECT_TRUE(session->Cursor().visible);
  session->SendText("2.5");
  session->SendKeys({"Enter"});
  ASSERT_TRUE(session->WaitFor("<G>roup Number:  2.5"));
  session->SendText("c");
  ASSERT_TRUE(session->WaitFor("CD name for ANSI/ASCII screen:"));
  session->SendText("Games, CD");
  session->SendKeys({"Enter"});
  ASSERT_TRUE(session->WaitFor("Redo from start"));
  session->SendText("\"Games, CD\"");
  session->SendKeys({"Enter"});
  ASSERT_TRUE(session->WaitFor("<C>D Name: Games, CD"));
  session->SendText("n");
  ASSERT_TRUE(session->WaitFor("<P>rev entry"));
  EXPECT_EQ(Lines(session->Capture(), 1)[0], " Edit CD Information -  2 /40");
  session->SendText("rq");
  EXPECT_EQ(session->WaitForExit(), 0);
  std::string catalogue = ReadFile(dir_ / "DISCS.DAT");
  EXPECT_EQ(catalogue.substr(0, 4), std::string("\x00\x00\x20\x40", 4));
  EXPECT_EQ(catalogue.substr(164, 9), "Games, CD");
}

TEST_F(CordcfgTmuxTest, FirstSetupFeedsTheUpdaterOnTheExampleBoard) {
  std::filesystem::copy(
      std::string(CORD_SOURCE_DIR) + "/examples/board", dir_.path(),
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
  mkdir((dir_ / "cdrom3").c_str(), 0755);
  std::string program_dir = dir_ / "c/CORDVANE";
  std::filesystem::remove(program_dir + "/CORDVANE.CFG");
  std::filesystem::remove(program_dir + "/DRIVES.CFG");
  std::string catalogue = ReadFile(program_dir + "/DISCS.DAT");

  auto session = Start(program_dir);
  for (const char* keys : {"cc:\\cordvane", "pc:\\pb", "tc:\\pb\\txt"}) {
    session->SendText(keys);
    session->SendKeys({"Enter"});
    ASSERT_TRUE(session->WaitFor("Select:"));
  }
  session->SendText("d");
  ASSERT_TRUE(session->WaitFor("Type Letter"));
  session->SendText("def");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  session->SendKeys({"Escape"});
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(session->WaitFor("<T>extfiles Directory: C:\\PB\\TXT\\"));
  session->SendText("q");
  ASSERT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(ReadFile(program_dir + "/DISCS.DAT"), catalogue);

  ProcessResult result = RunProgram(CORDVANE_BIN, program_dir);
  EXPECT_EQ(result.output, "");
  std::string ascii = ReadFile(dir_ / "c/PB/TXT/CORDVANE.ASC");
  EXPECT_NE(ascii.find("Drive D:  Ultimate Shareware Games"), std::string::npos) << ascii;
  EXPECT_EQ(ReadFile(dir_ / "c/PB/FGROUPS.PB").substr(200, 28), "Shareware Games CD  [online]");
}

// The first session of the README: the program directory typed does not
// exist yet. The quit says so below the menu and stays, with the typed work
// in memory; once the directory is there, Q saves all of it.
TEST_F(CordcfgTmuxTest, QuitThatCannotSaveStaysInTheMenuWithTheTypedWork) {
  auto session = Start(dir_.path());
  session->SendText("cc:\\cordvane");
  session->SendKeys({"Enter"});
  ASSERT_TRUE(session->WaitFor("<C>ordvane Directory:  C:\\CORDVANE\\"));
  session->SendText("eg3");
  session->SendKeys({"Enter"});
  ASSERT_TRUE(session->WaitFor("<G>roup Number:  3"));
  session->SendText("r");
  ASSERT_TRUE(session->WaitFor("<Q>uit to DOS"));
  session->SendText("q");
  ASSERT_TRUE(session->WaitFor("Path not found: nothing was saved"));
  const std::vector<std::string> below =
      WholeLinesRows({"Select:", "Path not found: nothing was saved",
                      "C:\\CORDVANE (" + dir_.path() + "/CORDVANE): No such file or directory",
                      "Correct the directory with C, P or T (or create it), then press Q again.",
                      "To leave without saving: press C, then Ctrl-C."});
  std::vector<std::string> lines = Lines(session->Capture(), 11 + static_cast<int>(below.size()));
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 11, lines.end()), below);
  EXPECT_EQ(ReadFile(dir_ / "CORDVANE.CFG"), "");  // written by nothing yet
  EXPECT_FALSE(FileExists(dir_ / "DRIVES.CFG"));

  mkdir((dir_ / "CORDVANE").c_str(), 0755);  // as the sysop would in another terminal
  session->SendText("q");
  ASSERT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(ReadFile(dir_ / "CORDVANE.CFG").substr(80, 12), "C:\\CORDVANE\\");
  std::string catalogue = ReadFile(dir_ / "CORDVANE/DISCS.DAT");
  ASSERT_EQ(catalogue.size(), 9760u);
  EXPECT_EQ(catalogue.substr(0, 4), std::string("\x00\x00\x40\x40", 4));  // 3.0
}

// On a terminal smaller than 80 x 25 the last row tells the size wanted,
// and the rows above it follow the cursor: the line typed after a "Redo
// from start" at the bottom of the screen stays in sight.
TEST_F(CordcfgTmuxTest, SmallTerminalShowsTheSizeWantedAndTheCursorRow) {
  auto session = Start(dir_.path());
  session->Resize(60, 10);
  ASSERT_TRUE(session->WaitFor("Needs a terminal of 80 x 25; this one is 60 x 10"));
  session->SendText("ec");
  ASSERT_TRUE(session->WaitFor("CD name for ANSI/ASCII screen:"));
  session->SendText("a,b");
  session->SendKeys({"Enter"});
  ASSERT_TRUE(session->WaitFor("Redo from start"));
  session->SendText("xyz");
  ASSERT_TRUE(session->WaitFor("xyz"));
  // Rows 9 to 17 of the console above the notice: the typing on the last.
  std::vector<std::string> lines = Lines(session->Capture(), 10);
  EXPECT_EQ(lines[0], "<N>ext entry");
  EXPECT_EQ(lines[5], "CD name for ANSI/ASCII screen: a,b");
  EXPECT_EQ(lines[7], "Redo from start");
  EXPECT_EQ(lines[8], "xyz");
  EXPECT_EQ(lines[9], "Needs a terminal of 80 x 25; this one is 60 x 10");
  PaneCursor cursor = session->Cursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.row, 9);
  EXPECT_EQ(cursor.column, 4);
  // Back to full size: the whole screen, no notice.
  session->Resize(80, 25);
  for (int i = 0; i < 250 && session->Capture().find("Needs a terminal") != std::string::npos;
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(Lines(session->Capture(), 1)[0], " Edit CD Information -  1 /40");
  session->SendKeys({"Enter"});
  ASSERT_TRUE(session->WaitFor("<C>D Name: xyz"));
  EXPECT_EQ(Lines(session->Capture(), 1)[0], " Edit CD Information -  1 /40");
  session->SendText("rq");
  EXPECT_EQ(session->WaitForExit(), 0);
}

// A locale whose character set is not UTF-8 gets the screen's glyphs in its
// own characters: Latin-1 letters as Latin-1 bytes, box drawing and Greek as
// ASCII look-alikes, and in the C locale ASCII only; never UTF-8 bytes.
TEST_F(CordcfgTmuxTest, LocaleWithoutUtf8GetsItsOwnCharacters) {
  DiscRecord disc;
  disc.DiscName.Assign("Caf\x82 \xc4\xc4 \xe0");  // é, two box lines and the alpha in code page 437
  disc.UniqueFile.Assign("\\X");
  WriteFile(dir_ / "DISCS.DAT", EncodeDisc(disc));
  ScratchDir locales;
  const bool latin1 = std::system(("localedef -i en_US -f ISO-8859-1 '" +
                                   (locales / "en_US.ISO-8859-1") + "' >/dev/null 2>&1")
                                      .c_str()) == 0;
  struct Case {
    std::string environment;
    std::string name_bytes;  // the disc's name as the terminal gets it
  };
  std::vector<Case> cases = {{"LC_ALL=C LANG=C", "Cafe -- a"}};
  if (latin1) {
    cases.push_back({"LOCPATH='" + locales.path() + "' LC_ALL=en_US.ISO-8859-1", "Caf\xe9 -- a"});
  }
  for (const Case& c : cases) {
    auto session = Start(dir_.path(), c.environment);
    session->RecordOutput();
    session->SendText("e");
    ASSERT_TRUE(session->WaitFor("Edit CD Information")) << c.environment;
    ASSERT_TRUE(session->WaitForOutput(c.name_bytes))
        << c.environment << ": " << session->RecordedOutput();
    const std::string output = session->RecordedOutput();
    for (unsigned char byte : output) {
      EXPECT_TRUE(byte < 0x80 || (latin1 && byte == 0xE9))
          << c.environment << ": byte " << int(byte);
    }
    session->SendText("rq");
    EXPECT_EQ(session->WaitForExit(), 0) << c.environment;
  }
  if (!latin1)
    GTEST_SKIP() << "localedef cannot make a Latin-1 locale here; the C locale was checked";
}

// A terminal that cannot address the cursor (TERM=dumb, or no TERM at all)
// gets the plain stream: the menu shows at once, as it is written, without a
// control sequence, and keys work as on the full screen.
TEST_F(CordcfgTmuxTest, TerminalWithoutCursorAddressingGetsTheMenuAsText) {
  struct Case {
    const char* name;
    const char* term;    // TERM for the pane
    const char* prefix;  // before the program on the command line
  };
  const Case cases[] = {{"dumb", "dumb", ""}, {"unset", "dumb", "env -u TERM "}};
  for (const Case& c : cases) {
    ScratchDir dir;
    TmuxSession session(
        "cd '" + dir.path() + "' && exec env LC_ALL=C.UTF-8 " + c.prefix + CORDCFG_BIN, c.term);
    ASSERT_TRUE(session.started());
    session.RecordOutput();
    ASSERT_TRUE(session.WaitFor("Select:")) << c.name << ":\n" << session.Capture();
    // A stream has no row 25: the new board's line follows the menu.
    std::vector<std::string> rows = FreshMenuRows("α");
    rows.push_back(NewBoard(dir.path()));
    EXPECT_EQ(Lines(session.Capture(), 13), rows) << c.name;
    session.SendText("tc:\\txt");
    session.SendKeys({"Enter"});
    ASSERT_TRUE(session.WaitFor("<T>extfiles Directory: C:\\TXT\\")) << c.name << ":\n"
                                                                     << session.Capture();
    // C:\TXT does not exist: the first Q warns, the second saves.
    session.SendText("q");
    ASSERT_TRUE(session.WaitFor("or press Q again to save anyway.")) << c.name << ":\n"
                                                                     << session.Capture();
    session.SendText("q");
    ASSERT_EQ(session.WaitForExit(), 0) << c.name;
    EXPECT_EQ(session.RecordedOutput().find('\x1b'), std::string::npos) << c.name;
    EXPECT_EQ(ReadFile(dir / "CORDVANE.CFG").substr(0, 7), "C:\\TXT\\") << c.name;
  }
}

#endif  // CORDCFG_BIN

}  // namespace
}  // namespace cord::test
