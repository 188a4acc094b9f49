// SPDX-License-Identifier: MIT
// What a drive is for the sysop, over memory: a table of drive roots judged
// (missing, under an automounter, without a medium, closed on the way or
// itself, a device of a group, a file that holds no image, a FIFO) with what
// each says and its fix; and the drives' own answer, which costs no call
// where the lookups listed the root, and reads a broken drive as empty for
// the updater's probe.
#include "dos/drive_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>

#include "base/console.h"
#include "base/program_end.h"
#include "dos/dos_drives.h"
#include "kit/iso_builder.h"
#include "kit/memory_fs.h"
#include "records/probe.h"

namespace cord {
namespace {

constexpr uid_t kBbs = 1000;
constexpr gid_t kCdrom = 24;

// A host with names for its users and groups; the program runs as bbs.
void Names(MemoryFs& fs) {
  fs.AddFile("/etc/passwd", "root:x:0:0::/root:/bin/sh\nbbs:x:1000:1000::/srv/bbs:/bin/sh\n");
  fs.AddFile("/etc/group", "root:x:0:\ncdrom:x:24:\nbbs:x:1000:\n");
  fs.SetUser(kBbs, kBbs);
}

TEST(DriveStateTest, RootsAreJudgedEmptyOrBrokenWithTheirFix) {
  struct Case {
    const char* name;
    std::function<void(MemoryFs&)> plant;  // what /media/cd is
    std::string image_note;                // why the walk read no disc there
    DriveState::Kind kind;
    std::string what;
    std::string fix;
  };
  const auto root_owned = [](MemoryFs& fs, const std::string& path) { fs.SetOwner(path, 0, 0); };
  const std::string adduser = "adduser bbs cdrom (the program's next start has the group)";
  const Case cases[] = {
      {"missing", [](MemoryFs&) {}, "", DriveState::kBroken,
       "dosdevices/d: leads to /media/cd, which does not exist",
       "mount the drive there, or correct dosdevices/d:"},
      {"missing below an automounter",
       [](MemoryFs& fs) {
         fs.AddDirectory("/media");
         fs.SetFileSystemType(0x0187);
       },
       "", DriveState::kEmpty, "nothing mounted", ""},
      {"no medium",
       [](MemoryFs& fs) {
         fs.AddDirectory("/media/cd");
         fs.FailCall(FsCall::kStat, 1, ENOMEDIUM);
       },
       "", DriveState::kEmpty, "no disc", ""},
      {"systemd's automounter without a disc",
       [](MemoryFs& fs) {
         fs.AddDirectory("/media/cd");
         fs.FailCall(FsCall::kStat, 1, ENODEV);
       },
       "", DriveState::kEmpty, "no disc", ""},
      {"a loop of links", [](MemoryFs& fs) { fs.AddLink("/media/cd", "/media/cd"); }, "",
       DriveState::kBroken, "dosdevices/d: leads to /media/cd, a loop of links",
       "correct dosdevices/d: or the links it leads through"},
      {"a folder closed on the way",
       [&](MemoryFs& fs) {
         fs.AddDirectory("/media/cd");
         fs.AddDirectory("/media", 0700);
         root_owned(fs, "/media");
       },
       "", DriveState::kBroken,
       "/media may not be passed on the way: /media belongs to root, group root, mode 0700, and "
       "the program runs as bbs",
       "chmod o+x /media"},
      {"another's folder",
       [&](MemoryFs& fs) {
         fs.AddDirectory("/media/cd", 0700);
         root_owned(fs, "/media/cd");
       },
       "", DriveState::kBroken,
       "/media/cd may not be listed: /media/cd belongs to root, group root, mode 0700, and the "
       "program runs as bbs",
       "chown bbs /media/cd"},
      {"the user's own folder, closed", [](MemoryFs& fs) { fs.AddDirectory("/media/cd", 0); }, "",
       DriveState::kBroken,
       "/media/cd may not be listed: /media/cd belongs to bbs, group bbs, mode 0000, and the "
       "program runs as bbs",
       "chmod u+rx /media/cd"},
      {"a CD device of the group cdrom",
       [](MemoryFs& fs) {
         fs.AddSpecial("/media/cd", S_IFBLK, 0660);
         fs.SetOwner("/media/cd", 0, kCdrom);
       },
       "disc cannot be read: Permission denied", DriveState::kBroken,
       "/media/cd may not be read: /media/cd belongs to root, group cdrom, mode 0660, and the "
       "program runs as bbs",
       adduser},
      {"a device only root may read",
       [&](MemoryFs& fs) {
         fs.AddSpecial("/media/cd", S_IFBLK, 0600);
         root_owned(fs, "/media/cd");
       },
       "disc cannot be read: Permission denied", DriveState::kBroken,
       "/media/cd may not be read: /media/cd belongs to root, group root, mode 0600, and the "
       "program runs as bbs",
       "give /media/cd a group that may read it with a udev rule (GROUP=\"cdrom\", "
       "MODE=\"0660\"), then adduser bbs cdrom"},
      {"a device without a disc", [](MemoryFs& fs) { fs.AddSpecial("/media/cd", S_IFBLK, 0666); },
       "no disc", DriveState::kEmpty, "no disc", ""},
      {"a device with an audio CD", [](MemoryFs& fs) { fs.AddSpecial("/media/cd", S_IFBLK, 0666); },
       "not a CD image", DriveState::kEmpty, "no data disc", ""},
      {"a text file as the image", [](MemoryFs& fs) { fs.AddFile("/media/cd", "text"); },
       "not a CD image", DriveState::kBroken, "/media/cd holds no CD image",
       "map an ISO 9660 image (.iso), a folder or a CD device, or correct dosdevices/d:"},
      {"a damaged image", [](MemoryFs& fs) { fs.AddFile("/media/cd", "text"); },
       "disc damaged: a folder of no bytes", DriveState::kBroken,
       "/media/cd holds no CD image (disc damaged: a folder of no bytes)",
       "map an ISO 9660 image (.iso), a folder or a CD device, or correct dosdevices/d:"},
      {"an image the user may not read",
       [&](MemoryFs& fs) {
         fs.AddFile("/media/cd", "image", 0600);
         root_owned(fs, "/media/cd");
       },
       "disc cannot be read: Permission denied", DriveState::kBroken,
       "/media/cd may not be read: /media/cd belongs to root, group root, mode 0600, and the "
       "program runs as bbs",
       "chown bbs /media/cd"},
      {"a FIFO", [](MemoryFs& fs) { fs.AddSpecial("/media/cd", S_IFIFO); }, "", DriveState::kBroken,
       "/media/cd is a FIFO, neither a folder, a CD image file nor a disc device",
       "map one of those in dosdevices/d:"},
      {"a socket", [](MemoryFs& fs) { fs.AddSpecial("/media/cd", S_IFSOCK); }, "",
       DriveState::kBroken,
       "/media/cd is a socket, neither a folder, a CD image file nor a disc device",
       "map one of those in dosdevices/d:"},
      {"a character device", [](MemoryFs& fs) { fs.AddSpecial("/media/cd", S_IFCHR, 0666); }, "",
       DriveState::kBroken,
       "/media/cd is a character device, neither a folder, a CD image file nor a disc device",
       "map one of those in dosdevices/d:"},
      {"a folder to read", [](MemoryFs& fs) { fs.AddDirectory("/media/cd"); }, "",
       DriveState::kDirectory, "", ""},
  };
  for (const Case& c : cases) {
    MemoryFs fs;
    Names(fs);
    c.plant(fs);
    const DriveState state = JudgeDriveRoot(fs, 4, "/media/cd", c.image_note);
    EXPECT_EQ(state.kind, c.kind) << c.name;
    EXPECT_EQ(state.what, c.what) << c.name;
    EXPECT_EQ(state.fix, c.fix) << c.name;
    if (state.broken()) {
      EXPECT_EQ(BrokenDriveLine(4, state),
                "Drive D: is broken, read as empty: " + c.what + "; " + c.fix)
          << c.name;
    }
  }
}

// A board whose D: is /media/cd, as `plant` makes it.
class DrivesStateTest : public ::testing::Test {
 protected:
  DosDrives Open() {
    Names(fs_);
    fs_.AddFile("/srv/bbs/CV/CORDVANE.CFG", "cfg");
    fs_.AddLink("/srv/bbs/CV/dosdevices/c:", "/srv/bbs");
    fs_.AddLink("/srv/bbs/CV/dosdevices/d:", "/media/cd");
    std::string error;
    std::optional<DosDrives> drives = DosDrives::Open(fs_, "/srv/bbs/CV", &error);
    EXPECT_TRUE(drives.has_value()) << error;
    return std::move(*drives);
  }
  MemoryFs fs_;
};

TEST_F(DrivesStateTest, AListedFolderOrAReadImageCostsNoCall) {
  fs_.AddDirectory("/media/cd");
  test::IsoNode root;
  root.directory = true;
  root.children.push_back({"README.TXT;1", false, {}, "r", {}, {}});
  fs_.AddFile("/isos/disc.iso", test::BuildIsoImage(root));
  fs_.AddLink("/srv/bbs/CV/dosdevices/e:", "/isos/disc.iso");
  DosDrives drives = Open();
  EXPECT_EQ(drives.Probe("D:\\GAMES.ID"), 53);
  EXPECT_EQ(drives.Probe("E:\\GAMES.ID"), 53);
  const int before = fs_.AllCalls();
  EXPECT_EQ(drives.facts().StateOf(4).kind, DriveState::kDirectory);
  EXPECT_EQ(drives.facts().StateOf(5).kind, DriveState::kImage);
  EXPECT_EQ(fs_.AllCalls(), before);
  EXPECT_EQ(drives.facts().StateOf(4).Shown(), "directory");
  EXPECT_EQ(drives.facts().StateOf(6).kind, DriveState::kUnmapped);
  // A root no probe reached is looked up, its disc read.
  DosDrives fresh = Open();
  EXPECT_EQ(fresh.facts().StateOf(5).Shown(), "CD image");
  // A folder no probe reached: looked up, then asked only whether it may be
  // listed.
  fs_.ResetCounts();
  EXPECT_EQ(fresh.facts().StateOf(4).kind, DriveState::kDirectory);
  EXPECT_EQ(fs_.Calls(FsCall::kStat), 1) << "the lookup's";
  EXPECT_EQ(fs_.Calls(FsCall::kAccess), 1);
}

// A drive whose map entry names an image: the probe's first open finds a
// file on the way, and the image is asked and read through its folder's
// handle; only a link on the way makes its path canonical first.
TEST_F(DrivesStateTest, AnImageIsReadWithoutOpeningItAsAFolder) {
  test::IsoNode root;
  root.directory = true;
  root.children.push_back({"GAMES.ID;1", false, {}, "g", {}, {}});
  fs_.AddDirectory("/media/cd");
  fs_.AddFile("/isos/disc.iso", test::BuildIsoImage(root));
  fs_.AddLink("/shelf", "/isos");
  struct Case {
    const char* entry;
    int opens;      // every open: the folder tried, its handle, the image
    int readlinks;  // making the path canonical
  };
  const Case cases[] = {
      {"/isos/disc.iso", 3, 0},
      {"/shelf/disc.iso", 5, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    fs_.AddLink("/srv/bbs/CV/dosdevices/e:", c.entry);
    DosDrives drives = Open();
    fs_.ResetCounts();
    EXPECT_EQ(drives.Probe("E:\\GAMES.ID"), 0);
    EXPECT_EQ(drives.facts().StateOf(5).kind, DriveState::kImage);
    EXPECT_EQ(fs_.Calls(FsCall::kOpen), c.opens);
    EXPECT_EQ(fs_.Calls(FsCall::kReadLink), c.readlinks);
    fs_.Unlink("/srv/bbs/CV/dosdevices/e:");
  }
}

TEST_F(DrivesStateTest, TheUpdatersProbeReadsABrokenDriveAsEmpty) {
  fs_.AddDirectory("/media/cd", 0700);
  fs_.SetOwner("/media/cd", 0, 0);
  fs_.AddFile("/media/cd/GAMES.ID", "");
  DosDrives drives = Open();
  // The drive layer refuses the closed folder (75); the updater's probe
  // takes the broken drive for an empty one, the editor's does not.
  EXPECT_EQ(drives.Probe("D:\\GAMES.ID"), 75);
  Console console;
  Prober updater(drives, console, UpdaterRules());
  EXPECT_FALSE(updater.FileExists("D:\\GAMES.ID"));
  EXPECT_EQ(updater.absent_number(), 75);
  EXPECT_EQ(console.CursorRow(), 1) << "nothing printed";
  EXPECT_TRUE(drives.facts().StateOf(4).broken());
  Prober editor(drives, console, EditorRules());
  EXPECT_THROW(editor.FileExists("D:\\GAMES.ID"), StopRequested);
}

}  // namespace
}  // namespace cord
