// SPDX-License-Identifier: MIT
// The drive map made from an emulator's configuration: what a table of
// [autoexec] sections mounts, the README's own example run as the sysop runs
// it, and a map that is there already left as it is.
#include "updater/map_from.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/files.h"
#include "kit/process.h"
#include "kit/scratch_dir.h"

namespace cord {
namespace {

// The drives as "c=/srv/bbs d=..." in letter order.
std::string Shown(const AutoexecMounts& mounts) {
  std::string shown;
  for (const MountedDrive& drive : mounts.drives) {
    shown += (shown.empty() ? "" : " ") + std::string(1, drive.letter) + "=" + drive.target;
  }
  return shown;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) joined += line + "\n";
  return joined;
}

struct ConfigCase {
  const char* what;
  const char* autoexec;  // the section's lines, after "[autoexec]\n"
  const char* drives;    // as Shown gives them
  const char* note;      // part of a note, "" for none
  const char* mistake;   // part of a mistake, "" for none
};

const ConfigCase kConfigs[] = {
    {"DOSBox's own", "mount c /srv/bbs\nmount d /media/cdrom0 -t cdrom\n",
     "c=/srv/bbs d=/media/cdrom0", "", ""},
    {"quoted, with its colon, options",
     "MOUNT C: \"/srv/my bbs/\"\r\n@mount d \"/media/cd 0\" -t cdrom "
     "-label GAMES -usecd 0 -ioctl\r\nZ:\\MOUNT.COM e /media/cdrom1 -t dir -freesize 200\r\n",
     "c=/srv/my bbs d=/media/cd 0 e=/media/cdrom1", "", ""},
    {"options first (DOSBox-X)", "mount -t cdrom -label CD d /media/cdrom0\n", "d=/media/cdrom0",
     "", ""},
    {"home and relative",
     "mount c ~/bbs\nimgmount d \"~/isos/Disc One.cue\" -t cdrom\nmount e cds/1\n",
     "c=/home/bbs/bbs d=/home/bbs/isos/Disc One.cue e=/conf/cds/1", "", ""},
    {"images by name (Staging)", "imgmount d games.iso\nimgmount e disc.CUE -fs iso\n",
     "d=/conf/games.iso e=/conf/disc.CUE", "", ""},
    {"several images", "imgmount d a.cue b.cue c.cue -t iso\n", "d=/conf/a.cue",
     "line 2: D: has 3 images; the first is mapped", ""},
    {"disk images", "imgmount a boot.img -t floppy\nimgmount 2 hdd.img -t hdd -fs none\n", "",
     "line 2: A: is a floppy image", ""},
    {"mounted twice", "mount d /media/a -t cdrom\nmount d /media/b -t cdrom\n", "d=/media/a",
     "line 3: D: is mounted already on line 2", ""},
    {"unmounted again", "mount d /media/a\nmount -u d\nmount e /media/b\n", "e=/media/b", "", ""},
    {"unknown option", "mount c /srv/bbs\nmount d /media/a -z\n", "c=/srv/bbs", "",
     "line 3: not understood (the option -z is not one the updater knows): mount d /media/a -z"},
    {"unknown type", "mount c /srv/bbs -t overlay\n", "", "", "line 2: not understood (-t overlay"},
    {"no path", "mount d\n", "", "", "line 2: not understood (no path for D:)"},
    {"no letter", "mount /srv/bbs\n", "", "",
     "line 2: not understood (\"/srv/bbs\" is no drive letter)"},
    {"open quote", "mount c \"/srv/bbs\n", "", "", "line 2: a quote is not closed"},
    {"another's home", "mount c ~sysop/bbs\n", "", "", "another user's home directory (~sysop)"},
    {"image of no type", "imgmount d disc.img\n", "", "", "an image without -t"},
    {"other commands", "@echo off\nc:\ncd \\pb\nmountain.exe x\nPB.EXE\n", "", "", ""},
};

TEST(MapFromTest, WhatAutoexecMounts) {
  for (const ConfigCase& c : kConfigs) {
    // Lines elsewhere in the file are not read, whatever they say.
    const std::string config = std::string("[autoexec]\n") + c.autoexec +
                               "[serial]\nmount x /elsewhere\n[AutoExec]\n# mount y /no\n";
    const AutoexecMounts mounts = ReadAutoexecMounts(config, "/conf", "/home/bbs");
    EXPECT_EQ(Shown(mounts), c.drives) << c.what;
    const std::string notes = Joined(mounts.notes);
    const std::string mistakes = Joined(mounts.mistakes);
    EXPECT_EQ(notes.empty(), *c.note == '\0') << c.what << ": " << notes;
    EXPECT_NE(notes.find(c.note), std::string::npos) << c.what << ": " << notes;
    EXPECT_EQ(mistakes.empty(), *c.mistake == '\0') << c.what << ": " << mistakes;
    EXPECT_NE(mistakes.find(c.mistake), std::string::npos) << c.what << ": " << mistakes;
  }
  EXPECT_FALSE(ReadAutoexecMounts("[autoexec]\nmount c ~/bbs\n", "/conf", "").mistakes.empty());
  EXPECT_EQ(Shown(ReadAutoexecMounts("mount c /x\n[dosbox]\nmachine=svga_s3\n", "/", "")), "");
}

// The block of four-space lines that follows the README line `after`.
std::string ReadmeBlock(const std::string& after) {
  const std::string readme = test::ReadFile(std::string(CORD_SOURCE_DIR) + "/README.md");
  std::size_t at = readme.find(after + "\n\n");
  if (at == std::string::npos) return {};
  at += after.size() + 2;
  std::string block;
  while (at < readme.size() && readme.compare(at, 4, "    ") == 0) {
    const std::size_t end = readme.find('\n', at);
    block += readme.substr(at + 4, end - at - 4) + "\n";
    at = end + 1;
  }
  return block;
}

class MapFromRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = scratch_ / "bbs/CORDVANE";
    std::filesystem::create_directories(program_);
  }
  test::ProcessResult MapFrom(const std::string& config) {
    return test::RunProgram(CORDVANE_BIN, program_, "", {"--map-from", config});
  }
  std::string Entry(const std::string& name) {
    std::error_code error;
    return std::filesystem::read_symlink(program_ + "/dosdevices/" + name, error).string();
  }
  test::ScratchDir scratch_;
  std::string program_;
};

TEST_F(MapFromRunTest, TheReadmesExampleMakesItsMap) {
  const std::string config = ReadmeBlock("`/srv/bbs/dosbox.conf`:");
  const std::string made = ReadmeBlock("which makes the entries and says so:");
  ASSERT_NE(config.find("[autoexec]"), std::string::npos) << "the README shows no configuration";
  ASSERT_NE(made.find("dosdevices/c:"), std::string::npos) << "the README shows no map made";
  test::WriteFile(scratch_ / "bbs/dosbox.conf", config);
  test::ProcessResult run = MapFrom("../dosbox.conf");
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_EQ(run.output, made);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(Entry("c:"), "/srv/bbs");
  EXPECT_EQ(Entry("e:"), "/media/cdrom1");
  // Once more: every entry is there already, and nothing changes.
  run = MapFrom("../dosbox.conf");
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_NE(run.output.find("dosdevices/d: -> /media/cdrom0 (there already)"), std::string::npos)
      << run.output;
}

TEST_F(MapFromRunTest, AnEntryLeadingElsewhereIsLeftAndNothingIsMade) {
  test::WriteFile(scratch_ / "bbs/dosbox.conf",
                  "[autoexec]\nmount c ..\nmount d /media/cdrom0 -t cdrom\nmount e /media/e\n");
  std::filesystem::create_directories(program_ + "/dosdevices/E:");  // a folder as E:
  ASSERT_EQ(symlink("/media/cdrom1", (program_ + "/dosdevices/D:").c_str()), 0);
  test::ProcessResult run = MapFrom(scratch_ / "bbs/dosbox.conf");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.errors.find("dosdevices/d: leads to /media/cdrom1, not to /media/cdrom0 (line 3): "
                            "left as it is"),
            std::string::npos)
      << run.errors;
  EXPECT_NE(run.errors.find("dosdevices/E: is no link, not to /media/e (line 4)"),
            std::string::npos)
      << run.errors;
  EXPECT_NE(run.errors.find("nothing was made"), std::string::npos) << run.errors;
  EXPECT_EQ(Entry("c:"), "");  // C: was free, but is not made
  EXPECT_EQ(Entry("D:"), "/media/cdrom1");
}

TEST_F(MapFromRunTest, ALineNotUnderstoodMakesNothing) {
  struct Case {
    const char* config;
    const char* error;
  };
  const Case cases[] = {
      {"[autoexec]\nmount c /srv/bbs\nmount d /media/cd -t overlay\n",
       "dosbox.conf line 3: not understood (-t overlay is not a type the updater knows)"},
      {"[autoexec]\nc:\n", "dosbox.conf: its [autoexec] section mounts no drive letter"},
  };
  for (const Case& c : cases) {
    test::WriteFile(program_ + "/dosbox.conf", c.config);
    test::ProcessResult run = MapFrom("dosbox.conf");
    EXPECT_EQ(run.exit_status, 1) << c.config;
    EXPECT_NE(run.errors.find(c.error), std::string::npos) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(program_ + "/dosdevices")) << c.config;
  }
  for (const char* config : {"missing.conf", "."}) {
    test::ProcessResult run = MapFrom(config);
    EXPECT_EQ(run.exit_status, 1) << config;
    EXPECT_NE(run.errors.find("cannot be read"), std::string::npos) << run.errors;
  }
  test::ProcessResult run = test::RunProgram(CORDVANE_BIN, program_, "", {"--map-from"});
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_NE(run.errors.find("--map-from without its FILE"), std::string::npos) << run.errors;
  run = test::RunProgram(CORDVANE_BIN, program_, "", {"--check", "--map-from=dosbox.conf"});
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_FALSE(std::filesystem::exists(program_ + "/dosdevices"));
}

}  // namespace
}  // namespace cord
