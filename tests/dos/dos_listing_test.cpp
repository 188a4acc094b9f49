// SPDX-License-Identifier: MIT
// The names DOS shows in a folder: a host folder's with their aliases and
// host names, a disc image's with its volume label, and each way a folder
// cannot be listed.
#include "dos/dos_listing.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos_drives.h"
#include "kit/iso_builder.h"
#include "kit/memory_fs.h"

namespace cord {
namespace {

using test::IsoNode;

class DosListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"/cd/games.id", "/cd/Long File Name.txt", "/cd/PLAIN.TXT",
                             "/cd/two words/x.txt", "/cd/GAMES/ULTSHARE.ID", "/cd/GAMES/readme"}) {
      fs_.AddFile(name, "x");
    }
    IsoNode root = test::IsoEntry("", true);
    IsoNode data = test::IsoEntry("DATA", true);
    data.children.push_back(test::IsoEntry("DISC05.ID;1", false));
    data.children.push_back(test::IsoEntry("SUB", true));
    root.children.push_back(data);
    root.children.push_back(test::IsoEntry("README.TXT;1", false));
    fs_.AddFile("/isos/disc.iso", test::BuildIsoImage(root));
    // The same disc without a label: the primary descriptor's bytes 40 to
    // 71 blank.
    std::string unlabelled = test::BuildIsoImage(root);
    unlabelled.replace(16 * test::kIsoSector + 40, 32, 32, ' ');
    fs_.AddFile("/isos/unlabelled.iso", unlabelled);
    fs_.AddFile("/isos/notes.txt", std::string(100000, 'n'));
    fs_.AddLink("/cd/Linked", "/cd/GAMES");
    fs_.AddLink("/cd/gone.txt", "/cd/nowhere.txt");
    fs_.AddFile("/board/c/CV/CORDVANE.CFG", "cfg");
    fs_.AddDirectory("/board/c/CV/SUB");
    fs_.AddLink("/board/c/CV/dosdevices/c:", "/board/c");
    fs_.AddLink("/board/c/CV/dosdevices/d:", "/cd");
    fs_.AddLink("/board/c/CV/dosdevices/e:", "/isos/disc.iso");
    fs_.AddLink("/board/c/CV/dosdevices/f:", "/gone");
    fs_.AddLink("/board/c/CV/dosdevices/g:", "/isos/notes.txt");
    fs_.AddLink("/board/c/CV/dosdevices/i:", "/isos/unlabelled.iso");
    std::string error;
    drives_ = DosDrives::Open(fs_, "/board/c/CV", &error);
    ASSERT_TRUE(drives_.has_value()) << error;
  }

  // The listing's names as "SHOWN|host|\" (the last part for a folder),
  // sorted.
  std::vector<std::string> Names(const DosListing& listing) {
    std::vector<std::string> names;
    for (const DosFolderName& name : listing.names)
      names.push_back(name.shown + "|" + name.host + (name.folder ? "|\\" : ""));
    std::sort(names.begin(), names.end());
    return names;
  }

  MemoryFs fs_;
  std::optional<DosDrives> drives_;
};

TEST_F(DosListingTest, HostFolderShowsEachNameAsDosDoesWithTheHostsOwn) {
  const DosListing root = ListDosFolder(*drives_, "D:");
  ASSERT_EQ(root.status, DosListing::kListed) << root.reason;
  EXPECT_EQ(root.folder, "D:\\");
  EXPECT_FALSE(root.on_disc);
  EXPECT_EQ(root.volume_label, "");
  EXPECT_EQ(Names(root),
            (std::vector<std::string>{"GAMES.ID|games.id", "GAMES|GAMES|\\", "LINKED|Linked|\\",
                                      "LONGFI~1.TXT|Long File Name.txt", "PLAIN.TXT|PLAIN.TXT",
                                      "TWOWOR~1|two words|\\"}));
}

TEST_F(DosListingTest, AnyDosPathNamesItsFolder) {
  const std::vector<std::string> games = {"README|readme", "ULTSHARE.ID|ULTSHARE.ID"};
  const struct {
    const char* typed;
    const char* folder;
    std::vector<std::string> names;
  } cases[] = {
      {"D:\\GAMES", "D:\\GAMES", games},
      {"d:/games/", "D:\\GAMES", games},
      {"D:\\TWOWOR~1", "D:\\TWOWOR~1", {"X.TXT|x.txt"}},
      {"D:\\GAMES\\..\\TWOWOR~1", "D:\\TWOWOR~1", {"X.TXT|x.txt"}},
      {"C:", "C:\\CV", {"CORDVANE.CFG|CORDVANE.CFG", "DOSDEV~1|dosdevices|\\", "SUB|SUB|\\"}},
      {"SUB", "C:\\CV\\SUB", {}},
      {"C:\\", "C:\\", {"CV|CV|\\"}},
  };
  for (const auto& c : cases) {
    const DosListing listing = ListDosFolder(*drives_, c.typed);
    ASSERT_EQ(listing.status, DosListing::kListed) << c.typed << ": " << listing.reason;
    EXPECT_EQ(listing.folder, c.folder) << c.typed;
    EXPECT_EQ(Names(listing), c.names) << c.typed;
  }
}

TEST_F(DosListingTest, ImageShowsItsPrimaryNamesAndItsLabel) {
  const DosListing root = ListDosFolder(*drives_, "E:\\");
  ASSERT_EQ(root.status, DosListing::kListed) << root.reason;
  EXPECT_TRUE(root.on_disc);
  EXPECT_EQ(root.volume_label, "TESTDISC");
  EXPECT_EQ(Names(root), (std::vector<std::string>{"DATA|DATA|\\", "README.TXT|README.TXT"}));
  const DosListing data = ListDosFolder(*drives_, "e:\\data");
  ASSERT_EQ(data.status, DosListing::kListed) << data.reason;
  EXPECT_EQ(data.folder, "E:\\DATA");
  EXPECT_EQ(Names(data), (std::vector<std::string>{"DISC05.ID|DISC05.ID", "SUB|SUB|\\"}));
  EXPECT_EQ(ListDosFolder(*drives_, "E:\\DATA\\SUB").names.size(), 0u);
  const DosListing unlabelled = ListDosFolder(*drives_, "I:");
  ASSERT_EQ(unlabelled.status, DosListing::kListed) << unlabelled.reason;
  EXPECT_TRUE(unlabelled.on_disc);
  EXPECT_EQ(unlabelled.volume_label, "");
  EXPECT_EQ(Names(unlabelled), Names(root));
}

TEST_F(DosListingTest, SaysWhyAFolderCannotBeListed) {
  const struct {
    const char* typed;
    DosListing::Status status;
    const char* reason;
  } cases[] = {
      {"H:", DosListing::kNoDrive, "no entry in dosdevices"},
      {"H:\\GAMES", DosListing::kNoDrive, "no entry in dosdevices"},
      {"F:", DosListing::kEmptyDrive, "missing"},
      {"F:\\GAMES", DosListing::kEmptyDrive, "missing"},
      {"G:", DosListing::kEmptyDrive, "not a CD image"},
      {"D:\\NOPE", DosListing::kNotFound, ""},
      {"D:\\NOPE\\DEEPER", DosListing::kNotFound, ""},
      {"D:\\PLAIN.TXT", DosListing::kNotAFolder, "Not a directory"},
      {"D:\\GAMES\\ULTSHARE.ID", DosListing::kNotAFolder, "Not a directory"},
      {"E:\\README.TXT", DosListing::kNotAFolder, ""},
      {"E:\\NOPE", DosListing::kNotFound, ""},
      {"D:\\A<B", DosListing::kNotFound, "no DOS name"},
  };
  for (const auto& c : cases) {
    const DosListing listing = ListDosFolder(*drives_, c.typed);
    EXPECT_EQ(listing.status, c.status) << c.typed;
    EXPECT_EQ(listing.reason, c.reason) << c.typed;
    EXPECT_TRUE(listing.names.empty()) << c.typed;
  }
}

TEST_F(DosListingTest, AFolderTheHostRefusesToListIsUnreadable) {
  ASSERT_EQ(ListDosFolder(*drives_, "D:").status, DosListing::kListed);
  fs_.FailCall(FsCall::kListDirectory, 1, EACCES);
  const DosListing listing = ListDosFolder(*drives_, "D:\\GAMES");
  EXPECT_EQ(listing.status, DosListing::kUnreadable);
  EXPECT_EQ(listing.reason, "Permission denied");
}

}  // namespace
}  // namespace cord
