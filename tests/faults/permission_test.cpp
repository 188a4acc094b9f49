// SPDX-License-Identifier: MIT
// Both programs as real processes run by a user whom permission bits stop
// (nobody, when the tests run as root): a protected output (mode 0444) is
// failure 75 and nothing is replaced; a directory that takes no new name
// (mode 0555) gets its existing files rewritten in place.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fault_support.h"
#include "updater/board_fixture.h"

namespace cord::test {
namespace {

ino_t Inode(const std::string& path) {
  struct stat info;
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_ino;
}

// A small board with old outputs: screens "old ansi" and "old ascii", four groups.
void SmallBoard(Board& board) {
  board.StandardSettings();
  board.Drives("C");
  board.Catalogue({Board::Disc(2.0f, "Games (online)", "Games (offline)", "GAMES", "\\GAMES.ID")});
  board.GroupFile(Board::Groups(4));
  board.Templates("ansi " + Placeholder('C', 10) + "\r\n",
                  "ascii " + Placeholder('C', 10) + "\r\n");
  WriteFile(board.c("GAMES.ID"), "");
  WriteFile(board.c("PB/TXT/CORDVANE.ANS"), "old ansi");
  WriteFile(board.c("PB/TXT/CORDVANE.ASC"), "old ascii");
}

TEST(PermissionTest, UpdaterRefusesAProtectedOutputAndRewritesInAClosedDirectory) {
  struct Case {
    const char* name;
    const char* chmod_path;  // below C:
    mode_t mode;
    bool remove_ansi;  // C:\PB\TXT\CORDVANE.ANS does not exist
    bool refused;      // 75, nothing replaced; else a whole run
  };
  const Case cases[] = {
      {"group file 0444", "PB/FGROUPS.PB", 0444, false, true},
      {"ASCII screen 0444", "PB/TXT/CORDVANE.ASC", 0444, false, true},
      {"text-files directory 0555", "PB/TXT", 0555, false, false},
      {"ProBoard directory 0555", "PB", 0555, false, false},
      {"text-files directory 0555 without the ANSI screen", "PB/TXT", 0555, true, true},
  };
  long refused = 0, in_place = 0;
  for (const Case& c : cases) {
    Board board;
    SmallBoard(board);
    if (c.remove_ansi) unlink(board.c("PB/TXT/CORDVANE.ANS").c_str());
    const Launch launch = Unprivileged();
    HandOver(board.c(), launch);
    const std::map<std::string, std::string> before = Snapshot(board.c());
    const ino_t ansi = c.remove_ansi ? 0 : Inode(board.c("PB/TXT/CORDVANE.ANS"));
    const ino_t groups = Inode(board.c("PB/FGROUPS.PB"));
    ASSERT_EQ(chmod(board.c(c.chmod_path).c_str(), c.mode), 0);
    ProcessResult result = RunAs(CORDVANE_BIN, board.c(), launch);
    chmod(board.c(c.chmod_path).c_str(), 0755);
    EXPECT_EQ(result.exit_status, 0) << c.name;
    EXPECT_TRUE(HiddenFiles(board.c("PB")).empty() && HiddenFiles(board.c("PB/TXT")).empty())
        << c.name;
    if (c.refused) {
      EXPECT_NE(
          result.output.find("\nPath/File access error in line 0 of module CORDVANE at address "),
          std::string::npos)
          << c.name << ": " << result.output;
      EXPECT_EQ(States(Snapshot(board.c()), before, {}), AllOld(before)) << c.name;
      ++refused;
      continue;
    }
    EXPECT_EQ(result.output, "") << c.name;
    EXPECT_EQ(board.Read("PB/TXT/CORDVANE.ANS").substr(0, 16), "ansi GAMES     \r") << c.name;
    EXPECT_EQ(board.Read("PB/TXT/CORDVANE.ASC").substr(0, 16), "ascii GAMES     ") << c.name;
    EXPECT_EQ(board.Read("PB/FGROUPS.PB").substr(100, 14), "Games (online)") << c.name;
    EXPECT_EQ(board.Read("PB/FGROUPS.PB").size(), 400u) << c.name;
    // The closed directory's files are the same files, rewritten.
    if (std::string(c.chmod_path) == "PB/TXT") {
      EXPECT_EQ(Inode(board.c("PB/TXT/CORDVANE.ANS")), ansi) << c.name;
    } else {
      EXPECT_EQ(Inode(board.c("PB/FGROUPS.PB")), groups) << c.name;
    }
    ++in_place;
  }
  Figure("permissions: updater runs refused with 75 for a protected output, nothing replaced",
         refused);
  Figure(
      "permissions: updater runs in a directory that takes no new name, files rewritten in place",
      in_place);
}

#ifdef CORDCFG_BIN
TEST(PermissionTest, EditorRefusesAProtectedFileAndRewritesInAClosedDirectory) {
  struct Case {
    const char* name;
    const char* chmod_path;  // below the start directory ("" itself)
    mode_t mode;
    bool refused;            // the quit's check refuses a file: nothing is saved
    bool root_owns = false;  // the file stays root's (only when the tests run as root)
    const char* hint = "";   // below the detail line of a refusal
  };
  const Case cases[] = {
      {"start directory 0555", "", 0555, false},
      {"program directory 0555", "CV", 0555, false},
      {"drive table 0444", "DRIVES.CFG", 0444, true, false,
       "C:\\DRIVES.CFG is read-only: let its owner write it (chmod u+w), then press Q again."},
      {"catalogue 0444", "CV/DISCS.DAT", 0444, true, false,
       "C:\\CV\\DISCS.DAT is read-only: let its owner write it (chmod u+w), then press Q again."},
      {"drive table of another user", "DRIVES.CFG", 0644, true, true,
       "C:\\DRIVES.CFG belongs to root, and cordcfg runs as nobody: run cordcfg as root (or give "
       "the files "
       "to nobody), then press Q again."},
  };
  const char* const files[] = {"CORDVANE.CFG", "DRIVES.CFG", "CV/DISCS.DAT"};
  for (const Case& c : cases) {
    // Another user's file needs root to give it away.
    if (c.root_owns && !RunningAsRoot()) continue;
    Board board;  // its C: root serves as the editor's start directory
    const std::string dir = board.c();
    std::string settings(240, ' ');
    settings.replace(80, 6, "C:\\CV\\");
    WriteFile(dir + "/CORDVANE.CFG", settings);
    WriteFile(dir + "/DRIVES.CFG", "1\r\n");
    WriteFile(dir + "/CV/DISCS.DAT", EncodeDisc(Board::Disc(3.0f, "on", "off", "DISC", "\\D.ID")));
    Launch launch = Unprivileged();
    HandOver(dir, launch);
    const std::map<std::string, std::string> before = Snapshot(dir);
    const std::string target = c.chmod_path[0] == '\0' ? dir : dir + "/" + c.chmod_path;
    ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
    if (c.root_owns) {
      ASSERT_EQ(chown(target.c_str(), 0, 0), 0);
    }
    // The text-files directory, group number 7 for the first slot, quit (twice:
    // C:\TXT does not exist, and the first Q only warns of it).
    ScratchDir keys;
    launch.input = keys / "keys";
    WriteFile(launch.input, "tc:\\txt\reg7\rrqq");
    ProcessResult result = RunAs(CORDCFG_BIN, dir, launch);
    chmod(target.c_str(), c.mode == 0555 ? 0755 : 0644);
    EXPECT_EQ(result.exit_status, 0) << c.name;
    const std::map<std::string, std::string> after = Snapshot(dir);
    for (const char* file : files) {
      EXPECT_EQ(after.at(file) == before.at(file), c.refused) << c.name << ": " << file;
    }
    if (c.refused) {
      // The quit checks all three first and stays in the menu with the work.
      EXPECT_NE(result.output.find("Path/File access error: nothing was saved"), std::string::npos)
          << c.name << ": " << result.output;
      // What to do, and the way out without saving.
      EXPECT_NE(result.output.find(std::string("\n") + c.hint +
                                   "\nTo leave without saving: press C, then Ctrl-C.\n"),
                std::string::npos)
          << c.name << ": " << result.output;
    } else {
      EXPECT_EQ(result.output.find(" in line 0 of module "), std::string::npos)
          << c.name << ": " << result.output;
      EXPECT_EQ(after.at("CORDVANE.CFG").substr(0, 7), "C:\\TXT\\") << c.name;
      EXPECT_EQ(after.at("CV/DISCS.DAT").substr(0, 4), std::string("\0\0\xe0\x40", 4))
          << c.name;  // 7.0
    }
    EXPECT_TRUE(HiddenFiles(dir).empty() && HiddenFiles(dir + "/CV").empty()) << c.name;
  }
}
#endif  // CORDCFG_BIN

}  // namespace
}  // namespace cord::test
