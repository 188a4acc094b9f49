// SPDX-License-Identifier: MIT
// `cordvane --list` as a process: the names DOS shows in a folder of a host
// folder drive and of an image drive, each line as the sysop reads it, the
// drives and folders it cannot list, the status, and nothing written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/files.h"
#include "kit/iso_builder.h"
#include "kit/process.h"
#include "kit/scratch_dir.h"

namespace cord::test {
namespace {

// Every path below `root`, with the modification time of each.
std::vector<std::string> Snapshot(const std::string& root) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    struct stat info;
    lstat(entry.path().c_str(), &info);
    files.push_back(entry.path().string() + " " + std::to_string(info.st_mtim.tv_nsec) + " " +
                    std::to_string(info.st_mtim.tv_sec));
  }
  return files;
}

TEST(FolderListingTest, ListsWhatDosShowsAndSaysWhyNot) {
  ScratchDir scratch;
  const std::string board = scratch / "board";
  for (const char* name : {"cd/games.id", "cd/Long File Name.txt", "cd/PLAIN.TXT",
                           "cd/Two Words/x.txt", "cd/GAMES/ULTSHARE.ID"}) {
    WriteFile(board + "/" + name, "x");
  }
  IsoNode root = IsoEntry("", true);
  IsoNode games = IsoEntry("GAMES_CO", true);
  games.children.push_back(IsoEntry("GALACTIC.EXE;1", false));
  root.children.push_back(games);
  root.children.push_back(IsoEntry("README.TXT;1", false));
  WriteFile(board + "/disc.iso", BuildIsoImage(root));
  const std::string start = board + "/c/CV";
  WriteFile(start + "/CORDVANE.CFG", "");
  mkdir((start + "/dosdevices").c_str(), 0755);
  for (const auto& [drive, target] :
       std::vector<std::pair<std::string, std::string>>{{"c:", "../.."},
                                                        {"d:", "../../../cd"},
                                                        {"e:", "../../../disc.iso"},
                                                        {"f:", "/nowhere"}}) {
    ASSERT_EQ(symlink(target.c_str(), (start + "/dosdevices/" + drive).c_str()), 0);
  }
  const std::vector<std::string> before = Snapshot(board);

  const struct {
    std::vector<std::string> args;
    int status;
    std::string output;
  } cases[] = {
      {{"--list", "D:"},
       0,
       "GAMES\\\n"
       "TWOWOR~1\\     Two Words\n"
       "GAMES.ID      games.id\n"
       "LONGFI~1.TXT  Long File Name.txt\n"
       "PLAIN.TXT\n"},
      {{"--list=d:\\games"}, 0, "ULTSHARE.ID\n"},
      {{"--list", "E:\\"}, 0, "Volume in drive E is TESTDISC\nGAMES_CO\\\nREADME.TXT\n"},
      {{"--list", "E:\\GAMES_CO"}, 0, "Volume in drive E is TESTDISC\nGALACTIC.EXE\n"},
      {{"--list", "C:"}, 0, "DOSDEV~1\\     dosdevices\nCORDVANE.CFG\n"},
      {{"--list", "D:\\NOPE"}, 1, "D:\\NOPE does not exist\n"},
      {{"--list", "D:\\PLAIN.TXT"}, 1, "D:\\PLAIN.TXT is a file, not a folder\n"},
      {{"--list", "F:"}, 1, "drive F: is empty: /nowhere does not exist\n"},
      {{"--list", "G:\\GAMES"}, 1, "G: has no entry in dosdevices\n"},
  };
  for (const auto& c : cases) {
    const ProcessResult run = RunProgram(CORDVANE_BIN, start, "", c.args);
    EXPECT_EQ(run.exit_status, c.status) << c.args.back();
    EXPECT_EQ(run.output, c.output) << c.args.back();
    EXPECT_EQ(run.errors, "") << c.args.back();
  }
  // A --list without its path is a mistake, and nothing runs.
  const ProcessResult bare = RunProgram(CORDVANE_BIN, start, "", {"--list"});
  EXPECT_EQ(bare.exit_status, 2);
  EXPECT_EQ(bare.output, "");
  EXPECT_NE(bare.errors.find("--list"), std::string::npos) << bare.errors;
  EXPECT_EQ(Snapshot(board), before);
}

}  // namespace
}  // namespace cord::test
