// SPDX-License-Identifier: MIT
// The files a run trusts, judged by owner and mode: one table over an
// in-memory host, as root and as an ordinary user.
#include "dos/trust_anchor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "dos/dos_drives.h"
#include "kit/memory_fs.h"

namespace cord {
namespace {

// The start directory /srv/bbs with its drive map: C: is the start, D: a CD.
void AddBoard(MemoryFs& fs) {
  fs.AddDirectory("/srv/bbs/dosdevices");
  fs.AddLink("/srv/bbs/dosdevices/c:", "/srv/bbs");
  fs.AddLink("/srv/bbs/dosdevices/d:", "/media/cdrom");
}

constexpr uid_t kBoard = 1001;  // the board's account
constexpr uid_t kSysop = 1000;  // an ordinary user running the program

// /srv/bbs is the start directory; every other file below it is made there.
TEST(TrustAnchorTest, OwnersAndModes) {
  struct Case {
    const char* name;
    uid_t user;         // who runs the program
    const char* path;   // the file changed from a trusted one
    uid_t owner;        // ... its owner
    mode_t mode;        // ... its permission bits (0: as made)
    const char* found;  // a piece of the line, or "" when trusted
  };
  const Case cases[] = {
      {"all root's, run by root", 0, "", 0, 0, ""},
      {"all root's, run by a user", kSysop, "", 0, 0, ""},
      {"the user's own start directory", kSysop, "/srv/bbs", kSysop, 0755, ""},
      {"a sticky folder of root's above", 0, "/srv", 0, 01777, ""},
      {"the board account owns the start directory", 0, "/srv/bbs", kBoard, 0755,
       "/srv/bbs belongs to user 1001 (mode 0755), not to root: run the program as user 1001, "
       "or chown root /srv/bbs"},
      {"another user's directory above", kSysop, "/srv", kBoard, 0755,
       "/srv belongs to user 1001 (mode 0755), not to root or user 1000"},
      {"a group may write the start directory", 0, "/srv/bbs", 0, 0775,
       "/srv/bbs (owner root, mode 0775) may be changed by its group: chmod go-w /srv/bbs"},
      {"anyone may write a directory above", kSysop, "/srv", 0, 0757,
       "/srv (owner root, mode 0757) may be changed by anyone"},
      {"a sticky folder not root's", 0, "/srv", kSysop, 01777, "/srv belongs to user 1000"},
      {"a sticky folder of the user's, writable by all", kSysop, "/srv", kSysop, 01777,
       "may be changed by anyone"},
      {"the board account owns the settings", 0, "/srv/bbs/CORDVANE.CFG", kBoard, 0644,
       "/srv/bbs/CORDVANE.CFG belongs to user 1001"},
      {"the settings in lower case", 0, "/srv/bbs/cordvane.cfg", kBoard, 0644,
       "/srv/bbs/cordvane.cfg belongs to user 1001"},
      {"a group may write the drive table", 0, "/srv/bbs/DRIVES.CFG", 0, 0664,
       "/srv/bbs/DRIVES.CFG (owner root, mode 0664)"},
      {"the board account owns the map", 0, "/srv/bbs/dosdevices", kBoard, 0755,
       "/srv/bbs/dosdevices belongs to user 1001"},
      {"the board account owns a map entry", 0, "/srv/bbs/dosdevices/c:", kBoard, 0,
       "/srv/bbs/dosdevices/c: belongs to user 1001 (mode 0777), not to root: run the program as "
       "user 1001, or chown -h root /srv/bbs/dosdevices/c:"},
      {"a map entry is a link: its bits do not count", 0, "/srv/bbs/dosdevices/c:", 0, 0, ""},
      {"another user's file elsewhere in the start directory", 0, "/srv/bbs/ONLINE.ANS", kBoard,
       0666, ""},
      {"the user's settings, run by the user", kSysop, "/srv/bbs/CORDVANE.CFG", kSysop, 0600, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFs fs;
    AddBoard(fs);
    fs.AddFile("/srv/bbs/DRIVES.CFG", "");
    fs.AddFile("/srv/bbs/ONLINE.ANS", "");
    const std::string path = c.path;
    if (path.ends_with(".CFG") || path.ends_with(".cfg") || path.ends_with(".ANS"))
      fs.AddFile(path, "");
    for (const char* made :
         {"/", "/srv", "/srv/bbs", "/srv/bbs/dosdevices", "/srv/bbs/dosdevices/c:",
          "/srv/bbs/dosdevices/d:", "/srv/bbs/DRIVES.CFG", "/srv/bbs/ONLINE.ANS"}) {
      fs.SetOwner(made, 0, 0);
    }
    if (!path.empty()) {
      fs.SetOwner(path, c.owner, c.owner);
      if (c.mode != 0) {
        if (path.find('.') == std::string::npos)
          fs.AddDirectory(path, c.mode);
        else
          fs.AddFile(path, "", c.mode);
      }
    }
    fs.SetUser(c.user, c.user);
    const std::string line = UntrustedAnchor(fs, "/srv/bbs");
    if (*c.found == '\0') {
      EXPECT_EQ(line, "");
    } else {
      EXPECT_TRUE(line.starts_with("ERROR: ")) << line;
      EXPECT_NE(line.find(c.found), std::string::npos) << line;
    }
  }
}

// A path holding a newline is named on one line all the same.
TEST(TrustAnchorTest, TheLineShowsControlBytes) {
  MemoryFs fs;
  fs.AddDirectory("/srv/b\nERROR: x");
  fs.SetOwner("/", 0, 0);
  fs.SetOwner("/srv", 0, 0);
  fs.SetOwner("/srv/b\nERROR: x", kBoard, kBoard);
  fs.SetUser(0, 0);
  const std::string line = UntrustedAnchor(fs, "/srv/b\nERROR: x");
  EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  EXPECT_NE(line.find("/srv/b^JERROR: x belongs to"), std::string::npos) << line;
}

// What the check opened and listed is what the drives use: the start
// directory and the map folder are each opened and listed once in all, and
// a map entry is read through the folder its owner was judged in.
TEST(TrustAnchorTest, TheDrivesTakeWhatTheCheckRead) {
  MemoryFs fs;
  AddBoard(fs);
  fs.AddFile("/srv/bbs/cordvane.cfg", "settings");
  fs.AddFile("/media/cdrom/DISC.ID", "x");
  fs.ResetCounts();
  AnchorReading reading;
  ASSERT_EQ(UntrustedAnchor(fs, "/srv/bbs", &reading), "");
  std::string error;
  std::optional<DosDrives> drives = DosDrives::Open(fs, "/srv/bbs", &error, true, &reading);
  ASSERT_TRUE(drives) << error;
  const int opens = fs.Calls(FsCall::kOpen);
  // The settings in another case: found in the start directory's listing.
  int failure = 0;
  const int fd = drives->OpenFile("C:\\CORDVANE.CFG", O_RDONLY | O_CLOEXEC, &failure);
  ASSERT_GE(fd, 0) << failure;
  fs.Close(fd);
  EXPECT_EQ(drives->Probe("D:\\DISC.ID"), 0);
  // The start directory and the map, by the check; D:'s root, by its probe.
  EXPECT_EQ(fs.Calls(FsCall::kListDirectory), 3);
  // The settings file and D:'s root; no directory of the start opened again.
  EXPECT_EQ(fs.Calls(FsCall::kOpen) - opens, 2);
  EXPECT_EQ(fs.Calls(FsCall::kReadLink), 2);  // c: and d:, each once
}

}  // namespace
}  // namespace cord
