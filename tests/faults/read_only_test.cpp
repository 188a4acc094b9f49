// SPDX-License-Identifier: MIT
// Both programs as real processes with one written file at a time on a
// read-only medium (a read-only bind mount): the stop report names failure 70,
// the exit status is 0, no file is half written, and once the medium is
// writable again the next run succeeds.
#include <gtest/gtest.h>

#include "fault_support.h"
#include "updater/board_fixture.h"

namespace cord::test {
namespace {

TEST(ReadOnlyTest, UpdaterChangesNothingWhenAnyOutputCannotBeWritten) {
  if (!RunningAsRoot()) GTEST_SKIP() << "a read-only bind mount needs root";
  struct Case {
    const char* name;
    const char* read_only;  // the directory below C: made read-only
    bool ascii_linked;      // the ASCII screen is a link to a file in C:\RO
  };
  const Case cases[] = {
      {"text-files directory", "TXT", false},
      {"ASCII screen linked into a read-only directory", "RO", true},
      {"ProBoard directory", "PB", false},
  };
  long refused = 0;
  for (const Case& c : cases) {
    Board board;
    board.Settings("C:\\TXT\\", "C:\\CV\\", "C:\\PB\\");
    board.Drives("C");
    board.Catalogue(
        {Board::Disc(2.0f, "Games (online)", "Games (offline)", "GAMES", "\\GAMES.ID")});
    board.GroupFile(Board::Groups(4));
    board.Templates("ansi " + Placeholder('C', 10) + "\r\n",
                    "ascii " + Placeholder('C', 10) + "\r\n");
    WriteFile(board.c("GAMES.ID"), "");
    WriteFile(board.c("TXT/CORDVANE.ANS"), "old ansi");
    WriteFile(board.c("RO/CORDVANE.ASC"), "old ascii");
    if (c.ascii_linked) {
      ASSERT_EQ(symlink(board.c("RO/CORDVANE.ASC").c_str(), board.c("TXT/CORDVANE.ASC").c_str()),
                0);
    } else {
      WriteFile(board.c("TXT/CORDVANE.ASC"), "old ascii");
    }
    const std::map<std::string, std::string> before = Snapshot(board.c());
    ProcessResult result;
    {
      std::string reason;
      std::optional<Mount> read_only = Mount::ReadOnly(board.c(c.read_only), &reason);
      if (!read_only) GTEST_SKIP() << reason;
      result = board.Run();
    }
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_NE(result.output.find("\nPermission denied in line 0 of module CORDVANE at address "),
              std::string::npos)
        << c.name << ": " << result.output;
    const std::map<std::string, std::string> after = Snapshot(board.c());
    EXPECT_EQ(States(after, before, {}), AllOld(before)) << c.name;
    ++refused;

    // Writable again: the next run succeeds.
    result = board.Run();
    EXPECT_EQ(result.output, "") << c.name;
    EXPECT_EQ(board.Read("RO/CORDVANE.ASC").substr(0, 16),
              c.ascii_linked ? "ascii GAMES     " : "old ascii");
    EXPECT_EQ(board.Read("TXT/CORDVANE.ANS").substr(0, 16), "ansi GAMES     \r");
    EXPECT_EQ(board.Read("PB/FGROUPS.PB").substr(100, 14), "Games (online)");
  }
  Figure("read-only medium: updater runs stopped with 70, nothing changed", refused);
}

#ifdef CORDCFG_BIN
// The quit checks all three files before it writes one: a read-only medium
// under any of them leaves every file as it was, and the editor in its menu.
TEST(ReadOnlyTest, EditorWritesNothingWhenOneFileCannotBeWritten) {
  if (!RunningAsRoot()) GTEST_SKIP() << "a read-only bind mount needs root";
  struct Case {
    const char* name;
    const char* read_only;     // the directory made read-only ("" the start directory)
    bool drives_linked;        // DRIVES.CFG is a link to a file in RO
    const char* refused_file;  // the host file the detail line names
  };
  const Case cases[] = {
      {"start directory", "", false, "/CORDVANE.CFG"},
      {"drive table linked into a read-only directory", "RO", true, "/DRIVES.CFG"},
      {"program directory", "CV", false, "/CV/DISCS.DAT"},
  };
  long refused = 0;
  for (const Case& c : cases) {
    ScratchDir dir;
    std::string settings(240, ' ');
    settings.replace(80, 6, "C:\\CV\\");
    WriteFile(dir / "CORDVANE.CFG", settings);
    WriteFile(dir / "RO/DRIVES.CFG", "1\r\n");
    if (c.drives_linked) {
      ASSERT_EQ(symlink((dir / "RO/DRIVES.CFG").c_str(), (dir / "DRIVES.CFG").c_str()), 0);
    } else {
      WriteFile(dir / "DRIVES.CFG", "1\r\n");
    }
    WriteFile(dir / "CV/DISCS.DAT", EncodeDisc(Board::Disc(3.0f, "on", "off", "DISC", "\\D.ID")));
    const std::map<std::string, std::string> before = Snapshot(dir.path());
    ProcessResult result;
    {
      std::string reason;
      std::optional<Mount> read_only = Mount::ReadOnly(dir / c.read_only, &reason);
      if (!read_only) GTEST_SKIP() << reason;
      // The text-files directory, group number 7 for the first slot, quit (a
      // second Q saves past the warning of a text-files directory not there).
      result = RunProgram(CORDCFG_BIN, dir.path(), "tc:\\txt\reg7\rrqq");
    }
    EXPECT_EQ(result.exit_status, 0);
    // The failure and what failed stand below the menu: the file, its host
    // path and the host's reason.
    const std::string notice = "\nPermission denied: nothing was saved\n";
    const std::size_t at = result.output.find(notice);
    ASSERT_NE(at, std::string::npos) << c.name << ": " << result.output;
    const std::size_t start = at + notice.size();
    const std::string detail = result.output.substr(start, result.output.find('\n', start) - start);
    EXPECT_TRUE(detail.starts_with("C:\\")) << c.name << ": " << detail;
    EXPECT_TRUE(detail.ends_with(std::string(c.refused_file) + "): Read-only file system"))
        << c.name << ": " << detail;
    EXPECT_EQ(result.output.find(" in line 0 of module "), std::string::npos)
        << c.name << ": " << result.output;
    EXPECT_EQ(States(Snapshot(dir.path()), before, {}), AllOld(before)) << c.name;
    EXPECT_TRUE(HiddenFiles(dir.path()).empty() && HiddenFiles(dir / "CV").empty() &&
                HiddenFiles(dir / "RO").empty());
    ++refused;

    // Writable again: the same session saves all three.
    result = RunProgram(CORDCFG_BIN, dir.path(), "tc:\\txt\reg7\rrqq");
    EXPECT_EQ(result.output.find(" in line 0 of module "), std::string::npos)
        << c.name << ": " << result.output;
    EXPECT_EQ(ReadFile(dir / "CORDVANE.CFG").substr(0, 7), "C:\\TXT\\");
    EXPECT_EQ(ReadFile(dir / (c.drives_linked ? "RO/DRIVES.CFG" : "DRIVES.CFG")).substr(0, 5),
              " 1 \r\n");
    EXPECT_EQ(ReadFile(dir / "CV/DISCS.DAT").substr(0, 4), std::string("\0\0\xe0\x40", 4));  // 7.0
  }
  Figure("read-only medium: editor quits that saved nothing and kept every file", refused);
}
#endif  // CORDCFG_BIN

}  // namespace
}  // namespace cord::test
