// SPDX-License-Identifier: MIT
// The drive layer's replacement files and the editor's save on a real small
// tmpfs (root only): a full disk is failure 61 and a read-only one 70, and
// the old file keeps its bytes with nothing left beside it.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "base/failure.h"
#include "dos/input_file.h"
#include "dos/record_file.h"
#include "dos/replacement_file.h"
#include "editor/editor_session.h"
#include "fault_support.h"
#include "kit/failure_of.h"
#include "kit/files.h"
#include "kit/process.h"
#include "kit/scratch_dir.h"
#include "platform/posix_fs.h"

namespace cord::test {
namespace {

namespace fs = std::filesystem;

// A start directory that is the C: root, with a small disk mounted as its
// folder DISK holding OLD.DAT.
class DosFileDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!RunningAsRoot()) GTEST_SKIP() << "mounting a tmpfs needs root";
    root_ = fs::canonical(scratch_.path()).string();
    std::string reason;
    std::optional<Mount> disk = Mount::Tmpfs(root_ + "/DISK", "64k", &reason);
    if (!disk) GTEST_SKIP() << reason;
    disk_.emplace(std::move(*disk));
    WriteFile(root_ + "/DISK/OLD.DAT", "old bytes");
    std::string error;
    std::optional<DosDrives> drives = DosDrives::Open(RealFs(), root_, &error);
    ASSERT_TRUE(drives.has_value()) << error;
    drives_.emplace(std::move(*drives));
  }
  // The drives hold the disk's directory open: dropped first.
  void TearDown() override {
    drives_.reset();
    disk_.reset();
  }

  DosDrives& drives() { return *drives_; }

  ScratchDir scratch_;
  std::string root_;
  std::optional<Mount> disk_;
  std::optional<DosDrives> drives_;
};

TEST_F(DosFileDiskTest, FullDiskIsFailure61AndKeepsTheOldFile) {
  int failure = FailureOf([&] {
    ReplacementFile file(drives(), "DISK\\OLD.DAT");
    file.Write(std::string(200000, 'x'));
    file.Commit();
  });
  EXPECT_EQ(failure, 61);
  EXPECT_EQ(ListDir(root_ + "/DISK"), std::vector<std::string>{"OLD.DAT"});
  EXPECT_EQ(ReadFile(root_ + "/DISK/OLD.DAT"), "old bytes");
}

TEST_F(DosFileDiskTest, ReadOnlyDiskIsFailure70ForWriting) {
  ASSERT_TRUE(disk_->MakeReadOnly("64k")) << std::strerror(errno);
  EXPECT_EQ(FailureOf([&] { ReplacementFile file(drives(), "DISK\\OLD.DAT"); }), 70);
  EXPECT_EQ(FailureOf([&] { ReplacementFile file(drives(), "DISK\\NEW.DAT"); }), 70);
  EXPECT_EQ(FailureOf([&] { RecordFile file(drives(), "DISK\\NEW.DAT", 4, true); }), 70);
  // Reading still works, also through a random-access open.
  RecordFile record(drives(), "DISK\\OLD.DAT", 3, true);
  EXPECT_EQ(record.ReadRecord(2), " by");
  InputFile input(drives(), "DISK\\OLD.DAT");
  EXPECT_EQ(input.ReadByte(), 'o');
  EXPECT_EQ(ListDir(root_ + "/DISK"), std::vector<std::string>{"OLD.DAT"});
}

TEST(ConfigEditorTest, SaveOnAFullDiskLeavesTheOldFileAndStops) {
  if (!RunningAsRoot()) GTEST_SKIP() << "mounting a tmpfs needs root";
  ScratchDir dir;
  std::string mnt = dir / "full";
  // Unmounted whatever the test's outcome, after the session below is gone.
  std::string reason;
  std::optional<Mount> disk = Mount::Tmpfs(mnt, "64k", &reason);
  if (!disk) GTEST_SKIP() << reason;
  std::string catalogue(9760, 'c');
  WriteFile(mnt + "/DISCS.DAT", catalogue);
  // Fill the disk so that no second catalogue fits beside the first.
  struct statvfs space;
  ASSERT_EQ(statvfs(mnt.c_str(), &space), 0);
  WriteFile(mnt + "/filler", std::string(space.f_bavail * space.f_frsize - 4096, 'f'));
  std::string settings(240, ' ');
  settings.replace(80, 7, "C:\\FULL\\");
  WriteFile(dir / "CORDVANE.CFG", settings);
  EditorSession session(dir.path());
  session.keys.Type("q");
  session.Run();
  std::string after = ReadFile(mnt + "/DISCS.DAT");
  std::vector<std::string> left = ListDir(mnt);
  EXPECT_FALSE(session.quit);
  EXPECT_EQ(after, catalogue);
  EXPECT_EQ(left, (std::vector<std::string>{"DISCS.DAT", "filler"}));
  bool found = false;
  for (int row = 1; row <= 24; ++row) {
    if (Trimmed(session.console, row).starts_with("Disk full in line 0 of module CORDCFG"))
      found = true;
  }
  EXPECT_TRUE(found);
  // The settings and the drive table were saved before the catalogue.
  EXPECT_TRUE(FileExists(dir / "DRIVES.CFG"));
}

}  // namespace
}  // namespace cord::test
