// SPDX-License-Identifier: MIT
// The presence probe lists a folder at its first probe there and answers
// every later probe there from that listing: what it asks of the host, that
// its answers are the open's, which tries the name as spelled first, and the
// names it looks up without cutting them.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/text_rules.h"
#include "dos/dos_drives.h"
#include "dos/dos_short_names.h"
#include "dos/listing_cache.h"
#include "dos/probed_file.h"
#include "kit/memory_fs.h"

namespace cord {
namespace {

// D: holds the catalogue's folder as spelled and a few more; E: the same
// folder in lower case on the host; F: a folder that may be searched but not
// read.
class ProbeListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs_.AddFile("/board/c/CV/CORDVANE.CFG", "cfg");
    fs_.AddFile("/cd/d/DATA/DISC05.ID", "5");
    for (int i = 0; i < 5; ++i) fs_.AddFile("/cd/d/DATA/OTHER" + std::to_string(i) + ".TXT", "o");
    fs_.AddFile("/cd/d/GAMES/LongFileName.txt", "l");
    fs_.AddFile("/cd/d/GAMES/SETUP.EXE", "x");
    fs_.AddDirectory("/cd/d/GAMES/SUB");
    fs_.AddFile("/cd/e/data/disc05.id", "5");
    fs_.AddFile("/cd/f/LOCKED/DISC05.ID", "5");
    fs_.AddDirectory("/cd/f/LOCKED", 0111);
    for (const char* entry : {"c:/board/c", "d:/cd/d", "e:/cd/e", "f:/cd/f"}) {
      fs_.AddLink(std::string("/board/c/CV/dosdevices/") + std::string(entry, 2), entry + 2);
    }
  }

  // A run's drives over the board, fresh.
  DosDrives OpenDrives() {
    std::string error;
    if (auto drives = DosDrives::Open(fs_, "/board/c/CV", &error)) return std::move(*drives);
    throw std::runtime_error("the board's drives: " + error);
  }

  MemoryFs fs_;
};

TEST_F(ProbeListingTest, AFolderIsListedAtItsFirstProbeAndAnswersTheRest) {
  struct Case {
    const char* name;
    int failure;
    int opens;
    int listings;
    int stats;  // lstat through a folder's handle
    const char* why;
  };
  // In turn on one set of drives: each row sees what the rows before it kept.
  const Case cases[] = {
      {"D:\\DATA\\DISC01.ID", kFileNotFound, 1, 1, 0,
       "the folder opened as spelled and listed; the miss asks nothing more"},
      {"D:\\DATA\\DISC02.ID", kFileNotFound, 0, 0, 0, "a miss in the kept listing costs nothing"},
      {"D:\\DATA\\DISC05.ID", 0, 0, 0, 1, "a hit costs its lstat, for its kind and permissions"},
      {"d:\\data\\disc05.id", 0, 2, 1, 1,
       "the folder in another spelling: missing as spelled, so the root listed"},
      {"d:\\Data\\Disc05.Id", 0, 0, 0, 1, "then from the kept listings"},
      {"D:\\GAMES\\LONGFI~1.TXT", 0, 1, 1, 1,
       "a long host name by its alias: listed, then its lstat"},
      {"D:\\GAMES\\LongFileName.txt", 0, 0, 0, 1, "the host name typed in full"},
      {"D:\\GAMES\\SUB", kPathFileAccessError, 0, 0, 0, "a folder where a file is wanted"},
      {"D:\\GAMES\\SUB\\NUL", 0, 1, 1, 0, "DIR\\NUL: the folder listed, NUL its device"},
      {"E:\\DATA\\DISC05.ID", 0, 3, 2, 1,
       "lower case on the host: the folder missing as spelled, both folders listed"},
      {"E:\\DATA\\DISC06.ID", kFileNotFound, 0, 0, 0, "then nothing"},
      {"F:\\LOCKED\\DISC05.ID", 0, 2, 0, 1,
       "a folder that cannot be read: its handle only, the name asked as spelled"},
      {"F:\\LOCKED\\DISC06.ID", kFileNotFound, 1, 0, 1,
       "a miss there: the folder found unreadable, kept so"},
      {"F:\\LOCKED\\DISC05.ID", 0, 0, 0, 1, "then each name asked as spelled, never hidden"},
      {"F:\\LOCKED\\DISC07.ID", kFileNotFound, 0, 0, 1, "a miss the same"},
  };
  DosDrives drives = OpenDrives();
  for (const Case& c : cases) {
    fs_.ResetCounts();
    EXPECT_EQ(drives.Probe(c.name), c.failure) << c.name;
    EXPECT_EQ(fs_.Calls(FsCall::kOpen), c.opens) << c.name << ": " << c.why;
    EXPECT_EQ(fs_.Calls(FsCall::kListDirectory), c.listings) << c.name << ": " << c.why;
    EXPECT_EQ(fs_.Calls(FsCall::kLinkStat) + fs_.Calls(FsCall::kStat), c.stats)
        << c.name << ": " << c.why;
    EXPECT_EQ(fs_.OpenFiles(), 0) << c.name;  // only directory handles stay open
  }
}

// What a hit in a kept listing asks: a user, whom permission bits may stop,
// the name's lstat; root, whom they never stop, nothing. A file the user may
// not read is still told so.
TEST(ProbeHitTest, AsksItsPermissionsOnlyOfWhomTheyMayStop) {
  struct Case {
    uid_t user;
    const char* name;
    int failure;
    int stats;
  };
  const Case cases[] = {
      {1000, "D:\\DATA\\DISC05.ID", 0, 1},
      {1000, "D:\\DATA\\CLOSED.ID", kPathFileAccessError, 1},
      {0, "D:\\DATA\\DISC05.ID", 0, 0},
      {0, "D:\\DATA\\CLOSED.ID", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.user) + " " + c.name);
    MemoryFs fs;
    fs.SetUser(c.user, c.user);
    fs.SetOwner("/", c.user, c.user);
    fs.AddFile("/b/CV/CORDVANE.CFG", "cfg");
    fs.AddFile("/cd/DATA/DISC05.ID", "5");
    fs.AddFile("/cd/DATA/CLOSED.ID", "c", 0600);
    fs.SetOwner("/cd/DATA/CLOSED.ID", 2000, 2000);
    fs.AddLink("/b/CV/dosdevices/c:", "/b");
    fs.AddLink("/b/CV/dosdevices/d:", "/cd");
    std::string error;
    std::optional<DosDrives> drives = DosDrives::Open(fs, "/b/CV", &error);
    ASSERT_TRUE(drives) << error;
    EXPECT_EQ(drives->Probe("D:\\DATA\\DISC01.ID"), kFileNotFound);  // lists the folder
    fs.ResetCounts();
    EXPECT_EQ(drives->Probe(c.name), c.failure);
    EXPECT_EQ(fs.Calls(FsCall::kLinkStat) + fs.Calls(FsCall::kStat), c.stats);
  }
}

TEST_F(ProbeListingTest, AnOpenStillTriesTheNameAsSpelledFirst) {
  // A record file is opened where it is spelled so: no listing of its folder.
  DosDrives drives = OpenDrives();
  fs_.ResetCounts();
  ProbedFile file;
  EXPECT_EQ(TryOpenToRead(drives, "D:\\DATA\\DISC05.ID", &file), 0);
  EXPECT_EQ(fs_.Calls(FsCall::kListDirectory), 0);
}

TEST_F(ProbeListingTest, AProbeAnswersAsTheOpenOfTheSameName) {
  // Each name on fresh drives: probed (listed first) and opened (spelled
  // first), the same answer.
  const char* const names[] = {
      "D:\\DATA\\DISC05.ID",     "D:\\DATA\\DISC01.ID",     "d:\\Data\\Disc05.Id",
      "D:\\GAMES\\LONGFI~1.TXT", "D:\\GAMES\\LONGFI~2.TXT", "D:\\GAMES\\SUB",
      "D:\\NODIR\\DISC05.ID",    "D:\\DATA\\DISC05.ID\\X",  "E:\\DATA\\DISC05.ID",
      "E:\\data\\disc05.id",     "F:\\LOCKED\\DISC05.ID",   "F:\\LOCKED\\DISC06.ID",
      "D:\\G AMES\\SETUP.EXE",   "D:\\GAMES\\SETUP.EXEC",
  };
  for (const char* name : names) {
    DosDrives probed = OpenDrives();
    DosDrives opened = OpenDrives();
    ProbedFile file;
    EXPECT_EQ(probed.Probe(name), TryOpenToRead(opened, name, &file)) << name;
  }
}

TEST(CutNames, ANameLookedUpWithoutACutIsOneTheCutLeavesAsItIs) {
  // Every name of up to 9 bytes of these four: letters of both cases, a dot
  // and a blank, against the cut DOS makes.
  constexpr char kBytes[] = {'a', 'Z', '.', ' '};
  std::string name;
  int cut_already = 0;
  for (std::size_t length = 0; length <= 9; ++length) {
    name.assign(length, 'a');
    std::vector<int> at(length, 0);
    for (;;) {
      for (std::size_t i = 0; i < length; ++i) name[i] = kBytes[at[i]];
      std::size_t base = 0;
      const bool cut = IsCutName(name, &base);
      const std::string dos = CutDosName(name);
      ASSERT_EQ(cut, !dos.empty() && dos == UpperCase(name)) << '"' << name << '"';
      // The lookup's own pass over the name finds the same.
      const ListingCache::Typed typed(name);
      ASSERT_EQ(typed.cut_already, cut) << '"' << name << '"';
      if (cut) {
        ASSERT_EQ(typed.base, base) << '"' << name << '"';
        ++cut_already;
        ASSERT_EQ(base, std::min(name.find('.'), name.size())) << '"' << name << '"';
      }
      std::size_t i = 0;
      while (i < length && ++at[i] == 4) at[i++] = 0;
      if (i == length) break;
    }
  }
  EXPECT_GT(cut_already, 1000);  // the loop met such names
}

}  // namespace
}  // namespace cord
