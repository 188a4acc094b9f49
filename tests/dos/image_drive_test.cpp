// SPDX-License-Identifier: MIT
// A drive whose map entry is a CD image: its disc's names as DOS sees them,
// looked up without a call once read, never written; a file that holds no
// image reads as an empty drive, and the sysop is told why.
#include <gtest/gtest.h>

#include <string>

#include "base/failure.h"
#include "dos/dos_drives.h"
#include "dos/input_file.h"
#include "dos/probed_file.h"
#include "dos/replacement_file.h"
#include "kit/failure_of.h"
#include "kit/iso_builder.h"
#include "kit/memory_fs.h"

namespace cord {
namespace {

using test::IsoNode;

IsoNode Folder(const std::string& name) {
  IsoNode node;
  node.name = name;
  node.directory = true;
  return node;
}

IsoNode File(const std::string& name, const std::string& bytes) {
  IsoNode node;
  node.name = name;
  node.data = bytes;
  return node;
}

class ImageDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IsoNode root;
    root.directory = true;
    IsoNode data = Folder("DATA");
    data.children.push_back(File("DISC05.ID;1", "5"));
    data.children.push_back(File("LONG_FIL.TXT;1", std::string(100000, 'x')));
    IsoNode sub = Folder("SUB");
    sub.children.push_back(File("DEEP.TXT;1", "d"));
    data.children.push_back(sub);
    root.children.push_back(data);
    root.children.push_back(File("README.TXT;1", "r"));
    fs_.AddFile("/isos/disc.iso", test::BuildIsoImage(root));
    fs_.AddFile("/isos/notes.txt", std::string(100000, 'n'));
    fs_.AddFile("/board/c/CV/CORDVANE.CFG", "cfg");
    fs_.AddLink("/board/c/CV/dosdevices/c:", "/board/c");
    fs_.AddLink("/board/c/CV/dosdevices/d:", "/isos/disc.iso");
    fs_.AddLink("/board/c/CV/dosdevices/e:", "/isos/notes.txt");
    std::string error;
    std::optional<DosDrives> drives = DosDrives::Open(fs_, "/board/c/CV", &error);
    ASSERT_TRUE(drives.has_value()) << error;
    drives_.emplace(std::move(*drives));
  }

  MemoryFs fs_;
  std::optional<DosDrives> drives_;
};

TEST_F(ImageDriveTest, NamesAreTheDiscsAsDosSeesThem) {
  DosDrives& drives = *drives_;
  struct Case {
    const char* name;
    int probe;
  };
  const Case cases[] = {
      {"D:\\DATA\\DISC05.ID", 0},     {"d:\\data\\disc05.id", 0}, {"D:\\DATA\\LONG_FIL.TXT", 0},
      {"D:\\DATA\\SUB\\DEEP.TXT", 0}, {"D:\\README.TXT", 0},      {"D:\\DATA\\DISC01.ID", 53},
      {"D:\\NODIR\\X.ID", 76},        {"D:\\DATA", 75},           {"D:\\DATA\\NUL", 0},
      {"D:\\DATA\\SUB\\NUL", 0},      {"D:\\NOSUCH\\NUL", 76},    {"D:\\README.TXT\\X", 76},
      {"D:\\DATA\\LONG_FILE.TXT", 0},  // cut to 8.3 as DOS cuts it
      {"D:\\DATA\\LONGFILE.TXT", 53},  // the Joliet name a host would show is not DOS's
  };
  for (const Case& c : cases) EXPECT_EQ(drives.Probe(c.name), c.probe) << c.name;
  EXPECT_EQ(drives.facts().DriveKind(4), "CD image");
  // The disc was read once: the lookups cost no call now.
  const int before = fs_.AllCalls();
  for (const Case& c : cases) drives.Probe(c.name);
  EXPECT_EQ(fs_.AllCalls(), before);
  EXPECT_EQ(fs_.OpenFiles(), 0);
}

TEST_F(ImageDriveTest, ADiscIsNeverWrittenOrReadFrom) {
  DosDrives& drives = *drives_;
  const std::string image = fs_.Contents("/isos/disc.iso").value();
  std::string detail;
  EXPECT_EQ(test::FailureOf([&] { ReplacementFile file(drives, "D:\\DATA\\DISC05.ID"); }, &detail),
            kPermissionDenied);
  EXPECT_NE(detail.find("read-only"), std::string::npos) << detail;
  EXPECT_EQ(test::FailureOf([&] { ReplacementFile file(drives, "D:\\NEW.TXT"); }),
            kPermissionDenied);
  EXPECT_EQ(test::FailureOf([&] { InputFile file(drives, "D:\\README.TXT"); }),
            kPathFileAccessError);
  EXPECT_EQ(fs_.Contents("/isos/disc.iso"), image);
  EXPECT_EQ(fs_.List("/isos"), (std::vector<std::string>{"disc.iso", "notes.txt"}));
}

TEST_F(ImageDriveTest, AFileThatHoldsNoImageIsAnEmptyDrive) {
  DosDrives& drives = *drives_;
  EXPECT_EQ(drives.Probe("E:\\README.TXT"), 53);
  EXPECT_EQ(drives.facts().DriveKind(5), "not a CD image");
  EXPECT_EQ(drives.facts().DriveKind(3), "directory");
}

// A CD mounted by the host shows its Joliet or Rock Ridge names: the check
// tells the sysop to map the image or the device, since DOS sees others.
TEST_F(ImageDriveTest, AMountedCdWithLongNamesIsTold) {
  fs_.AddFile("/media/cd/Long File Name.txt", "l");
  fs_.AddFile("/media/plain/GAMES.ID", "g");
  fs_.AddLink("/board/c/CV/dosdevices/f:", "/media/cd");
  fs_.AddLink("/board/c/CV/dosdevices/g:", "/media/plain");
  std::string error;
  std::optional<DosDrives> drives = DosDrives::Open(fs_, "/board/c/CV", &error);
  ASSERT_TRUE(drives.has_value()) << error;
  EXPECT_FALSE(drives->facts().ShowsHostNamesOfACd(6)) << "a folder on tmpfs is no CD";
  fs_.SetFileSystemType(HostFs::kIso9660);
  EXPECT_TRUE(drives->facts().ShowsHostNamesOfACd(6));
  EXPECT_FALSE(drives->facts().ShowsHostNamesOfACd(7)) << "its names are DOS names already";
  EXPECT_FALSE(drives->facts().ShowsHostNamesOfACd(4)) << "an image is read as DOS sees it";
}

}  // namespace
}  // namespace cord
