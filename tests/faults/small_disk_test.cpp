// SPDX-License-Identifier: MIT
// The editor's save on a real small tmpfs (root only): a full disk stops it
// and leaves the old file. The drive layer's own cases on a small disk run
// in memory and on a real tmpfs from one table (tests/dos/dos_file_test.cpp).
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
