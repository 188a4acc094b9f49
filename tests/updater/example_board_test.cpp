// SPDX-License-Identifier: MIT
// The bundled example board: its files are what the README says, and a run
// on a copy of it gives the documented result.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "kit/files.h"
#include "kit/process.h"
#include "kit/scratch_dir.h"
#include "records/catalogue.h"
#include "records/drive_table.h"
#include "records/settings.h"

namespace cord::test {
namespace {

// Runs the real program on a scratch copy of the bundled board and compares the group file and
// both screens with what is documented. Before that, the record decoders read the board's input
// files, so a wrong result can be told from a wrong example. The sample templates are checked
// separately, straight from the source tree, byte by byte. Names in the group file are fixed
// fields of 80, so expected names are padded with spaces to that width.
std::string Name80(const std::string& text) {
  std::string name = text;
  name.resize(80, ' ');
  return name;
}

// Each test works on its own copy, so the run may overwrite the group file and screens without
// changing the source tree or another test's input.
class ExampleBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // copy_symlinks keeps links as links; without it the copy would follow them and put their
    // targets in their place.
    std::filesystem::copy(
        std::string(CORD_SOURCE_DIR) + "/examples/board", work_.path(),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    mkdir((work_ / "cdrom3").c_str(), 0755);
  }
  std::string Path(const std::string& relative) const { return work_ / relative; }

  ScratchDir work_;
};

TEST_F(ExampleBoardTest, FilesHoldTheDocumentedBoard) {
  SettingsRecord settings = DecodeSettings(ReadFile(Path("c/CORDVANE/CORDVANE.CFG")));
  EXPECT_EQ(DirPrefix(settings.CordvaneDir), "C:\\CORDVANE\\");
  EXPECT_EQ(DirPrefix(settings.ProBoardDir), "C:\\PB\\");
  EXPECT_EQ(DirPrefix(settings.TextFilesDir), "C:\\PB\\TXT\\");

  DriveTable table;
  ParseDriveTable(ReadFile(Path("c/CORDVANE/DRIVES.CFG")), table);
  // The table is indexed by letter with A: as 1, so 4 to 6 are D: to F:. An enabled drive holds -1
  // and the others 0.
  for (int letter = 1; letter <= 26; ++letter) {
    EXPECT_EQ(table[letter], letter >= 4 && letter <= 6 ? -1.0f : 0.0f) << letter;
  }

  std::string catalogue = ReadFile(Path("c/CORDVANE/DISCS.DAT"));
  // This is 40 records of 244 bytes: a 4-byte group number, two names of 80 and two texts of 40.
  // DecodeDisc below reads the first of them.
  ASSERT_EQ(catalogue.size(), 9760u);
  DiscRecord first = DecodeDisc(catalogue);
  EXPECT_EQ(first.GroupNumber, 3.0f);
  // The field is padded to its full width, so its beginning is compared and not the whole text.
  EXPECT_TRUE(first.UniqueFile.Text().starts_with("\\GAMES\\ULTSHARE.ID"));

  std::string groups = ReadFile(Path("c/PB/FGROUPS.PB"));
  ASSERT_EQ(groups.size(), 1000u);
  for (int k = 0; k < 10; ++k) {
    // The 20 bytes behind each name must not be all NUL, or the run test's check that they survive
    // would prove little.
    EXPECT_NE(groups.substr(static_cast<std::size_t>(k) * 100 + 80, 20), std::string(20, '\0'))
        << k;
  }
}

TEST_F(ExampleBoardTest, RunSetsTheFoundDiscOnlineAndTheOthersOffline) {
  // Read before the run, which rewrites this same file.
  std::string before = ReadFile(Path("c/PB/FGROUPS.PB"));
  // The working directory is the start directory, where the program finds its settings and drive
  // table.
  ProcessResult result = RunProgram(CORDVANE_BIN, Path("c/CORDVANE"));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, "");

  std::string after = ReadFile(Path("c/PB/FGROUPS.PB"));
  ASSERT_EQ(after.size(), before.size());
  for (int k = 1; k <= 10; ++k) {
    // Group k starts at (k - 1) * 100, so group 3 is at byte 200: its name fills 200 to 279 and
    // its other data 280 to 299.
    std::size_t at = static_cast<std::size_t>(k - 1) * 100;
    std::string name = after.substr(at, 80);
    if (k == 3) {
      EXPECT_EQ(name, Name80("Shareware Games CD  [online]"));
    } else if (k == 5) {
      EXPECT_EQ(name, Name80("Hobbes OS/2 Archive  [offline]"));
    } else if (k == 7) {
      EXPECT_EQ(name, Name80("Simtel MS-DOS Collection  [offline]"));
    } else {
      // No disc in the catalogue changes these groups, so their names stay as they were, byte for
      // byte.
      EXPECT_EQ(name, before.substr(at, 80)) << k;
    }
    EXPECT_EQ(after.substr(at + 80, 20), before.substr(at + 80, 20)) << k;
  }

  std::string ascii = ReadFile(Path("c/PB/TXT/CORDVANE.ASC"));
  // The closing bar is part of the searched text, so the padding is checked too: a name put in
  // without it would shift the frame.
  EXPECT_NE(ascii.find("Drive D:  Ultimate Shareware Games                      |"),
            std::string::npos)
      << ascii;
  EXPECT_NE(ascii.find("Drive E:  Unrecognized CD!                              |"),
            std::string::npos);
  EXPECT_NE(ascii.find("Drive F:  Unrecognized CD!                              |"),
            std::string::npos);
  EXPECT_TRUE(ascii.ends_with("Disc status by CORDVANE v1.0\xe0\r\n"));

  std::string ansi = ReadFile(Path("c/PB/TXT/CORDVANE.ANS"));
  EXPECT_EQ(ansi.find('\x1a'), std::string::npos);  // the SAUCE trailer stays behind
  // 01h opens a placeholder in a template, so one left here would mean a drive's line was not
  // filled in.
  EXPECT_EQ(ansi.find('\x01'), std::string::npos);
  EXPECT_TRUE(ansi.ends_with("\x1b[0mDisc status by CORDVANE v1.0\xe0\r\n"));
}

// The sample templates installed for a new board: well-formed for drives D
// to G (one placeholder each, in letter order, a field of 40, each on a line
// of its own so that a drive's line can be deleted, no stray 02h), CR LF
// lines, and the ANSI one with its colours.
TEST(SampleTemplatesTest, HoldOneLineForEachOfTheDrivesDToG) {
  for (const char* name : {"CORDVANE.ANS", "CORDVANE.ASC"}) {
    const std::string bytes =
        ReadFile(std::string(CORD_SOURCE_DIR) + "/examples/templates/" + name);
    std::string letters;
    std::size_t from = 0;
    for (std::size_t at; (at = bytes.find('\x01', from)) != std::string::npos; from = at + 1) {
      // Guards the read of the letter after 01h, should the template end right there.
      ASSERT_LT(at + 1, bytes.size()) << name;
      letters += bytes[at + 1];
      // The width is the distance from 01h to 02h. The letter sits at offset 1 and the closing
      // byte at offset 40, which leaves room for a name of 40.
      EXPECT_EQ(bytes.find('\x02', at), at + 40)
          << name << " " << bytes[at + 1];  // a field 40 wide
    }
    EXPECT_EQ(letters, "DEFG") << name;
    // The loop above matched a 02h to each placeholder, so a total of four rules out stray ones.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\x02'), 4) << name;
    EXPECT_EQ(bytes.find('\x1a'), std::string::npos) << name;
    EXPECT_TRUE(bytes.ends_with("\r\n")) << name;
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'),
              std::count(bytes.begin(), bytes.end(), '\r'))
        << name;
    // Each placeholder on its own line.
    std::size_t lines_with_placeholders = 0;
    for (std::size_t start = 0; start < bytes.size();) {
      std::size_t end = bytes.find('\n', start);
      std::string line = bytes.substr(start, end - start);
      // Two placeholders on one line would fail the check below and also leave the total short of
      // four.
      lines_with_placeholders += std::count(line.begin(), line.end(), '\x01') == 1 ? 1 : 0;
      EXPECT_LE(std::count(line.begin(), line.end(), '\x01'), 1) << name;
      start = end + 1;
    }
    EXPECT_EQ(lines_with_placeholders, 4u) << name;
  }
  EXPECT_NE(ReadFile(std::string(CORD_SOURCE_DIR) + "/examples/templates/CORDVANE.ANS")
                .find("\x1b[1;33m"),
            std::string::npos);
}

}  // namespace
}  // namespace cord::test
