// SPDX-License-Identifier: MIT
// The configuration editor driven by scripted keys over the console model,
// on real files in scratch directories.
#include "editor/config_editor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "base/coding.h"
#include "base/failure.h"
#include "base/program_end_report.h"
#include "editor/editor_session.h"
#include "editor/menu_rows.h"
#include "editor/quit_notices.h"
#include "kit/files.h"
#include "kit/scratch_dir.h"
#include "kit/script_keys.h"
#include "platform/posix_fs.h"

namespace cord::test {
namespace {

TEST(ConfigEditorTest, FirstStartInAnEmptyDirectory) {
  ScratchDir dir;
  EditorSession session(dir.path());
  bool seen = false;
  session.keys.Type("q");
  session.keys.before_key = [&] {
    seen = true;
    // The menu as ever, and on the status line where the new board is set up.
    EXPECT_EQ(Rows(session.console, 1, 12), FreshMenuRows("\xe0"));
    EXPECT_EQ(Rows(session.console, 13, 24), std::vector<std::string>(12, ""));
    EXPECT_EQ(Trimmed(session.console, 25),
              NewBoardLine(std::filesystem::canonical(dir.path()).string()));
    EXPECT_EQ(session.console.row(), 13);  // the cursor below "Select:", as without it
    for (int column = 24; column <= 49; ++column) {
      EXPECT_EQ(session.console.cell(7, column).attr, 0x07) << column;  // all letters grey
    }
    // Only the settings file and the catalogue were created, both empty.
    EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"CORDVANE.CFG", "DISCS.DAT"}));
    EXPECT_EQ(ReadFile(dir / "CORDVANE.CFG"), "");
    EXPECT_EQ(ReadFile(dir / "DISCS.DAT"), "");
  };
  session.Run();
  EXPECT_TRUE(seen);
  EXPECT_TRUE(session.quit);
  // Quitting writes everything, changed or not.
  EXPECT_EQ(ReadFile(dir / "CORDVANE.CFG"), std::string(240, ' '));
  std::string drives;
  for (int i = 0; i < 26; ++i) drives += " 0 \r\n";
  EXPECT_EQ(ReadFile(dir / "DRIVES.CFG"), drives);
  EXPECT_EQ(ReadFile(dir / "DISCS.DAT"), std::string(9760, '\0'));
}

TEST(ConfigEditorTest, DirectoryEntriesAreCompletedAndUpperCased) {
  struct Case {
    const char* keys;
    std::size_t offset;  // of the field in the settings record
    std::string stored;
  };
  const Case cases[] = {
      {"pc:\\bbs\r", 160, "C:\\BBS\\"},
      {"c\r", 80, "\\"},
      {"t  c:\\pb\\txt\\  \r", 0, "C:\\PB\\TXT\\"},
      // A comma is no part of a DOS name: typed in quotes for the text-files
      // directory, which the quit does not check, it is stored as typed.
      {"t\"c:\\my, dir\"\r", 0, "C:\\MY, DIR\\"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    EditorSession session(dir.path());
    // A second Q saves past the warning of a directory that does not exist.
    session.keys.Type(std::string(c.keys) + "qq");
    session.Run();
    std::string settings = ReadFile(dir / "CORDVANE.CFG");
    std::string expected = c.stored;
    expected.resize(80, ' ');
    EXPECT_EQ(settings.substr(c.offset, 80), expected) << c.keys;
  }
}

TEST(ConfigEditorTest, DirectoryEntryScreenAndMenuAfterIt) {
  ScratchDir dir;
  EditorSession session(dir.path());
  session.keys.Type("pc:\\bbs");
  session.keys.before_key = [&] {
    if (session.keys.left() == 0) {
      // The label stands below an empty line under "Select:", the typing below it.
      EXPECT_EQ(Trimmed(session.console, 14), " ProBoard Directory:");
      EXPECT_EQ(Trimmed(session.console, 15), "c:\\bb");
    }
  };
  session.keys.Type("\r");
  session.Run();
  EXPECT_EQ(Trimmed(session.console, 5), "<P>roBoard Directory:  C:\\BBS\\");
}

// A key that does nothing leaves the screen as it stands, on a board and on
// a first start, whose notice keeps row 25 until an action.
TEST(ConfigEditorTest, UnknownKeyChangesNothingOnScreen) {
  for (bool first_start : {false, true}) {
    SCOPED_TRACE(first_start ? "first start" : "a board");
    ScratchDir dir;
    if (!first_start) WriteFile(dir / "CORDVANE.CFG", "");  // no first start's notice
    EditorSession session(dir.path());
    std::vector<std::string> first;
    int calls = 0;
    session.keys.Type("x\x1b").Extended(72).Type("q");
    session.keys.before_key = [&] {
      if (calls++ == 0)
        first = Rows(session.console, 1, 25);
      else
        EXPECT_EQ(Rows(session.console, 1, 25), first);
    };
    session.Run();
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(first.back().empty(), !first_start);
    EXPECT_EQ(ListDir(dir.path()),
              (std::vector<std::string>{"CORDVANE.CFG", "DISCS.DAT", "DRIVES.CFG"}));
  }
}

TEST(ConfigEditorTest, TogglerSwitchesLettersAndRedrawsInPlace) {
  ScratchDir dir;
  // A hand-edited table: A is 1, B is -1.
  std::string table = "1\r\n-1\r\n";
  WriteFile(dir / "DRIVES.CFG", table);
  WriteFile(dir / "CORDVANE.CFG", "");  // a board (no first start's notice)
  EditorSession session(dir.path());
  std::vector<std::vector<std::string>> screens;
  std::vector<std::array<uint8_t, 3>> colours;  // letters A, B, C on the list row
  session.keys.before_key = [&] {
    screens.push_back(Rows(session.console, 1, 25));
    colours.push_back({session.console.cell(14, 13).attr, session.console.cell(14, 14).attr,
                       session.console.cell(14, 15).attr});
  };
  session.keys.Type("d")
      .Type("c")
      .Type("C")
      .Type("a")
      .Type("A")
      .Type("1")
      .Extended(72)
      .Type("\x1b")
      .Type("q");
  session.Run();
  ASSERT_EQ(screens.size(), 9u);
  // In the toggler: an empty row under "Select:", then the list on row 14.
  const std::vector<std::string>& toggler = screens[1];
  EXPECT_EQ(toggler[13 - 1], "");
  EXPECT_EQ(toggler[14 - 1], " CD Drives: ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(toggler[15 - 1], "");
  EXPECT_EQ(toggler[16 - 1], "Type Letter to Toggle, ESC when done");
  const uint8_t kBright = 0x0f, kGrey = 0x07;
  EXPECT_EQ(colours[1], (std::array<uint8_t, 3>{kBright, kBright, kGrey}));    // A=1 shows enabled
  EXPECT_EQ(colours[2], (std::array<uint8_t, 3>{kBright, kBright, kBright}));  // c
  EXPECT_EQ(colours[3], (std::array<uint8_t, 3>{kBright, kBright, kGrey}));    // C again
  EXPECT_EQ(colours[4], (std::array<uint8_t, 3>{kBright, kBright, kGrey}));    // a: 1 becomes -1
  EXPECT_EQ(colours[5], (std::array<uint8_t, 3>{kGrey, kBright, kGrey}));      // A: -1 becomes 0
  // The redraw leaves the rest of the screen where it was.
  for (std::size_t i = 2; i <= 7; ++i) {
    EXPECT_EQ(screens[i][16 - 1], toggler[16 - 1]) << i;
    EXPECT_EQ(screens[i][17 - 1], "") << i;
  }
  EXPECT_EQ(screens[8][18 - 1], "");
  std::string expected = " 0 \r\n-1 \r\n";
  for (int i = 0; i < 24; ++i) expected += " 0 \r\n";
  EXPECT_EQ(ReadFile(dir / "DRIVES.CFG"), expected);
}

TEST(ConfigEditorTest, EscAtOnceLeavesTheTableAsItWas) {
  ScratchDir dir;
  WriteFile(dir / "DRIVES.CFG", "1\r\n");
  EditorSession session(dir.path());
  session.keys.Type("d\x1bq");
  session.Run();
  EXPECT_TRUE(ReadFile(dir / "DRIVES.CFG").starts_with(" 1 \r\n 0 \r\n"));
}

TEST(ConfigEditorTest, ColourOfZStaysInForceAfterTheList) {
  ScratchDir dir;
  std::string table;
  for (int i = 0; i < 26; ++i) table += i == 25 ? "-1\r\n" : "0\r\n";
  WriteFile(dir / "DRIVES.CFG", table);
  EditorSession session(dir.path());
  session.keys.Type("xq");
  std::vector<uint8_t> select_attr;
  session.keys.before_key = [&] { select_attr.push_back(session.console.cell(12, 1).attr); };
  session.Run();
  // The first menu's lines below the list are bright; so is every line of the
  // redrawn menu, cleared in that colour.
  EXPECT_EQ(select_attr, (std::vector<uint8_t>{0x0f, 0x0f}));
}

TEST(ConfigEditorTest, DiscEditorScreensAndKeys) {
  ScratchDir dir;
  EditorSession session(dir.path());
  std::vector<std::vector<std::string>> screens;
  session.keys.before_key = [&] { screens.push_back(Rows(session.console, 1, 25)); };
  session.keys.Type("e");                                // screen 1: slot 1
  session.keys.Type("p");                                // still slot 1
  session.keys.Type("g2.5\r");                           // group 2.5
  session.keys.Type("o" + std::string(90, 'x') + "\r");  // cut to 80
  session.keys.Type("cGames, CD\rGAMES\r");              // comma: redo, then accepted
  session.keys.Type("u\\ABC.TXT\r");
  session.keys.Type("n");
  session.keys.Type("r");
  session.keys.Type("q");
  session.Run();
  ASSERT_TRUE(session.quit);

  const std::vector<std::string> fresh = {" Edit CD Information -  1 /40",
                                          "",
                                          "<G>roup Number:  0",
                                          "<O>nline Group Name:",
                                          "O<f>fline Group Name:",
                                          "<C>D Name:",
                                          "<U>nique File Name:",
                                          "",
                                          "<N>ext entry",
                                          "",
                                          "<R>eturn",
                                          "",
                                          "Select:",
                                          "",
                                          "",
                                          "",
                                          "",
                                          "",
                                          "",
                                          "",
                                          "",
                                          "",
                                          "",
                                          "",
                                          ""};
  EXPECT_EQ(screens[1], fresh);
  EXPECT_EQ(screens[2], fresh);  // P on slot 1 did nothing

  // Key screens[k] is taken before key k; find the redraw after each field.
  auto find_screen = [&](const std::string& row) {
    for (const auto& screen : screens) {
      for (const auto& r : screen)
        if (r == row) return true;
    }
    return false;
  };
  EXPECT_TRUE(find_screen("<G>roup Number:  2.5"));
  EXPECT_TRUE(find_screen("Redo from start"));
  EXPECT_TRUE(find_screen(" Edit CD Information -  2 /40"));
  // A name of 80 x is too long for the rest of the row: it starts on the next.
  EXPECT_TRUE(find_screen("<O>nline Group Name:"));
  EXPECT_TRUE(find_screen(std::string(80, 'x')));

  std::string catalogue = ReadFile(dir / "DISCS.DAT");
  ASSERT_EQ(catalogue.size(), 9760u);
  EXPECT_EQ(DecodeFloat(catalogue.data()), 2.5f);
  EXPECT_EQ(catalogue.substr(4, 80), std::string(80, 'x'));
  // Showing a slot cleans its fields: the untouched name is saved as blanks.
  EXPECT_EQ(catalogue.substr(84, 80), std::string(80, ' '));
  EXPECT_EQ(catalogue.substr(164, 40), "GAMES" + std::string(35, ' '));
  EXPECT_EQ(catalogue.substr(204, 40), "\\ABC.TXT" + std::string(32, ' '));
  EXPECT_EQ(catalogue.substr(244 + 4, 80), std::string(80, ' '));  // slot 2 was shown too
  EXPECT_EQ(catalogue.substr(488), std::string(9760 - 488, '\0'));
}

TEST(ConfigEditorTest, PrevAndNextStopAtTheEnds) {
  ScratchDir dir;
  EditorSession session(dir.path());
  std::vector<std::string> headers;
  std::vector<std::string> moves;
  session.keys.before_key = [&] {
    headers.push_back(Trimmed(session.console, 1));
    moves.push_back(Trimmed(session.console, 9) + "|" + Trimmed(session.console, 10));
  };
  session.keys.Type("e" + std::string(41, 'n') + "pr q");
  session.Run();
  // headers[0] is the main menu; then slot 1 ... 40, 40 again, 39.
  EXPECT_EQ(headers[1], " Edit CD Information -  1 /40");
  EXPECT_EQ(headers[40], " Edit CD Information -  40 /40");
  EXPECT_EQ(headers[41], " Edit CD Information -  40 /40");
  EXPECT_EQ(headers[42], " Edit CD Information -  40 /40");
  EXPECT_EQ(headers[43], " Edit CD Information -  39 /40");
  EXPECT_EQ(moves[1], "<N>ext entry|");
  EXPECT_EQ(moves[2], "<P>rev entry|<N>ext entry");
  EXPECT_EQ(moves[40], "<P>rev entry|");
}

TEST(ConfigEditorTest, CatalogueBeyondFortyRecordsIsKept) {
  ScratchDir dir;
  std::string fifty;
  for (int k = 1; k <= 50; ++k) {
    std::string record(244, static_cast<char>('A' + k % 26));
    EncodeFloat(record.data(), static_cast<float>(k));
    fifty += record;
  }
  WriteFile(dir / "DISCS.DAT", fifty);
  EditorSession session(dir.path());
  session.keys.Type("q");
  session.Run();
  std::string after = ReadFile(dir / "DISCS.DAT");
  ASSERT_EQ(after.size(), fifty.size());
  EXPECT_EQ(after, fifty);
}

TEST(ConfigEditorTest, LongerSettingsFileKeepsItsTail) {
  ScratchDir dir;
  WriteFile(dir / "CORDVANE.CFG", std::string(240, ' ') + "extra");
  EditorSession session(dir.path());
  session.keys.Type("pc:\\pb\rqq");  // C:\PB does not exist: saved at the second Q
  session.Run();
  std::string after = ReadFile(dir / "CORDVANE.CFG");
  EXPECT_EQ(after.size(), 245u);
  EXPECT_EQ(after.substr(160, 6), "C:\\PB\\");
  EXPECT_EQ(after.substr(240), "extra");
}

TEST(ConfigEditorTest, MissingProgramDirectoryDoesNotLockTheSysopOut) {
  ScratchDir dir;
  std::string settings(240, ' ');
  settings.replace(80, 8, "C:\\GONE\\");
  WriteFile(dir / "CORDVANE.CFG", settings);
  EditorSession session(dir.path());
  bool started = false;
  session.keys.before_key = [&] {
    if (!started) {
      started = true;
      EXPECT_EQ(Trimmed(session.console, 4), "<C>ordvane Directory:  C:\\GONE\\");
      EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"CORDVANE.CFG"}));
    }
  };
  // The sysop makes the directory in another window while the editor runs,
  // spelled in lower case on the host.
  session.keys.before_key = [&, inner = session.keys.before_key] {
    inner();
    mkdir((dir / "cv").c_str(), 0755);
  };
  session.keys.Type("cc:\\cv\rq");
  session.Run();
  EXPECT_TRUE(started);
  EXPECT_TRUE(session.quit);
  EXPECT_EQ(ReadFile(dir / "cv/DISCS.DAT"), std::string(9760, '\0'));
}

TEST(ConfigEditorTest, CorrectingAMissingProgramDirectoryKeepsThatCatalogue) {
  // A quit into a missing directory, then a start that corrects it: the
  // catalogue in the corrected directory must not be blanked.
  ScratchDir dir;
  std::string settings(240, ' ');
  settings.replace(80, 8, "C:\\GONE\\");
  WriteFile(dir / "CORDVANE.CFG", settings);
  std::string record(244, 'r');
  EncodeFloat(record.data(), 7.0f);
  std::string catalogue = record + std::string(9760 - 244, '\0') + record;  // 41 records
  WriteFile(dir / "CV/DISCS.DAT", catalogue);
  {
    EditorSession session(dir.path());
    session.keys.Type("cc:\\cv\rq");
    session.Run();
    EXPECT_TRUE(session.quit);
  }
  EXPECT_EQ(ReadFile(dir / "CV/DISCS.DAT"), catalogue);
  // Typed into the fresh slots, the sysop's entries are what is saved.
  WriteFile(dir / "CORDVANE.CFG", settings);
  {
    EditorSession session(dir.path());
    session.keys.Type("cc:\\cv\reg3\rrq");
    session.Run();
    EXPECT_TRUE(session.quit);
  }
  std::string after = ReadFile(dir / "CV/DISCS.DAT");
  EXPECT_EQ(DecodeFloat(after.data()), 3.0f);
  EXPECT_EQ(after.substr(9760), record);
}

// A quit that cannot write one of the three files writes none of them: the
// failure and what failed stand below the menu, which stays with everything
// typed, and a second Q after the directory is corrected saves it all.
TEST(ConfigEditorTest, QuitIntoAMissingDirectoryKeepsTheTypedWork) {
  ScratchDir dir;
  EditorSession session(dir.path());
  session.keys.Type(
      "cc:\\gone\rdc\x1b"
      "eg5\rr"
      "q");
  bool checked = false;
  session.keys.before_key = [&] {
    if (session.keys.left() != 1 || checked) return;
    checked = true;
    // Before the second Q: the first one saved nothing and said why.
    const std::vector<std::string> rows =
        WholeLinesRows({"Select:", "Path not found: nothing was saved",
                        "C:\\GONE (" + dir.path() + "/GONE): No such file or directory",
                        "Correct the directory with C, P or T (or create it), then press Q again.",
                        "To leave without saving: press C, then Ctrl-C.", ""});
    EXPECT_EQ(Rows(session.console, 12, 11 + static_cast<int>(rows.size())), rows);
    EXPECT_EQ(Trimmed(session.console, 25), "Path not found: nothing was saved");
    EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"CORDVANE.CFG", "DISCS.DAT"}));
    EXPECT_EQ(ReadFile(dir / "CORDVANE.CFG"), "");
    mkdir((dir / "GONE").c_str(), 0755);  // the sysop makes it in another window
  };
  session.keys.Type("q");
  session.Run();
  EXPECT_TRUE(checked);
  EXPECT_TRUE(session.quit);
  EXPECT_EQ(ReadFile(dir / "CORDVANE.CFG").substr(80, 8), "C:\\GONE\\");
  EXPECT_EQ(ReadFile(dir / "DRIVES.CFG").substr(10, 5), "-1 \r\n");  // drive C: on
  std::string catalogue = ReadFile(dir / "GONE/DISCS.DAT");
  ASSERT_EQ(catalogue.size(), 9760u);
  EXPECT_EQ(DecodeFloat(catalogue.data()), 5.0f);
  EXPECT_EQ(ReadFile(dir / "DISCS.DAT"), "");  // the old catalogue stays as it was
}

// A ProBoard or text-files directory that does not exist is no refusal (the
// updater needs it only when it runs), but the first Q warns of it below the
// menu and saves nothing; a Q right after that saves. Any other key between
// the two makes the next Q warn again.
TEST(ConfigEditorTest, QuitWarnsOfAMissingProBoardOrTextFilesDirectory) {
  struct Case {
    const char* name;
    const char* keys;                   // before the quits
    std::vector<std::string> warnings;  // one per missing directory
    const char* quits;                  // the keys of quitting
    bool saved;
  };
  const std::string pb =
      "Warning: ProBoard directory C:\\BP\\ not found; cordvane stops until it exists.";
  const std::string txt =
      "Warning: text-files directory C:\\PB\\TEXT\\ not found; cordvane stops until it exists.";
  const Case cases[] = {
      {"ProBoard directory", "pc:\\bp\r", {pb}, "qq", true},
      {"text-files directory", "tc:\\pb\\text\r", {txt}, "qq", true},
      {"both", "pc:\\bp\rtc:\\pb\\text\r", {pb, txt}, "qq", true},
      {"a key between the quits", "pc:\\bp\r", {pb}, "qxq", false},
      {"both there", "pc:\\pb\rtc:\\pb\\txt\r", {}, "q", true},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    std::filesystem::create_directories(dir / "PB/TXT");
    std::string settings(240, ' ');
    settings.replace(80, 2, "C:");  // the program directory: the start directory
    WriteFile(dir / "CORDVANE.CFG", settings);
    EditorSession session(dir.path());
    session.keys.Type(c.keys);
    std::size_t warned = 0;
    session.keys.before_key = [&] {
      // Right after the first Q: it saved nothing and said why.
      if (session.keys.left() != std::strlen(c.quits) - 1 || c.warnings.empty()) return;
      ++warned;
      std::vector<std::string> lines = c.warnings;
      lines.push_back("Correct it with P or T (or create it), or press Q again to save anyway.");
      const std::vector<std::string> rows = WholeLinesRows(lines);
      EXPECT_EQ(Rows(session.console, 13, 12 + static_cast<int>(rows.size())), rows) << c.name;
      EXPECT_EQ(Trimmed(session.console, 25),
                "Not saved yet: cordvane would not find a directory (below); Q again saves")
          << c.name;
      EXPECT_EQ(ReadFile(dir / "CORDVANE.CFG"), settings) << c.name;
    };
    session.keys.Type(c.quits);
    session.Run();
    EXPECT_EQ(warned, c.warnings.empty() ? 0u : 1u) << c.name;
    EXPECT_EQ(session.quit, c.saved) << c.name;
    EXPECT_EQ(ReadFile(dir / "CORDVANE.CFG") != settings, c.saved) << c.name;
  }
}

// Each file the quit writes is checked: a directory standing where the file
// goes (DOS's access error, 75; made while the editor runs, as a directory
// there at the start stops the start) and a drive without an entry (68) are
// found before anything is written.
TEST(ConfigEditorTest, QuitChecksEveryFileBeforeWritingAny) {
  struct Case {
    const char* name;
    const char* keys;
    const char* directory;  // made where a file goes ("" none)
    const char* message;
    std::string detail;  // the detail line, "HOST" for the start directory
    std::string hint;    // what to do, above the way out without saving
  };
  const Case cases[] = {
      {"drive table is a directory", "q", "DRIVES.CFG", "Path/File access error: nothing was saved",
       "C:\\DRIVES.CFG (HOST/DRIVES.CFG): Is a directory",
       "A directory stands where C:\\DRIVES.CFG goes: move it away, then press Q again."},
      {"catalogue is a directory", "q", "CV/DISCS.DAT", "Path/File access error: nothing was saved",
       "C:\\CV\\DISCS.DAT (HOST/CV/DISCS.DAT): Is a directory",
       "A directory stands where C:\\CV\\DISCS.DAT goes: move it away, then press Q again."},
      {"program directory on a drive without entry", "cq:\\cv\rq", "",
       "Device unavailable: nothing was saved", "Q: has no entry in dosdevices",
       "Correct the directory with C, P or T (or create it), then press Q again."},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    std::string settings(240, ' ');
    settings.replace(80, 6, "C:\\CV\\");
    WriteFile(dir / "CORDVANE.CFG", settings);
    mkdir((dir / "CV").c_str(), 0755);
    EditorSession session(dir.path());
    session.keys.before_key = [&] {
      if (*c.directory == '\0') return;
      std::filesystem::remove(dir / c.directory);
      mkdir((dir / c.directory).c_str(), 0755);
    };
    session.keys.Type(c.keys);
    session.Run();
    EXPECT_FALSE(session.quit) << c.name;  // the keys ran out in the menu
    EXPECT_EQ(ReadFile(dir / "CORDVANE.CFG"), settings) << c.name;
    // The catalogue the start created empty stays empty.
    if (!std::filesystem::is_directory(dir / "CV/DISCS.DAT")) {
      EXPECT_EQ(ReadFile(dir / "CV/DISCS.DAT"), "") << c.name;
    }
    EXPECT_EQ(Trimmed(session.console, 13), c.message) << c.name;
    std::string detail = c.detail;
    if (std::size_t host = detail.find("HOST"); host != std::string::npos)
      detail.replace(host, 4, dir.path());
    const std::vector<std::string> rows = WholeLinesRows({detail, c.hint, kLeaveWithoutSaving});
    EXPECT_EQ(Rows(session.console, 14, 13 + static_cast<int>(rows.size())), rows) << c.name;
  }
}

// A directory where the editor's file is wanted opens as DOS opens it: the
// probe of the drive table prints 75 and what it is, then stops with STOP and
// the same detail; the settings file is a stop report with its detail.
TEST(ConfigEditorTest, DirectoryWhereAFileIsWantedStopsTheStart) {
  struct Case {
    const char* directory;
    std::vector<std::string> rows;  // from row 1, "HOST" for the start directory
  };
  const Case cases[] = {
      {"DRIVES.CFG",
       {" 75            0", "C:\\DRIVES.CFG (HOST/DRIVES.CFG): Is a directory", "", "",
        "STOP in line 0 of module CORDCFG  at address ",
        "C:\\DRIVES.CFG (HOST/DRIVES.CFG): Is a directory"}},
      {"CORDVANE.CFG",
       {"", "Path/File access error in line 0 of module CORDCFG  at address ",
        "C:\\CORDVANE.CFG (HOST/CORDVANE.CFG): Is a directory"}},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    mkdir((dir / c.directory).c_str(), 0755);
    EditorSession session(dir.path());
    session.keys.Type("q");
    session.Run();
    EXPECT_FALSE(session.quit) << c.directory;
    EXPECT_EQ(session.keys.left(), 1u) << c.directory;
    std::vector<std::string> lines = c.rows;
    for (std::string& line : lines) {
      if (std::size_t host = line.find("HOST"); host != std::string::npos)
        line.replace(host, 4, dir.path());
    }
    const std::vector<std::string> rows = WholeLinesRows(lines);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::string row = Trimmed(session.console, static_cast<int>(i) + 1);
      EXPECT_EQ(row.substr(0, rows[i].size()), rows[i]) << c.directory << " row " << i + 1;
    }
    EXPECT_FALSE(FileExists(dir / "DISCS.DAT"))
        << c.directory;  // the start stopped before the catalogue
  }
}

TEST(ConfigEditorTest, OtherStartFailuresStayFatal) {
  ScratchDir dir;
  std::string settings(240, ' ');
  settings.replace(80, 6, "Q:\\CV\\");  // a drive that does not exist
  WriteFile(dir / "CORDVANE.CFG", settings);
  EditorSession session(dir.path());
  session.keys.Type("q");
  session.Run();
  EXPECT_FALSE(session.quit);
  EXPECT_EQ(session.keys.left(), 1u);
  EXPECT_EQ(ReadFile(dir / "CORDVANE.CFG"), settings);
}

}  // namespace
}  // namespace cord::test
