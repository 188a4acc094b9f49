// SPDX-License-Identifier: MIT
// A disc in a block device: a loop device holding an image reads as the
// image does. Needs root (losetup) and genisoimage.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "dos/iso_image.h"
#include "kit/files.h"
#include "kit/iso_builder.h"
#include "kit/loop_device.h"
#include "kit/process.h"
#include "kit/scratch_dir.h"
#include "platform/posix_fs.h"
#include "updater/board_fixture.h"

namespace cord {
namespace {

using test::LoopDevice;

IsoImage ReadDisc(const std::string& path) {
  int fd = RealFs().Open(path, O_RDONLY);
  if (fd < 0) return IsoImage{};
  IsoImage disc = ReadIsoImage(RealFs(), fd);
  RealFs().Close(fd);
  return disc;
}

// The tools a loop device holding an image needs: root, genisoimage, losetup.
class CdDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::RunningAsRoot()) GTEST_SKIP() << "a loop device needs root";
    genisoimage = test::FindProgram("genisoimage");
    losetup = LoopDevice::Losetup();
    if (genisoimage.empty())
      GTEST_SKIP() << "genisoimage is not installed (Debian package genisoimage)";
    if (losetup.empty()) GTEST_SKIP() << "losetup is not installed (Debian package mount)";
  }
  std::string genisoimage;
  std::string losetup;
};

TEST_F(CdDevice, LoopDeviceReadsAsItsImage) {
  test::ScratchDir scratch;
  const std::string image = scratch / "disc.iso";
  test::WriteSampleDisc(scratch / "disc", 50, 4 << 20);
  test::MakeImage(genisoimage, scratch / "disc", image);
  LoopDevice device(losetup, image);
  if (device.path().empty()) GTEST_SKIP() << "no loop device to be had here: " << device.error();

  struct stat st;
  ASSERT_EQ(stat(device.path().c_str(), &st), 0);
  ASSERT_TRUE(S_ISBLK(st.st_mode)) << device.path();
  IsoImage from_image = ReadDisc(image);
  IsoImage from_device = ReadDisc(device.path());
  ASSERT_EQ(from_image.status, IsoImage::kRead) << from_image.reason;
  ASSERT_EQ(from_device.status, IsoImage::kRead) << from_device.reason;
  EXPECT_EQ(from_device.tree.listings.size(), from_image.tree.listings.size());
  for (const auto& [folder, listing] : from_image.tree.listings) {
    ASSERT_EQ(from_device.tree.listings.count(folder), 1u) << folder;
    const auto& other = from_device.tree.listings.at(folder);
    ASSERT_EQ(other.size(), listing.size()) << folder;
    for (std::size_t i = 0; i < listing.size(); ++i) {
      EXPECT_EQ(other[i].name, listing[i].name);
      EXPECT_EQ(other[i].type, listing[i].type);
    }
  }
  EXPECT_LT(from_device.bytes_read, 1u << 20);
}

// A drive mapped to the loop device: the updater finds the disc on it as on
// its image, and says it is a device.
TEST_F(CdDevice, TheUpdaterFindsTheDiscOfADeviceDrive) {
  test::Board board;
  test::OutputsThatChange(board, 1);
  test::ScratchDir scratch;
  test::WriteFile(scratch / "disc/GAMES.ID", "");
  test::MakeImage(genisoimage, scratch / "disc", scratch / "games.iso");
  LoopDevice device(losetup, scratch / "games.iso");
  if (device.path().empty()) GTEST_SKIP() << "no loop device to be had here: " << device.error();
  const std::string entry = board.c("dosdevices/d:");
  ASSERT_EQ(unlink(entry.c_str()), 0);
  ASSERT_EQ(symlink(device.path().c_str(), entry.c_str()), 0);
  EXPECT_EQ(test::RunProgram(CORDVANE_BIN, board.c()).output, "");
  EXPECT_NE(board.Read("PB/TXT/CORDVANE.ASC").find("GAMES"), std::string::npos);
  const test::ProcessResult check = test::RunProgram(CORDVANE_BIN, board.c(), "", {"--check"});
  EXPECT_NE(check.output.find("Drive D: (" + device.path() + ", CD device) GAMES"),
            std::string::npos)
      << check.output;
}

}  // namespace
}  // namespace cord
