// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "dos/dos_drives.h"
#include "dos/probed_file.h"
#include "kit/memory_fs.h"

namespace cord {
namespace {

constexpr uid_t kBoard = 1001;  // the board account

// The map's entries are trusted, the way to what they name is not: the
// board account, owning the folder above E:'s root, puts a link in its
// place. A root run follows it only to what the account owns; a disc
// behind a root-only folder, or a device, is never looked at.
TEST(DrivePathTest, ALinkOnTheWayToADriveAnswersToItsFolder) {
  struct Case {
    const char* what;
    const char* link_to;  // the text of the link that replaced /srv/cds/e
    uid_t folder_owner;   // of /srv/cds, where the link stands
    mode_t folder_mode;
    bool followed;
  };
  const Case cases[] = {
      {"to the account's own folder", "/srv/cds/real", kBoard, 0755, true},
      {"to a root-only folder", "/rootonly", kBoard, 0755, false},
      {"to a disc device", "/dev/vda", kBoard, 0755, false},
      {"to a root-only folder, in root's own folder", "/rootonly", 0, 0755, true},
      {"in a folder everyone may write", "/srv/cds/real", 0, 0777, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFs fs;
    fs.AddDirectory("/board/CV");
    fs.AddLink("/board/CV/dosdevices/c:", "/board");
    fs.AddLink("/board/CV/dosdevices/e:", "/srv/cds/e");
    fs.AddFile("/srv/cds/real/DISC.ID", "account's");
    fs.SetOwner("/srv/cds/real", kBoard, kBoard);
    fs.SetOwner("/srv/cds/real/DISC.ID", kBoard, kBoard);
    fs.AddFile("/rootonly/DISC.ID", "root's", 0600);
    fs.AddDirectory("/rootonly", 0700);
    fs.SetOwner("/rootonly", 0, 0);
    fs.SetOwner("/rootonly/DISC.ID", 0, 0);
    fs.AddSpecial("/dev/vda", S_IFBLK, 0600);
    fs.SetOwner("/dev/vda", 0, 0);
    fs.AddLink("/srv/cds/e", c.link_to);
    fs.SetOwner("/srv/cds/e", kBoard, kBoard);
    fs.AddDirectory("/srv/cds", c.folder_mode);
    fs.SetOwner("/srv/cds", c.folder_owner, c.folder_owner);
    fs.SetUser(0, 0);
    std::string error;
    std::optional<DosDrives> drives = DosDrives::Open(fs, "/board/CV", &error);
    ASSERT_TRUE(drives) << error;
    const int found = TryOpenAndClose(*drives, "E:\\DISC.ID");
    if (c.followed) {
      EXPECT_EQ(found, 0);
    } else {
      EXPECT_NE(found, 0);
      EXPECT_NE(
          drives->facts().DriveKind(5).find("/srv/cds/e is a link to " + std::string(c.link_to)),
          std::string::npos)
          << drives->facts().DriveKind(5);
      EXPECT_NE(drives->facts().DriveKind(5).find("not followed"), std::string::npos)
          << drives->facts().DriveKind(5);
    }
    EXPECT_EQ(fs.SpecialOpens(), 0);
    EXPECT_EQ(fs.OpenFiles(), 0);
  }
}

}  // namespace
}  // namespace cord
