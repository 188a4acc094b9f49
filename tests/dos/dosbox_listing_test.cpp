// SPDX-License-Identifier: MIT
// DOSBox as the oracle of `cordvane --list`: the names DOS's DIR /B lists in
// each folder of a host directory and of genisoimage images are the names
// the listing shows, in DOS's order, but for the documented deviations.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "kit/dosbox.h"
#include "kit/files.h"
#include "kit/process.h"
#include "kit/scratch_dir.h"

namespace cord {
namespace {

// What `cordvane --list D:\FOLDER` shows: the volume line, and the first
// field of each name line (a folder's without its "\").
struct Listed {
  std::string volume;
  std::vector<std::string> names;
  std::vector<std::string> folders;  // the names that are folders
  int status = -1;
};

Listed ListWithCordvane(const std::string& start, const std::string& folder) {
  const test::ProcessResult run =
      test::RunProgram(CORDVANE_BIN, start, "", {"--list", "D:\\" + folder});
  Listed listed;
  listed.status = run.exit_status;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("Volume in drive D is ")) {
      listed.volume = line.substr(21);
      continue;
    }
    std::string name = line.substr(0, line.find(' '));
    if (name.ends_with("\\")) {
      name.pop_back();
      listed.folders.push_back(name);
    }
    listed.names.push_back(name);
  }
  return listed;
}

// A board start directory whose D: is `drive`.
void MapDriveD(const std::string& start, const std::string& drive) {
  mkdir(start.c_str(), 0755);
  mkdir((start + "/dosdevices").c_str(), 0755);
  ASSERT_EQ(symlink(drive.c_str(), (start + "/dosdevices/d:").c_str()), 0);
}

class DosBoxListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dosbox_ = test::FindProgram("dosbox");
    if (dosbox_.empty()) GTEST_SKIP() << "dosbox is not installed (Debian package dosbox)";
  }

  // Lists every folder of D: (to three levels) with cordvane and with
  // DOSBox, and compares them; returns the root's listing. A `deviation`
  // is a drive documented to list otherwise than DOSBox: some folder must
  // differ, so the table stays true once the rules catch up.
  Listed CompareEveryFolder(test::DosBoxDrive kind, const std::string& drive,
                            bool deviation = false) {
    const std::string start = scratch_ / ("start" + std::to_string(++boards_));
    MapDriveD(start, drive);
    std::vector<std::string> folders = {""};
    std::vector<Listed> ours;
    for (std::size_t k = 0; k < folders.size(); ++k) {
      ours.push_back(ListWithCordvane(start, folders[k]));
      const std::string prefix = folders[k].empty() ? "" : folders[k] + "\\";
      if (std::count(folders[k].begin(), folders[k].end(), '\\') >= 2) continue;
      for (const std::string& sub : ours.back().folders) folders.push_back(prefix + sub);
    }
    const std::vector<std::vector<std::string>> dos =
        test::DosBoxLists(dosbox_, kind, drive, folders);
    bool differs = false;
    for (std::size_t k = 0; k < folders.size(); ++k) {
      differs = differs || ours[k].names != dos[k];
      if (!deviation) {
        EXPECT_EQ(ours[k].status, 0) << "D:\\" << folders[k];
        EXPECT_EQ(ours[k].names, dos[k]) << "D:\\" << folders[k];
      }
    }
    if (deviation) {
      EXPECT_TRUE(differs) << "lists as DOSBox does now: remove the deviation";
    }
    return ours[0];
  }

  std::string dosbox_;
  test::ScratchDir scratch_;
  int boards_ = 0;
};

TEST_F(DosBoxListingTest, HostFolderListsWhatDirListsThere) {
  const std::string d = scratch_ / "d";
  for (const char* name : {"LongFileName.txt",
                           "LongFileNameB.txt",
                           "longfilea.txt",
                           "two words.txt",
                           "Mixed.Txt",
                           "lower.c",
                           "UPPER.H",
                           "ABCDEFGH.IJKL",
                           "ABCDEFGHIJ.TXT",
                           "trail.",
                           "noext",
                           "README.TXT",
                           "readme.txt",
                           "x.tar.gz",
                           "my.file.name.txt",
                           "Long Directory/inner file.txt",
                           "Long Directory/Short.txt",
                           "SUB/LongInnerName.txt",
                           "SUB/Deep Folder/x.txt",
                           "SUB/inner.txt",
                           "Empty Folder/.keep"}) {
    test::WriteFile(d + "/" + name, "x");
  }
  // A link to a folder lists as the folder; one that leads nowhere is not
  // listed.
  ASSERT_EQ(symlink("SUB", (d + "/Link Folder").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (d + "/dangling.txt").c_str()), 0);
  for (int i = 1; i <= 11; ++i)
    test::WriteFile(d + "/Many Names " + std::to_string(i) + ".dat", "x");
  const Listed root = CompareEveryFolder(test::DosBoxDrive::kDirectory, d);
  EXPECT_GT(root.names.size(), 25u);
  EXPECT_EQ(root.volume, "");
}

// The files of a sysop's disc: long, mixed-case, blank-holding names, names
// that cut to the same 8.3 form, and folders below folders.
void WriteDiscFolder(const std::string& folder) {
  for (const char* name :
       {"Setup.exe", "readme.txt", "Long File Name.txt", "Long File Other.txt", "x.tar.gz",
        "ABCDEFGHIJKL.MNOP", "Games Collection/Galactic Conquest Demo.exe",
        "Games Collection/galactic.id", "SHAREWARE/read me please.txt", "SHAREWARE/A/B/deep.txt",
        "DISC.ID"}) {
    test::WriteFile(folder + "/" + name, "x");
  }
}

TEST_F(DosBoxListingTest, ImagesListWhatDirListsThere) {
  const std::string genisoimage = test::FindProgram("genisoimage");
  if (genisoimage.empty())
    GTEST_SKIP() << "genisoimage is not installed (Debian package genisoimage)";
  WriteDiscFolder(scratch_ / "disc");
  const struct {
    const char* name;
    std::vector<std::string> options;
    // A known deviation: a level-2 image's long primary names are shown cut
    // as DOSBox shows them (LONG_FIL.TXT for LONG_FILE_NAME.TXT), but two
    // that cut alike are listed once, where DOSBox lists both, and a folder
    // shown by no 8.3 name (GAMES_COLLEC) is not listed, where DOSBox's DIR
    // shows the folder's own entry.
    bool deviation;
  } images[] = {
      {"joliet-rock-ridge", {"-J", "-R"}, false},
      {"plain", {}, false},
      {"level-2", {"-iso-level", "2"}, true},
  };
  for (const auto& image : images) {
    SCOPED_TRACE(image.name);
    const std::string path = scratch_ / (std::string(image.name) + ".iso");
    std::vector<std::string> args = {"-quiet", "-V", "SHAREWARE"};
    args.insert(args.end(), image.options.begin(), image.options.end());
    args.insert(args.end(), {"-o", path, scratch_ / "disc"});
    const test::ProcessResult made = test::RunProgram(genisoimage, scratch_.path(), "", args);
    ASSERT_EQ(made.exit_status, 0) << made.errors;
    const Listed root = CompareEveryFolder(test::DosBoxDrive::kIsoImage, path, image.deviation);
    EXPECT_EQ(root.volume, "SHAREWARE");
    EXPECT_GE(root.names.size(), 7u);
  }
}

}  // namespace
}  // namespace cord
