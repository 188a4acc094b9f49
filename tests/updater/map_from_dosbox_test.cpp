// SPDX-License-Identifier: MIT
// DOSBox as the oracle of --map-from: DOSBox started on a configuration, and
// the drives of the map cordvane made from the same file, find the same
// names on each letter it mounts (a folder, a CD folder by a quoted relative
// path, a CUE/BIN image of several, a folder in the home directory).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dos/dos_drives.h"
#include "kit/files.h"
#include "kit/iso_builder.h"
#include "kit/process.h"
#include "kit/raw_image.h"
#include "kit/scratch_dir.h"
#include "platform/posix_fs.h"

namespace cord {
namespace {

TEST(MapFromDosBoxTest, TheMapFindsWhatDosBoxFinds) {
  const std::string dosbox = test::FindProgram("dosbox");
  if (dosbox.empty()) GTEST_SKIP() << "dosbox is not installed (Debian package dosbox)";
  test::ScratchDir scratch;
  const std::string home = scratch / "home";
  test::WriteFile(scratch / "bbs/PB/TXT/FILES.TXT", "f");
  std::filesystem::create_directories(scratch / "bbs/CORDVANE");
  test::WriteFile(scratch / "cd one/GAMES/SETUP.EXE", "s");
  test::WriteFile(scratch / "home/floppy/F.TXT", "f");
  test::IsoNode root;
  root.directory = true;
  test::IsoNode data;
  data.name = "DATA";
  data.directory = true;
  data.children.push_back(test::IsoNode{"DISC05.ID;1", false, {}, "5", {}, {}});
  root.children.push_back(data);
  const std::string bin = test::RawTrack(test::BuildIsoImage(root), test::RawMode::kMode1);
  test::WriteFile(scratch / "isos/disc.bin", bin);
  test::WriteFile(scratch / "isos/disc.cue",
                  "FILE \"disc.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n");
  test::WriteFile(scratch / "isos/other.cue", test::ReadFile(scratch / "isos/disc.cue"));

  const std::vector<std::string> typed = {"C:\\PB\\TXT\\FILES.TXT",
                                          "C:\\PB\\TXT\\NONE.TXT",
                                          "D:\\GAMES\\SETUP.EXE",
                                          "D:\\GAMES\\NUL",
                                          "D:\\SETUP.EXE",
                                          "E:\\DATA\\DISC05.ID",
                                          "E:\\DATA\\DISC06.ID",
                                          "F:\\F.TXT",
                                          "G:\\NUL"};
  std::string config =
      "[sdl]\r\nfullscreen=false\r\n[autoexec]\r\n# the board\r\n"
      "mount c bbs\r\nmount d \"cd one\" -t cdrom -label GAMES\r\n"
      "imgmount e isos/disc.cue isos/other.cue -t iso\r\nmount f ~/floppy\r\nc:\r\n";
  for (std::size_t i = 0; i < typed.size(); ++i) {
    config += "IF EXIST " + typed[i] + " ECHO " + std::to_string(i) + ">>C:\\OUT.TXT\r\n";
  }
  config += "ECHO END>>C:\\OUT.TXT\r\nexit\r\n";
  test::WriteFile(scratch / "dosbox.conf", config);

  // DOSBox started in the configuration's folder, so that it takes the
  // relative paths as --map-from does.
  test::ProcessResult dos =
      test::RunProgram("/usr/bin/env", scratch.path(), "",
                       {"HOME=" + home, "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "timeout",
                        "60", dosbox, "-conf", scratch / "dosbox.conf"});
  const std::string answers = test::FileExists(scratch / "bbs/OUT.TXT")
                                  ? test::ReadFile(scratch / "bbs/OUT.TXT")
                                  : std::string();
  ASSERT_NE(answers.find("END"), std::string::npos)
      << "DOSBox did not run its [autoexec] to the end: " << dos.output << dos.errors;
  std::vector<bool> dos_finds(typed.size(), false);
  std::istringstream lines(answers);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] >= '0' && line[0] <= '9') dos_finds[std::stoul(line)] = true;
  }

  test::ProcessResult made =
      test::RunProgram("/usr/bin/env", scratch / "bbs/CORDVANE", "",
                       {"HOME=" + home, CORDVANE_BIN, "--map-from", "../../dosbox.conf"});
  ASSERT_EQ(made.exit_status, 0) << made.errors;
  EXPECT_NE(made.output.find("line 7: E: has 2 images; the first is mapped"), std::string::npos)
      << made.output;
  std::string error;
  std::optional<DosDrives> drives = DosDrives::Open(RealFs(), scratch / "bbs/CORDVANE", &error);
  ASSERT_TRUE(drives.has_value()) << error;
  int found = 0;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const int failure = drives->Probe(typed[i]);
    EXPECT_EQ(failure == 0 || failure == 75, dos_finds[i])
        << typed[i] << (dos_finds[i] ? ": DOSBox finds it" : ": DOSBox does not find it")
        << " (probe " << failure << ")";
    found += dos_finds[i] ? 1 : 0;
  }
  EXPECT_EQ(found, 5) << "DOSBox found other names than the set-up holds: " << answers;
}

}  // namespace
}  // namespace cord
