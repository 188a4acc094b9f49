// SPDX-License-Identifier: MIT
// Drives set up wrongly against empty ones, through the real updater run by a
// user whom permission bits stop (nobody, when the tests run as root): a
// broken drive (a map entry leading nowhere, a folder or device that user may
// not read, a text file as the image, a FIFO as the entry) reads as an empty
// drive on the screens and in the groups, gets its line, and makes
// --exit-status and --check end with 1; an empty one (a folder with no disc's
// file, a device holding no volume) reads the same and ends with 0. A file
// the permission bits keep from that user is named with its owner, group,
// mode, the user and the fix, and --check names every such file at once.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "base/report_text.h"
#include "faults/fault_support.h"
#include "kit/files.h"
#include "kit/loop_device.h"
#include "updater/board_fixture.h"

namespace cord::test {
namespace {

// D: is enabled and maps to `target`; its disc, group 2, is not there.
void BoardWithDriveD(Board& board, const std::string& target) {
  board.StandardSettings();
  board.Drives("D");
  board.Catalogue({Board::Disc(2.0f, "Games (online)", "Games (offline)", "GAMES", "\\GAMES.ID")});
  board.GroupFile(Board::Groups(3));
  board.Templates("D: " + Placeholder('D', 20) + "\r\n", "D: " + Placeholder('D', 20) + "\r\n");
  board.tree().Link(board.c("dosdevices/d:"), target);
}

// One drive set-up: what D: leads to, made by `make` at `target`.
struct DriveSetUp {
  const char* name;
  std::function<bool(const std::string& target)> make;  // false: cannot be made here
  // The broken drive's line with TARGET for the target path; "" for an empty drive.
  std::string line;
  // What --check shows of the drive after its root.
  std::string shown = "broken";
};

// Runs the updater on a board whose D: is `target`, without options, with
// --exit-status and with --check, as `launch` says, and checks what each
// prints and ends with, and that the run showed D: as an empty drive.
void ExpectDriveRuns(const DriveSetUp& c, const std::string& target, const Launch& launch) {
  Board board;
  BoardWithDriveD(board, target);
  HandOver(board.c(), launch);
  std::string line = c.line;
  for (std::size_t at; (at = line.find("TARGET")) != std::string::npos;)
    line.replace(at, 6, target);
  const bool broken = !line.empty();
  // Cut as every report line is, for a target deep in a long TMPDIR.
  const std::string told = broken ? CutLine(line) + "\n" : "";

  Launch run = launch;
  ProcessResult plain = RunAs(CORDVANE_BIN, board.c(), run);
  EXPECT_EQ(plain.exit_status, 0) << c.name;
  EXPECT_EQ(plain.output, told) << c.name;
  // Shown and renamed as an empty drive, as the DOS program leaves it.
  EXPECT_EQ(board.Read("PB/TXT/CORDVANE.ASC").substr(0, 25), "D: Unrecognized CD!    \r\n")
      << c.name;
  EXPECT_EQ(board.Read("PB/FGROUPS.PB").substr(100, 15), "Games (offline)") << c.name;

  run.args = {"--exit-status"};
  ProcessResult asked = RunAs(CORDVANE_BIN, board.c(), run);
  EXPECT_EQ(asked.exit_status, broken ? 1 : 0) << c.name;
  EXPECT_EQ(asked.output, told) << c.name;

  run.args = {"--check"};
  ProcessResult check = RunAs(CORDVANE_BIN, board.c(), run);
  EXPECT_EQ(check.exit_status, broken ? 1 : 0) << c.name << ":\n" << check.output;
  EXPECT_EQ(check.output.starts_with(told), true) << c.name << ":\n" << check.output;
  EXPECT_NE(check.output.find("Drive D: (" + target + ", " + c.shown + ") Unrecognized CD!"),
            std::string::npos)
      << c.name << ":\n"
      << check.output;
  if (!broken) {
    EXPECT_EQ(check.output.find("is broken"), std::string::npos) << check.output;
  }
}

TEST(BrokenDriveTest, BrokenDrivesAreToldAndEmptyOnesAreNot) {
  const Launch launch = Unprivileged();
  // The folder the user may not read is the test's own, mode 0000: closed
  // to nobody (when root runs the tests, chown is the fix), and to its owner.
  const std::string owner = getpwuid(geteuid())->pw_name;
  const std::string group = getgrgid(getegid())->gr_name;
  const std::string runner = launch.user ? "nobody" : owner;
  const std::string fix = launch.user ? "chown nobody TARGET" : "chmod u+rx TARGET";
  const DriveSetUp cases[] = {
      {"a map entry whose target does not exist", [](const std::string&) { return true; },
       "Drive D: is broken, read as empty: dosdevices/d: leads to TARGET, which does not exist; "
       "mount the drive there, or correct dosdevices/d:"},
      {"a folder the user may not read",
       [](const std::string& target) {
         return mkdir(target.c_str(), 0755) == 0 && chmod(target.c_str(), 0) == 0;
       },
       "Drive D: is broken, read as empty: TARGET may not be listed: TARGET belongs to " + owner +
           ", group " + group + ", mode 0000, and the program runs as " + runner + "; " + fix},
      {"a text file as the image",
       [](const std::string& target) {
         WriteFile(target, "not a disc\n");
         return true;
       },
       "Drive D: is broken, read as empty: TARGET holds no CD image; map an ISO 9660 image (.iso), "
       "a folder or a CD device, or correct dosdevices/d:"},
      {"a FIFO as the entry",
       [](const std::string& target) { return mkfifo(target.c_str(), 0644) == 0; },
       "Drive D: is broken, read as empty: TARGET is a FIFO, neither a folder, a CD image file nor "
       "a disc device; map one of those in dosdevices/d:"},
      {"an empty folder",
       [](const std::string& target) { return mkdir(target.c_str(), 0755) == 0; }, "", "directory"},
  };
  for (const DriveSetUp& c : cases) {
    ScratchDir outside;
    ASSERT_EQ(chmod(outside.path().c_str(), 0755), 0);
    const std::string target = std::filesystem::canonical(outside.path()).string() + "/drive";
    ASSERT_TRUE(c.make(target)) << c.name;
    ExpectDriveRuns(c, target, launch);
    chmod(target.c_str(), 0755);
  }
}

// Block devices (root only: losetup): a loop device the user may not read is
// broken, with the device's own group as the fix; one holding no volume reads
// as a drive without a disc, empty.
TEST(BrokenDriveTest, DevicesTheUserMayNotReadOrThatHoldNoDisc) {
  if (!RunningAsRoot()) GTEST_SKIP() << "a loop device needs root";
  const std::string losetup = LoopDevice::Losetup();
  if (losetup.empty()) GTEST_SKIP() << "losetup is not installed (Debian package mount)";
  ScratchDir scratch;
  WriteFile(scratch / "blank.img", std::string(1 << 20, '\0'));
  LoopDevice device(losetup, scratch / "blank.img");
  if (device.path().empty()) GTEST_SKIP() << "no loop device to be had here: " << device.error();
  struct stat info;
  ASSERT_EQ(stat(device.path().c_str(), &info), 0);
  const std::string group = getgrgid(info.st_gid)->gr_name;
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
  if ((info.st_mode & S_IROTH) != 0) GTEST_SKIP() << device.path() << " may be read by anyone";
  // The device's group when it may read it (disk, cdrom), else a rule giving it one.
  const std::string fix =
      info.st_gid != 0 && (info.st_mode & S_IRGRP) != 0
          ? "adduser nobody " + group + " (the program's next start has the group)"
          : "give TARGET a group that may read it with a udev rule (GROUP=\"cdrom\", "
            "MODE=\"0660\"), then adduser nobody cdrom";
  const DriveSetUp unreadable{"a loop device as nobody", nullptr,
                              "Drive D: is broken, read as empty: TARGET may not be read: TARGET "
                              "belongs to root, group " +
                                  group + ", mode " + mode + ", and the program runs as nobody; " +
                                  fix};
  ExpectDriveRuns(unreadable, device.path(), Unprivileged());
  const DriveSetUp no_disc{"a loop device holding no volume, as root", nullptr, "", "no data disc"};
  ExpectDriveRuns(no_disc, device.path(), Launch{});
}

// The outputs a run may not write, each named at once by --check with whose
// it is and the fix, and the first in a real run's stop report.
TEST(PermissionLineTest, CheckNamesEveryRefusedFileWithItsOwnerModeUserAndFix) {
  const Launch launch = Unprivileged();
  Board board;
  BoardWithDriveD(board, board.MapDrive('E'));
  board.Write("PB/TXT/CORDVANE.ANS", "old ansi");
  board.Write("PB/TXT/CORDVANE.ASC", "old ascii");
  HandOver(board.c(), launch);
  // Root's files, when nobody runs; else the user's own, made read-only.
  const char* outputs[][2] = {{"C:\\PB\\TXT\\CORDVANE.ANS", "PB/TXT/CORDVANE.ANS"},
                              {"C:\\PB\\TXT\\CORDVANE.ASC", "PB/TXT/CORDVANE.ASC"},
                              {"C:\\PB\\FGROUPS.PB", "PB/FGROUPS.PB"}};
  std::string expected;
  for (const auto& [dos, relative] : outputs) {
    const std::string host = std::filesystem::canonical(board.c(relative)).string();
    if (launch.user) {
      ASSERT_EQ(chown(host.c_str(), 0, 0), 0);
      ASSERT_EQ(chmod(host.c_str(), 0644), 0);
    } else {
      ASSERT_EQ(chmod(host.c_str(), 0444), 0);
    }
    struct stat info;
    ASSERT_EQ(stat(host.c_str(), &info), 0);
    const std::string owner = getpwuid(info.st_uid)->pw_name;
    const std::string runner = launch.user ? "nobody" : owner;
    // A detail line is cut at its most (a long TMPDIR makes long paths).
    expected += CutLine(std::string(dos) + " (" + host + "): Permission denied: " + host +
                        " belongs to " + owner + ", group " + getgrgid(info.st_gid)->gr_name +
                        ", mode " + (launch.user ? "0644" : "0444") + ", and the program runs as " +
                        runner + ": " + (launch.user ? "chown nobody " : "chmod u+w ") + host) +
                "\n";
  }
  Launch check = launch;
  check.args = {"--check"};
  const ProcessResult checked = RunAs(CORDVANE_BIN, board.c(), check);
  EXPECT_EQ(checked.exit_status, 1);
  EXPECT_TRUE(checked.output.starts_with(expected)) << checked.output;
  // A real run stops at the first, named the same way, and changes nothing.
  Launch run = launch;
  run.args = {"--exit-status"};
  const ProcessResult stopped = RunAs(CORDVANE_BIN, board.c(), run);
  EXPECT_EQ(stopped.exit_status, 1);
  EXPECT_TRUE(stopped.output.ends_with(expected.substr(0, expected.find('\n') + 1)))
      << stopped.output;
  EXPECT_EQ(board.Read("PB/TXT/CORDVANE.ANS"), "old ansi");
}

}  // namespace
}  // namespace cord::test
