// SPDX-License-Identifier: MIT
// The reader over discs as genisoimage makes them, with Joliet and Rock
// Ridge names beside the primary ones.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "dos/iso_image.h"
#include "kit/files.h"
#include "kit/iso_builder.h"
#include "kit/process.h"
#include "kit/scratch_dir.h"
#include "platform/posix_fs.h"
#include "updater/board_fixture.h"

namespace cord {
namespace {

// The real host, with every byte read counted.
class CountingFs : public PosixFs {
 public:
  ssize_t ReadAt(int fd, void* buffer, std::size_t size, uint64_t offset) override {
    ssize_t count = PosixFs::ReadAt(fd, buffer, size, offset);
    if (count > 0) bytes += static_cast<uint64_t>(count);
    ++reads_at;
    return count;
  }
  ssize_t Read(int fd, void* buffer, std::size_t size) override {
    ++reads;
    return PosixFs::Read(fd, buffer, size);
  }
  uint64_t bytes = 0;
  int reads_at = 0;
  int reads = 0;
};

class CdImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    genisoimage_ = test::FindProgram("genisoimage");
    if (genisoimage_.empty())
      GTEST_SKIP() << "genisoimage is not installed (Debian package genisoimage)";
  }
  std::string genisoimage_;
};

// Every name as DOS shows it: upper case, 8.3, no version, no trailing dot.
void ExpectDosNames(const IsoTree& tree) {
  for (const auto& [folder, listing] : tree.listings) {
    for (const DirEntry& entry : listing) {
      const std::string& name = entry.name;
      std::size_t dot = name.find('.');
      EXPECT_LE(dot == std::string::npos ? name.size() : dot, 8u) << name;
      if (dot != std::string::npos) {
        EXPECT_LE(name.size() - dot - 1, 3u) << name;
        EXPECT_NE(name.back(), '.') << name;
      }
      EXPECT_EQ(name.find_first_of(";abcdefghijklmnopqrstuvwxyz "), std::string::npos) << name;
    }
  }
}

TEST_F(CdImageTest, ReadsOnlyTheDirectoriesOfALargeDisc) {
  constexpr uint64_t kLarge = 128ull << 20;
  test::ScratchDir scratch;
  const std::string image = scratch / "disc.iso";
  test::WriteSampleDisc(scratch / "disc", 2000, kLarge);
  test::MakeImage(genisoimage_, scratch / "disc", image);
  CountingFs fs;
  int fd = fs.Open(image, O_RDONLY);
  ASSERT_GE(fd, 0);
  FileInfo info;
  ASSERT_EQ(fs.FileStat(fd, &info), 0);
  IsoImage disc = ReadIsoImage(fs, fd);
  fs.Close(fd);
  ASSERT_EQ(disc.status, IsoImage::kRead) << disc.reason;

  EXPECT_GT(info.size, kLarge);
  RecordProperty("bytes_read", std::to_string(fs.bytes));
  RecordProperty("reads", std::to_string(fs.reads_at));
  EXPECT_LT(fs.bytes, 1u << 20) << "the large file's data was read";
  EXPECT_EQ(disc.bytes_read, fs.bytes);
  EXPECT_EQ(fs.reads, 0) << "every read at a chosen offset";

  const auto& listings = disc.tree.listings;
  ASSERT_EQ(listings.count(""), 1u);
  EXPECT_EQ(listings.at("MANY").size(), 2000u);
  ASSERT_EQ(listings.count("BIG"), 1u);
  ASSERT_EQ(listings.at("BIG").size(), 1u);
  EXPECT_EQ(listings.at("BIG")[0].name, "HUGE.BIN");
  EXPECT_EQ(listings.at("BIG")[0].type, DT_REG);
  // The primary names, not the Joliet or Rock Ridge ones.
  bool long_name = false;
  for (const DirEntry& entry : listings.at("")) long_name |= entry.name == "LONGFILE.TXT";
  EXPECT_TRUE(long_name);
  EXPECT_EQ(listings.count("SHAREWARE"), 0u);
  EXPECT_EQ(listings.count("SHAREWAR"), 1u);
  // Folders deeper than eight levels are where the primary volume put them.
  EXPECT_EQ(listings.count("RR_MOVED"), 1u);
  ExpectDosNames(disc.tree);
}

// The updater over a board whose D: is the image: the disc is found by its
// unique file's DOS name, and the groups and screens say so.
TEST_F(CdImageTest, TheUpdaterFindsTheDiscOfAnImageDrive) {
  test::Board board;
  test::OutputsThatChange(board, 1);
  test::ScratchDir scratch;
  test::WriteFile(scratch / "disc/GAMES.ID", "");
  test::WriteFile(scratch / "disc/A Long Name Of The Disc.txt", "l");
  const std::string image = scratch / "games.iso";
  test::MakeImage(genisoimage_, scratch / "disc", image);
  const std::string entry = board.c("dosdevices/d:");
  ASSERT_EQ(unlink(entry.c_str()), 0);
  ASSERT_EQ(symlink(image.c_str(), entry.c_str()), 0);
  const test::ProcessResult run = test::RunProgram(CORDVANE_BIN, board.c());
  EXPECT_EQ(run.output, "");
  EXPECT_NE(board.Read("PB/TXT/CORDVANE.ASC").find("GAMES"), std::string::npos);
  const test::ProcessResult check = test::RunProgram(CORDVANE_BIN, board.c(), "", {"--check"});
  EXPECT_NE(check.output.find("Drive D: (" + image + ", CD image) GAMES"), std::string::npos)
      << check.output;
  // A file that holds no image is a broken drive, read as empty, and the check says why.
  test::WriteFile(image, std::string(100000, 'x'));
  const test::ProcessResult empty = test::RunProgram(CORDVANE_BIN, board.c(), "", {"--check"});
  EXPECT_EQ(empty.exit_status, 1);
  EXPECT_NE(empty.output.find("Drive D: is broken, read as empty: " + image + " holds no CD image"),
            std::string::npos)
      << empty.output;
  EXPECT_NE(empty.output.find("Drive D: (" + image + ", broken) Unrecognized CD!"),
            std::string::npos)
      << empty.output;
}

}  // namespace
}  // namespace cord
