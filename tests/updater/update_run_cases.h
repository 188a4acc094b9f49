// SPDX-License-Identifier: MIT
// The cases of the update run on small boards, each a function of where the
// board lies: the in-memory tier runs every one in this process over a
// MemoryFs, the process tier a few of them as the real program on disk.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "updater/board_fixture.h"

namespace cord::test::run_cases {

const std::string kAnsiFooter = "\x1b[0mDisc status by CORDVANE v1.0\xe0\r\n";
const std::string kAsciiFooter = "Disc status by CORDVANE v1.0\xe0\r\n";

inline std::string Name80(const std::string& text) {
  std::string name = text;
  name.resize(80, ' ');
  return name;
}

// What a run printed after its stop report's own line: the detail line.
inline std::string AfterReport(const std::string& output) {
  std::size_t at = output.find(" at address ");
  if (at == std::string::npos) return "(no stop report)";
  return output.substr(output.find('\n', at) + 1);
}

// The host path of a name below drive C:'s root, as a detail line names it.
inline std::string HostPath(const Board& board, const std::string& relative = "") {
  std::string path = board.c(relative);
  if (board.where() == Board::Where::kDisk) return std::filesystem::canonical(path).string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The board of the whole-run example: D enabled, entry 1 feeds group 2.
inline void WholeRunBoard(Board& board, bool disc_present) {
  board.StandardSettings();
  board.Drives("D");
  board.Catalogue(
      {Board::Disc(2.0f, "Games CD (online)", "Games CD (offline)", "GAMES", "\\ABC.TXT")});
  board.GroupFile(Board::Groups(3));
  board.Templates("\x1b[1mDrive D: " + Placeholder('D', 16) + "\r\nbye\r\n",
                  "Drive D: " + Placeholder('D', 16) + "\r\nbye\r\n");
  std::string root = board.MapDrive('D');
  board.tree().Write(root + (disc_present ? "/ABC.TXT" : "/OTHER.TXT"), "x");
}

inline void WholeRunWithTheDiscPresentOrAbsent(Board::Where where) {
  for (bool present : {true, false}) {
    Board board(where);
    WholeRunBoard(board, present);
    std::string before = board.Read("PB/FGROUPS.PB");
    ProcessResult result = board.Run();
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output, "") << present;

    std::string after = board.Read("PB/FGROUPS.PB");
    ASSERT_EQ(after.size(), 300u);
    EXPECT_EQ(after.substr(0, 100), before.substr(0, 100));
    EXPECT_EQ(after.substr(100, 80), Name80(present ? "Games CD (online)" : "Games CD (offline)"));
    EXPECT_EQ(after.substr(180), before.substr(180));

    std::string field = present ? "GAMES           " : "Unrecognized CD!";
    EXPECT_EQ(board.Read("PB/TXT/CORDVANE.ANS"),
              "\x1b[1mDrive D: " + field + "\r\nbye\r\n" + kAnsiFooter);
    EXPECT_EQ(board.Read("PB/TXT/CORDVANE.ASC"),
              "Drive D: " + field + "\r\nbye\r\n" + kAsciiFooter);
  }
}

inline void NoDriveEnabledCopiesTemplatesAndKeepsGroups(Board::Where where) {
  Board board(where);
  board.StandardSettings();
  board.Drives("");
  board.Catalogue({Board::Disc(3.0f, "on", "off", "X", "\\X")});
  board.GroupFile(Board::Groups(5));
  board.Templates("ansi\x1b[0m\r\n", "ascii\r\n");
  EXPECT_EQ(board.Run().exit_status, 0);
  EXPECT_EQ(board.Read("PB/FGROUPS.PB"), Board::Groups(5));
  EXPECT_EQ(board.Read("PB/TXT/CORDVANE.ANS"), "ansi\x1b[0m\r\n" + kAnsiFooter);
  EXPECT_EQ(board.Read("PB/TXT/CORDVANE.ASC"), "ascii\r\n" + kAsciiFooter);
}

inline void MissingInputsGiveTheirLineAndWriteNothing(Board::Where where) {
  struct Case {
    int files;  // how many of settings, drive table, catalogue exist
    const char* line;
    const char* dos_name;  // in the line after it, with the host path it led to
    const char* path;      // below C:
  };
  const Case cases[] = {
      {0, "ERROR: CORDVANE.CFG not found in current directory! Run CORDCFG!\n", "C:\\CORDVANE.CFG",
       "CORDVANE.CFG"},
      {1, "ERROR: DRIVES.CFG not found in current directory! Run CORDCFG!\n", "C:\\DRIVES.CFG",
       "DRIVES.CFG"},
      {2, "ERROR: DISCS.DAT not found in the Cordvane directory! Run CORDCFG!\n",
       "C:\\CV\\DISCS.DAT", "CV/DISCS.DAT"},
  };
  for (const Case& c : cases) {
    Board board(where);
    if (c.files >= 1) board.StandardSettings();
    if (c.files >= 2) board.Drives("D");
    board.GroupFile(Board::Groups(2));
    board.Templates("a", "b");
    board.Write("PB/TXT/CORDVANE.ANS", "old ansi");
    std::vector<std::string> root_before = board.List();
    ProcessResult result = board.Run();
    EXPECT_EQ(result.exit_status, 0);
    // The line after it says where the file was looked for.
    EXPECT_EQ(result.output, std::string(c.line) + c.dos_name + " (" + board.c(c.path) +
                                 "): No such file or directory\n");
    EXPECT_EQ(board.List(), root_before);
    EXPECT_EQ(board.List("CV"), (std::vector<std::string>{"CORDVANE.ANS", "CORDVANE.ASC"}));
    EXPECT_EQ(board.Read("PB/TXT/CORDVANE.ANS"), "old ansi");
    EXPECT_FALSE(board.Exists("PB/TXT/CORDVANE.ASC"));
    EXPECT_EQ(board.Read("PB/FGROUPS.PB"), Board::Groups(2));
  }
}

// A run that the probe's handler or a fatal stop ends leaves the screens and
// the group file exactly as they were, with no new file beside them.
inline void ExpectUntouched(const Board& board) {
  EXPECT_EQ(board.Read("PB/FGROUPS.PB"), Board::Groups(3));
  EXPECT_EQ(board.Read("PB/TXT/CORDVANE.ANS"), "old ansi");
  EXPECT_EQ(board.Read("PB/TXT/CORDVANE.ASC"), "old ascii");
  EXPECT_EQ(board.List("PB"), (std::vector<std::string>{"FGROUPS.PB", "TXT"}));
  EXPECT_EQ(board.List("PB/TXT"), (std::vector<std::string>{"CORDVANE.ANS", "CORDVANE.ASC"}));
}

inline void ProbeRefusalWritesTheNumberLineAndEndsTheRun(Board::Where where) {
  Board board(where);
  board.StandardSettings();
  board.Drives("D");
  board.Catalogue({Board::Disc(2.0f, "on", "off", "X", "\\A+B.TXT")});
  board.GroupFile(Board::Groups(3));
  board.Templates("D: " + Placeholder('D', 5), "D: " + Placeholder('D', 5));
  board.Write("PB/TXT/CORDVANE.ANS", "old ansi");
  board.Write("PB/TXT/CORDVANE.ASC", "old ascii");
  board.MapDrive('D');
  ProcessResult result = board.Run();
  EXPECT_EQ(result.exit_status, 0);
  // The number line as ever, then what failed.
  EXPECT_EQ(result.output,
            " 64 " + std::string(10, ' ') + " 0 \nD:\\A+B.TXT: not a name DOS accepts\n");
  ExpectUntouched(board);
}

// A drive whose map entry leads nowhere reads as an empty drive, as the DOS
// program would show it, and the run says which drive, what is wrong and the
// fix; an empty folder beside it is an empty drive and says nothing.
inline void BrokenDriveReadsAsEmptyAndIsTold(Board::Where where) {
  Board board(where);
  board.StandardSettings();
  board.Drives("DE");
  board.Catalogue({Board::Disc(2.0f, "on", "off", "X", "\\X.ID")});
  board.GroupFile(Board::Groups(3));
  board.Templates(Placeholder('D', 20) + Placeholder('E', 20),
                  Placeholder('D', 20) + Placeholder('E', 20));
  // D: leads where E:'s folder would have a neighbour that was never made.
  const std::string gone = board.MapDrive('E') + "_gone";
  board.Link("dosdevices/d:", gone);
  ProcessResult result = board.Run();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, "Drive D: is broken, read as empty: dosdevices/d: leads to " + gone +
                               ", which does not exist; mount the drive there, or correct "
                               "dosdevices/d:\n");
  EXPECT_TRUE(board.Read("PB/TXT/CORDVANE.ASC")
                  .starts_with("Unrecognized CD!    Unrecognized CD!    Disc status by CORDVANE"));
  EXPECT_EQ(board.Read("PB/FGROUPS.PB").substr(100, 3), "off");
}

inline void MissingDriveLetterIsNotAbsence(Board::Where where) {
  Board board(where);
  board.StandardSettings();
  board.Drives("Q");
  board.Catalogue({Board::Disc(2.0f, "on", "off", "X", "\\A.TXT")});
  board.GroupFile(Board::Groups(3));
  board.Templates(Placeholder('Q', 5), Placeholder('Q', 5));
  board.Write("PB/TXT/CORDVANE.ANS", "old ansi");
  board.Write("PB/TXT/CORDVANE.ASC", "old ascii");
  ProcessResult result = board.Run();
  EXPECT_EQ(result.output, " 68 " + std::string(10, ' ') + " 0 \nQ: has no entry in dosdevices\n");
  ExpectUntouched(board);
}

inline void FatalStopLeavesEveryFileAsItWas(Board::Where where) {
  // Placeholders in the order D then C while C and D are enabled: the advance
  // for C stops at D's letter with the width still 0, and the name fails.
  Board board(where);
  board.StandardSettings();
  board.Drives("CD");
  board.Catalogue({});
  board.GroupFile(Board::Groups(3));
  board.Templates(Placeholder('D', 5) + Placeholder('C', 5),
                  Placeholder('C', 5) + Placeholder('D', 5));
  board.Write("PB/TXT/CORDVANE.ANS", "old ansi");
  board.Write("PB/TXT/CORDVANE.ASC", "old ascii");
  board.MapDrive('D');
  ProcessResult result = board.Run();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_TRUE(
      result.output.starts_with("\nIllegal function call in line 0 of module CORDVANE at address "))
      << result.output;
  ExpectUntouched(board);
}

inline void GroupFileThatCannotBeWrittenLeavesTheScreensAsTheyWere(Board::Where where) {
  // FGROUPS.PB is a link into a directory that does not exist: it reads as
  // empty, and its new file cannot be made. Every new file is written out
  // before the first replaces its old one, so the screens stay old too.
  Board board(where);
  board.StandardSettings();
  board.Drives("");
  board.Catalogue({});
  board.Templates("ansi", "ascii");
  board.Write("PB/TXT/CORDVANE.ANS", "old ansi");
  board.Write("PB/TXT/CORDVANE.ASC", "old ascii");
  board.Link("PB/FGROUPS.PB", board.c("GONE/FGROUPS.PB"));
  ProcessResult result = board.Run();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_TRUE(
      result.output.starts_with("\nPath not found in line 0 of module CORDVANE at address "))
      << result.output;
  EXPECT_EQ(board.Read("PB/TXT/CORDVANE.ANS"), "old ansi");
  EXPECT_EQ(board.Read("PB/TXT/CORDVANE.ASC"), "old ascii");
  EXPECT_EQ(board.List("PB/TXT"), (std::vector<std::string>{"CORDVANE.ANS", "CORDVANE.ASC"}));
}

inline void MissingTemplateOrOutputDirectoryIsFatal(Board::Where where) {
  enum Template { kFile, kMissing, kDirectory };  // what stands at CV/CORDVANE.ASC
  struct Case {
    const char* name;
    const char* text_dir;
    Template ascii_template;
    const char* message;
    const char* detail;  // after the host path of drive C:'s root
  };
  const Case cases[] = {
      {"template missing", "C:\\PB\\TXT\\", kMissing, "File not found",
       "C:\\CV\\CORDVANE.ASC (ROOT/CV/CORDVANE.ASC): No such file or directory"},
      {"output directory missing", "C:\\NOWHERE\\", kFile, "Path not found",
       "C:\\NOWHERE (ROOT/NOWHERE): No such file or directory"},
      // As DOS opens a directory: an access error, not a missing file.
      {"template is a directory", "C:\\PB\\TXT\\", kDirectory, "Path/File access error",
       "C:\\CV\\CORDVANE.ASC (ROOT/CV/CORDVANE.ASC): Is a directory"},
  };
  for (const Case& c : cases) {
    Board board(where);
    board.Settings(c.text_dir, "C:\\CV\\", "C:\\PB\\");
    board.Drives("");
    board.Catalogue({});
    board.GroupFile(Board::Groups(3));
    board.Templates("ansi", "ascii");
    if (c.ascii_template != kFile) board.Remove("CV/CORDVANE.ASC");
    if (c.ascii_template == kDirectory) board.tree().MakeDirectory(board.c("CV/CORDVANE.ASC"));
    board.Write("PB/TXT/CORDVANE.ANS", "old ansi");
    board.Write("PB/TXT/CORDVANE.ASC", "old ascii");
    ProcessResult result = board.Run();
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(
        result.output.starts_with(std::string("\n") + c.message + " in line 0 of module CORDVANE"))
        << c.name << ": " << result.output;
    std::string detail = c.detail;
    detail.replace(detail.find("ROOT"), 4, HostPath(board));
    EXPECT_EQ(AfterReport(result.output), detail + "\n") << c.name;
    ExpectUntouched(board);
  }
}

// A directory standing where an input file is wanted is refused by the probe
// as DOS refuses it (75): the number line and what it was, and the run ends,
// instead of calling the file missing.
inline void DirectoryWhereAnInputFileIsWantedIsAnAccessError(Board::Where where) {
  for (const char* name : {"CORDVANE.CFG", "DRIVES.CFG", "CV/DISCS.DAT"}) {
    Board board(where);
    board.StandardSettings();
    board.Drives("");
    board.Catalogue({});
    board.GroupFile(Board::Groups(3));
    board.Templates("ansi", "ascii");
    board.Write("PB/TXT/CORDVANE.ANS", "old ansi");
    board.Write("PB/TXT/CORDVANE.ASC", "old ascii");
    board.Remove(name);
    board.tree().MakeDirectory(board.c(name));
    ProcessResult result = board.Run();
    std::string dos_name = std::string("C:\\") + name;
    std::replace(dos_name.begin(), dos_name.end(), '/', '\\');
    EXPECT_EQ(result.output, " 75 " + std::string(10, ' ') + " 0 \n" + dos_name + " (" +
                                 HostPath(board, name) + "): Is a directory\n")
        << name;
    EXPECT_EQ(board.Read("PB/FGROUPS.PB"), Board::Groups(3)) << name;
    EXPECT_EQ(board.Read("PB/TXT/CORDVANE.ANS"), "old ansi") << name;
  }
}

struct TemplateCase {
  const char* name;
  std::string drives;
  std::string ansi_template;
  std::string expected;  // the ANSI screen without its footer
};

inline void TemplateMergeCases(Board::Where where) {
  const TemplateCase cases[] = {
      {"Part example: width 16", "C", "Drive C: " + Placeholder('C', 16) + "\r\n",
       "Drive C: GAMES           \r\n"},
      {"lower-case placeholder letter", "C", "[" + Placeholder('c', 8) + "]", "[GAMES   ]"},
      // The stray 02h ends D's advance with C's width still in force; the
      // finishing copy then takes D's placeholder as it stands.
      {"02h outside a placeholder ends the advance", "CD",
       Placeholder('C', 6) +
           "a\x02"
           "b" +
           Placeholder('D', 6),
       "GAMES a"
       "Unreco"
       "b" +
           Placeholder('D', 6)},
      {"1Ah ends the template", "C",
       Placeholder('C', 6) + "\r\n\x1a"
                             "SAUCE trailer",
       "GAMES \r\n"},
      {"template ends right after the last placeholder", "C", "x" + Placeholder('C', 6), "xGAMES "},
      {"name wider than its field is cut", "C", "<" + Placeholder('C', 3) + ">", "<GAM>"},
      {"disabled drive's placeholder is copied at the finish", "C",
       Placeholder('C', 6) + "|" + Placeholder('D', 4) + "|",
       "GAMES |" + Placeholder('D', 4) + "|"}};
  for (const TemplateCase& c : cases) {
    Board board(where);
    board.StandardSettings();
    board.Drives(c.drives);
    board.Catalogue({Board::Disc(1.0f, "on", "off", "GAMES", "\\G.EXE")});
    board.GroupFile(Board::Groups(1));
    board.Templates(c.ansi_template, c.ansi_template);
    board.Write("G.EXE", "");  // drive C: is the board's own tree
    for (char letter : c.drives) {
      if (letter != 'C') board.MapDrive(letter);
    }
    ProcessResult result = board.Run();
    EXPECT_EQ(result.output, "") << c.name;
    EXPECT_EQ(board.Read("PB/TXT/CORDVANE.ANS"), c.expected + kAnsiFooter) << c.name;
    EXPECT_EQ(board.Read("PB/TXT/CORDVANE.ASC"), c.expected + kAsciiFooter) << c.name;
  }
}

inline void PlaceholderCutOffAfterItsLetterIsInputPastEnd(Board::Where where) {
  Board board(where);
  board.StandardSettings();
  board.Drives("C");
  board.Catalogue({});
  board.GroupFile(Board::Groups(3));
  board.Templates(
      "x\x01"
      "C",
      "x\x01"
      "C");
  board.Write("PB/TXT/CORDVANE.ANS", "old ansi");
  board.Write("PB/TXT/CORDVANE.ASC", "old ascii");
  ProcessResult result = board.Run();
  EXPECT_TRUE(result.output.starts_with("\nInput past end of file in line 0 of module CORDVANE"))
      << result.output;
  EXPECT_TRUE(
      result.output.ends_with("\ntemplate C:\\CV\\CORDVANE.ANS ends right after the letter of the "
                              "placeholder for drive C:\n"))
      << result.output;
  ExpectUntouched(board);
}

// Templates that do not hold every enabled drive's placeholder in order stop
// the run with the stop report and a detail line naming the template and the
// drive; nothing is replaced. Only a template that ends right with the
// closing 02h of the last drive's placeholder finishes (TemplateMergeCases).
inline void TemplatesCutShortStopTheRunAndSayWhere(Board::Where where) {
  // A template without a placeholder says what one is: sysops type ^A.
  const std::string kWhatAPlaceholderIs =
      " (a placeholder is the byte 01h, Ctrl-A, followed by the drive letter, not the characters "
      "^A)";
  struct Case {
    const char* name;
    std::string drives;
    std::string ansi_template;
    const char* message;
    std::string detail;
  };
  const Case cases[] = {
      {"ends inside a placeholder", "C",
       "x\x01"
       "C...",
       "Input past end of file",
       "template C:\\CV\\CORDVANE.ANS ends inside the placeholder for drive C:"},
      {"ends inside the placeholder of a drive before the last", "DE",
       "x\x01"
       "D...",
       "Input past end of file",
       "template C:\\CV\\CORDVANE.ANS ends inside the placeholder for drive D:"},
      {"runs out before an enabled drive's placeholder", "CG", Placeholder('C', 6) + "\r\n",
       "Input past end of file",
       "template C:\\CV\\CORDVANE.ANS has no placeholder for drive G:" + kWhatAPlaceholderIs},
      {"an advance that starts at the end", "CG", "x" + Placeholder('C', 6),
       "Input past end of file",
       "template C:\\CV\\CORDVANE.ANS has no placeholder for drive G:" + kWhatAPlaceholderIs},
      {"a drive without placeholder before the last one", "CDE",
       Placeholder('C', 6) + " x " + Placeholder('E', 6), "Input past end of file",
       "template C:\\CV\\CORDVANE.ANS has no placeholder for drive D:" + kWhatAPlaceholderIs},
      {"an empty template and no drive", "", "", "Input past end of file",
       "template C:\\CV\\CORDVANE.ANS is empty"},
      {"no placeholder read at all", "C", "just text", "Illegal function call",
       "template C:\\CV\\CORDVANE.ANS has no placeholder for drive C:" + kWhatAPlaceholderIs},
      {"placeholders out of order", "CD", Placeholder('D', 6) + Placeholder('C', 6),
       "Illegal function call",
       "template C:\\CV\\CORDVANE.ANS has no placeholder for drive C: before the one for drive D: "
       "(one for each enabled drive, in drive order)"},
      {"a placeholder with the wrong letter", "D", Placeholder('E', 6), "Illegal function call",
       "template C:\\CV\\CORDVANE.ANS has no placeholder for drive D: before the one for drive E: "
       "(one for each enabled drive, in drive order)"},
  };
  for (const Case& c : cases) {
    Board board(where);
    board.StandardSettings();
    board.Drives(c.drives);
    board.Catalogue({});
    board.GroupFile(Board::Groups(3));
    board.Templates(c.ansi_template, c.ansi_template);
    board.Write("PB/TXT/CORDVANE.ANS", "old ansi");
    board.Write("PB/TXT/CORDVANE.ASC", "old ascii");
    for (char letter : c.drives) {
      if (letter != 'C') board.MapDrive(letter);
    }
    ProcessResult result = board.Run();
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(result.output.starts_with("\n" + std::string(c.message) +
                                          " in line 0 of module CORDVANE at address "))
        << c.name << ": " << result.output;
    // The report's own line, then the detail line.
    EXPECT_EQ(AfterReport(result.output), std::string(c.detail) + "\n") << c.name;
    ExpectUntouched(board);
  }
}

inline void SeveralDrivesKeepEveryFoundDiscOnline(Board::Where where) {
  Board board(where);
  board.StandardSettings();
  board.Drives("DEF");
  board.Catalogue({Board::Disc(1.0f, "one on", "one off", "ONE", "\\ONE.ID"),
                   Board::Disc(2.0f, "two on", "two off", "TWO", "\\TWO.ID"),
                   Board::Disc(3.0f, "three on", "three off", "THREE", "\\THREE.ID")});
  board.GroupFile(Board::Groups(4));
  std::string screen = Placeholder('D', 6) + Placeholder('E', 6) + Placeholder('F', 6);
  board.Templates(screen, screen);
  board.tree().Write(board.MapDrive('D') + "/ONE.ID", "");
  board.tree().Write(board.MapDrive('E') + "/TWO.ID", "");
  board.MapDrive('F');
  EXPECT_EQ(board.Run().output, "");
  std::string groups = board.Read("PB/FGROUPS.PB");
  EXPECT_EQ(groups.substr(0, 80), Name80("one on"));
  EXPECT_EQ(groups.substr(100, 80), Name80("two on"));
  EXPECT_EQ(groups.substr(200, 80), Name80("three off"));
  EXPECT_EQ(groups.substr(300), Board::Groups(4).substr(300));
  // "Unrecognized CD!" is cut to the 6-wide field.
  EXPECT_EQ(board.Read("PB/TXT/CORDVANE.ASC"), "ONE   TWO   Unreco" + kAsciiFooter);
}

inline void FirstEntryWinsAndSharedGroupsFollowCatalogueOrder(Board::Where where) {
  Board board(where);
  board.StandardSettings();
  board.Drives("E");
  board.Catalogue({Board::Disc(1.0f, "first on", "first off", "FIRST", "\\SAME.ID"),
                   Board::Disc(2.0f, "second on", "second off", "SECOND", "\\SAME.ID"),
                   Board::Disc(0.0f, "zero on", "zero off", "", ""),
                   Board::Disc(2.5f, "half on", "half off", "HALF", "\\NONE.ID")});
  board.GroupFile(Board::Groups(3));
  board.Templates(Placeholder('E', 8), Placeholder('E', 8));
  board.tree().Write(board.MapDrive('E') + "/same.id", "");  // stored in lower case on the host
  EXPECT_EQ(board.Run().output, "");
  std::string groups = board.Read("PB/FGROUPS.PB");
  EXPECT_EQ(groups.substr(0, 80), Name80("first on"));
  // Group 2.5 selects slot 2, and its offline name came last.
  EXPECT_EQ(groups.substr(100, 80), Name80("half off"));
  EXPECT_EQ(groups.substr(200, 100), Board::Groups(3).substr(200, 100));
  EXPECT_EQ(board.Read("PB/TXT/CORDVANE.ANS"), "FIRST   " + kAnsiFooter);
}

inline void ScreensMustNotOverwriteTheirTemplates(Board::Where where) {
  Board board(where);
  board.Settings("C:\\cv\\", "C:\\CV\\", "C:\\PB\\");
  board.Drives("");
  board.Catalogue({});
  board.GroupFile(Board::Groups(3));
  board.Templates("ansi", "ascii");
  ProcessResult result = board.Run();
  EXPECT_EQ(result.output, "ERROR: Textfiles directory is the Cordvane directory! Run CORDCFG!\n");
  EXPECT_EQ(board.Read("CV/CORDVANE.ANS"), "ansi");
  EXPECT_EQ(board.Read("CV/CORDVANE.ASC"), "ascii");
  EXPECT_EQ(board.Read("PB/FGROUPS.PB"), Board::Groups(3));
}

inline void GroupFileLengths(Board::Where where) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
    float group = 2.0f;  // the one the catalogue names
  };
  // `bytes` with the name of slot k put in.
  auto named = [](std::string bytes, int k) {
    return bytes.replace(static_cast<std::size_t>(k - 1) * 100, 80, Name80("off"));
  };
  const std::string three = Board::Groups(3);
  // A thousand records are read in two pieces of 64 KB and less: record 656
  // (bytes 65500 to 65599) lies across both.
  const std::string thousand = Board::Groups(1000);
  const Case cases[] = {
      {"empty group file", "", ""},
      {"partial tail kept", three + "tail!", named(three, 2) + "tail!"},
      {"five records", Board::Groups(5), named(Board::Groups(5), 2)},
      {"a record across two pieces read", thousand, named(thousand, 656), 656.0f},
      {"the last of many records", thousand, named(thousand, 1000), 1000.0f},
      {"a partial tail is no record", three + "tail!", three + "tail!", 4.0f},
  };
  for (const Case& c : cases) {
    Board board(where);
    board.StandardSettings();
    board.Drives("D");
    board.Catalogue({Board::Disc(c.group, "on", "off", "X", "\\X.ID")});
    board.GroupFile(c.before);
    board.Templates(Placeholder('D', 17), Placeholder('D', 17));
    board.MapDrive('D');
    EXPECT_EQ(board.Run().output, "") << c.name;
    EXPECT_EQ(board.Read("PB/FGROUPS.PB"), c.after) << c.name;
    // The next run finds every name as it is to be, however the file was
    // read, and replaces nothing.
    if (where != Board::Where::kMemory) continue;
    board.fs().ResetCounts();
    EXPECT_EQ(board.Run().output, "") << c.name;
    EXPECT_EQ(board.fs().Calls(FsCall::kRename) + board.fs().Calls(FsCall::kLink), 0) << c.name;
    EXPECT_EQ(board.Read("PB/FGROUPS.PB"), c.after) << c.name;
  }
}

inline void KeepsPermissionBitsAndSymbolicLinksOfTheOutputs(Board::Where where) {
  Board board(where);
  WholeRunBoard(board, true);
  board.Write("PB/real.ans", "old");
  board.tree().SetMode(board.c("PB/real.ans"), 0640);
  board.Link("PB/TXT/CORDVANE.ANS", "../real.ans");
  board.tree().SetMode(board.c("PB/FGROUPS.PB"), 0604);
  EXPECT_EQ(board.Run().output, "");
  EXPECT_TRUE(board.tree().IsLink(board.c("PB/TXT/CORDVANE.ANS")));
  EXPECT_TRUE(board.Read("PB/real.ans").starts_with("\x1b[1mDrive D: GAMES"));
  EXPECT_EQ(board.tree().Mode(board.c("PB/real.ans")), 0640u);
  EXPECT_EQ(board.tree().Mode(board.c("PB/FGROUPS.PB")), 0604u);
}

// Every case, and whether it is run as the real program too (for its exit
// status, printed bytes or host file semantics: permission bits, links); in
// memory every case runs (update_run_test.cpp), as a process those marked
// (updater_process_test.cpp), each as a test of its own.
struct RunCase {
  const char* name;
  void (*run)(Board::Where where);
  bool as_process;
};

inline constexpr RunCase kRunCases[] = {
    {"WholeRunWithTheDiscPresentOrAbsent", WholeRunWithTheDiscPresentOrAbsent, true},
    {"NoDriveEnabledCopiesTemplatesAndKeepsGroups", NoDriveEnabledCopiesTemplatesAndKeepsGroups,
     false},
    {"MissingInputsGiveTheirLineAndWriteNothing", MissingInputsGiveTheirLineAndWriteNothing, true},
    {"ProbeRefusalWritesTheNumberLineAndEndsTheRun", ProbeRefusalWritesTheNumberLineAndEndsTheRun,
     true},
    {"BrokenDriveReadsAsEmptyAndIsTold", BrokenDriveReadsAsEmptyAndIsTold, true},
    {"MissingDriveLetterIsNotAbsence", MissingDriveLetterIsNotAbsence, false},
    {"FatalStopLeavesEveryFileAsItWas", FatalStopLeavesEveryFileAsItWas, true},
    {"GroupFileThatCannotBeWrittenLeavesTheScreensAsTheyWere",
     GroupFileThatCannotBeWrittenLeavesTheScreensAsTheyWere, false},
    {"MissingTemplateOrOutputDirectoryIsFatal", MissingTemplateOrOutputDirectoryIsFatal, false},
    {"DirectoryWhereAnInputFileIsWantedIsAnAccessError",
     DirectoryWhereAnInputFileIsWantedIsAnAccessError, false},
    {"TemplateMergeCases", TemplateMergeCases, false},
    {"TemplatesCutShortStopTheRunAndSayWhere", TemplatesCutShortStopTheRunAndSayWhere, false},
    {"PlaceholderCutOffAfterItsLetterIsInputPastEnd", PlaceholderCutOffAfterItsLetterIsInputPastEnd,
     false},
    {"SeveralDrivesKeepEveryFoundDiscOnline", SeveralDrivesKeepEveryFoundDiscOnline, false},
    {"FirstEntryWinsAndSharedGroupsFollowCatalogueOrder",
     FirstEntryWinsAndSharedGroupsFollowCatalogueOrder, false},
    {"ScreensMustNotOverwriteTheirTemplates", ScreensMustNotOverwriteTheirTemplates, true},
    {"GroupFileLengths", GroupFileLengths, false},
    {"KeepsPermissionBitsAndSymbolicLinksOfTheOutputs",
     KeepsPermissionBitsAndSymbolicLinksOfTheOutputs, true},
};

// The cases to run in `where`.
inline std::vector<RunCase> RunCasesFor(Board::Where where) {
  std::vector<RunCase> cases;
  for (const RunCase& c : kRunCases) {
    if (where == Board::Where::kMemory || c.as_process) cases.push_back(c);
  }
  return cases;
}

// One case of the table in one place: the test's parameter.
class RunCaseTest : public ::testing::TestWithParam<RunCase> {};

// The test's name: the case's.
inline std::string RunCaseName(const ::testing::TestParamInfo<RunCase>& info) {
  return info.param.name;
}

}  // namespace cord::test::run_cases
