// SPDX-License-Identifier: MIT
// CUE sheets read to their first data track, and drives mapped to a sheet or
// a BIN showing the same disc as the ISO image the BIN was made from.
#include "dos/cue_sheet.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/dos_drives.h"
#include "kit/iso_builder.h"
#include "kit/memory_fs.h"
#include "kit/raw_image.h"

namespace cord {
namespace {

struct SheetCase {
  const char* what;
  const char* text;
  const char* file;  // nullptr: not read, and `reason` is part of why
  uint64_t start;
  uint64_t end;
  uint32_t sector_bytes;
  uint32_t data_offset;
  const char* reason;
};

const SheetCase kSheets[] = {
    {"raw mode 1", "FILE \"disc.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n",
     "disc.bin", 0, 0, 2352, 16, ""},
    {"raw mode 2", "FILE disc.bin BINARY\nTRACK 1 MODE2/2352\nINDEX 1 00:00:00\n", "disc.bin", 0, 0,
     2352, 24, ""},
    {"cooked, lower case, tabs",
     "file\t\"My Disc.iso\"\tbinary\ntrack 01 mode1/2048\nindex 01 00:00:00", "My Disc.iso", 0, 0,
     2048, 0, ""},
    {"mode 2 of 2336 bytes", "FILE d.bin BINARY\nTRACK 01 MODE2/2336\nINDEX 01 00:00:00\n", "d.bin",
     0, 0, 2336, 8, ""},
    // A pregap in the file (INDEX 00) is skipped; PREGAP is not in the file.
    {"pregap in the file",
     "FILE d.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 00 00:00:00\nINDEX 01 00:02:00\n", "d.bin",
     150 * 2352, 0, 2352, 16, ""},
    {"PREGAP",
     "REM made by hand\nFILE d.bin BINARY\nTRACK 01 MODE1/2352\nPREGAP 00:02:00\nINDEX 01 "
     "00:00:00\n",
     "d.bin", 0, 0, 2352, 16, ""},
    // The data track ends where the audio after it begins.
    {"audio after",
     "FILE d.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
     "INDEX 00 00:10:00\nINDEX 01 00:12:00\n",
     "d.bin", 0, 750 * 2352, 2352, 16, ""},
    // DOS reads the disc from its first track: audio there hides the data.
    {"audio first, one file",
     "FILE d.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 MODE1/2352\n"
     "INDEX 00 00:04:00\nINDEX 01 00:06:00\n",
     nullptr, 0, 0, 0, 0, "line 2: the first track is audio"},
    {"audio first, own file",
     "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
     "FILE \"d.bin\" BINARY\nTRACK 02 MODE1/2048\nINDEX 01 00:00:00\n",
     nullptr, 0, 0, 0, 0, "line 2: the first track is audio"},
    // The data track's place in a file of several.
    {"data after a pregap of its own",
     "FILE d.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 00 00:00:00\n"
     "INDEX 01 00:00:10\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n",
     "d.bin", 10 * 2352, 75 * 2352, 2352, 16, ""},
    {"only audio", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", nullptr, 0, 0, 0, 0,
     "no data track"},
    {"nothing", "REM nothing\n", nullptr, 0, 0, 0, 0, "no TRACK"},
    {"track before file", "TRACK 01 MODE1/2352\n", nullptr, 0, 0, 0, 0,
     "line 1: TRACK without a FILE"},
    {"open quote", "FILE \"d.bin BINARY\n", nullptr, 0, 0, 0, 0, "line 1: a quote is not closed"},
    {"bad time", "FILE d.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:60:00\n", nullptr, 0, 0, 0, 0,
     "line 3: INDEX needs"},
    {"no INDEX 01", "FILE d.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 00 00:00:00\n", nullptr, 0, 0, 0,
     0, "line 2: the data track has no INDEX 01"},
    {"data in a WAVE", "FILE d.wav WAVE\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", nullptr, 0, 0,
     0, 0, "line 1: the data track's FILE is not BINARY"},
    {"long line", nullptr, nullptr, 0, 0, 0, 0, "line 2: longer than"},
};

TEST(CueSheetTest, FirstDataTrack) {
  for (const SheetCase& c : kSheets) {
    const std::string text = c.text != nullptr
                                 ? c.text
                                 : "FILE d.bin BINARY\nREM " + std::string(kCueMaxLine, 'x') + "\n";
    const CueSheet sheet = ReadCueSheet(text);
    ASSERT_EQ(sheet.read, c.file != nullptr) << c.what << ": " << sheet.reason;
    if (!sheet.read) {
      EXPECT_NE(sheet.reason.find(c.reason), std::string::npos) << c.what << ": " << sheet.reason;
      continue;
    }
    EXPECT_EQ(sheet.file, c.file) << c.what;
    EXPECT_EQ(sheet.layout.start, c.start) << c.what;
    EXPECT_EQ(sheet.layout.end, c.end) << c.what;
    EXPECT_EQ(sheet.layout.sector_bytes, c.sector_bytes) << c.what;
    EXPECT_EQ(sheet.layout.data_offset, c.data_offset) << c.what;
  }
}

TEST(CueSheetTest, BoundedInSizeAndTracks) {
  EXPECT_FALSE(ReadCueSheet(std::string(kCueMaxBytes + 1, '\n')).read);
  std::string many = "FILE d.bin BINARY\n";
  for (int k = 1; k <= 100; ++k)
    many += "TRACK " + std::to_string(k) + " AUDIO\nINDEX 01 00:00:00\n";
  const CueSheet sheet = ReadCueSheet(many);
  EXPECT_FALSE(sheet.read);
  EXPECT_NE(sheet.reason.find("more than 99 tracks"), std::string::npos) << sheet.reason;
}

// A disc with a file in a folder, as BIN images of each kind beside the ISO.
class CueDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::IsoNode root;
    root.directory = true;
    test::IsoNode data;
    data.name = "DATA";
    data.directory = true;
    test::IsoNode id;
    id.name = "DISC05.ID;1";
    id.data = "5";
    data.children.push_back(id);
    root.children.push_back(data);
    test::IsoNode readme;
    readme.name = "README.TXT;1";
    readme.data = std::string(5000, 'r');
    root.children.push_back(readme);
    iso_ = test::BuildIsoImage(root);
    fs_.AddFile("/board/c/CV/CORDVANE.CFG", "cfg");
    fs_.AddLink("/board/c/CV/dosdevices/c:", "/board/c");
  }

  // The drives with D: leading to `target`.
  DosDrives& Drives(const std::string& target) {
    fs_.AddLink("/board/c/CV/dosdevices/d:", target);
    std::string error;
    std::optional<DosDrives> drives = DosDrives::Open(fs_, "/board/c/CV", &error);
    EXPECT_TRUE(drives.has_value()) << error;
    drives_.emplace(std::move(*drives));
    return *drives_;
  }

  void ExpectTheDisc(DosDrives& drives, const std::string& what) {
    EXPECT_EQ(drives.Probe("D:\\DATA\\DISC05.ID"), 0)
        << what << ": " << drives.facts().DriveKind(4);
    EXPECT_EQ(drives.Probe("d:\\readme.txt"), 0) << what;
    EXPECT_EQ(drives.Probe("D:\\DATA\\OTHER.ID"), 53) << what;
    EXPECT_EQ(drives.facts().DriveKind(4), "CD image") << what;
  }

  std::string iso_;
  MemoryFs fs_;
  std::optional<DosDrives> drives_;
};

TEST_F(CueDriveTest, EachTrackModeShowsTheDisc) {
  for (test::RawMode mode :
       {test::RawMode::kCooked, test::RawMode::kMode1, test::RawMode::kMode2}) {
    SCOPED_TRACE(test::CueModeName(mode));
    fs_.AddFile("/isos/disc.bin", test::RawTrack(iso_, mode));
    fs_.AddFile("/isos/disc.cue", std::string("FILE \"disc.bin\" BINARY\n  TRACK 01 ") +
                                      test::CueModeName(mode) + "\n    INDEX 01 00:00:00\n");
    ExpectTheDisc(Drives("/isos/disc.cue"), "a sheet");
    if (mode != test::RawMode::kCooked) ExpectTheDisc(Drives("/isos/disc.bin"), "a BIN alone");
  }
}

TEST_F(CueDriveTest, AudioAfterAndRelativeNames) {
  // One BIN: the data track, then two seconds of audio; the sheet reached by
  // a relative link, its BIN in a folder below it.
  fs_.AddFile("/isos/games/bin/disc.bin",
              test::RawTrack(iso_, test::RawMode::kMode1) + test::AudioTrack(150));
  fs_.AddFile("/isos/games/Disc.CUE",
              "FILE \"bin/disc.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
              "TRACK 02 AUDIO\nINDEX 00 " +
                  test::CueTime(iso_.size() / 2048) + "\nINDEX 01 00:04:00\n");
  ExpectTheDisc(Drives("../../../../isos/games/Disc.CUE"), "audio after");
}

TEST_F(CueDriveTest, BrokenSheetsSayWhy) {
  struct Case {
    const char* sheet;
    const char* kind;
  };
  const Case cases[] = {
      {"FILE \"gone.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n",
       "CUE sheet line 1: gone.bin does not exist"},
      {"FILE \"folder\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n",
       "CUE sheet line 1: folder is not a file"},
      {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
       "CUE sheet names no data track"},
      {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 MODE1/2352\n"
       "INDEX 01 00:04:00\n",
       "CUE sheet line 2: the first track is audio, and DOS reads a disc from its first track"},
      {"FILE \"text.bin\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n",
       "CUE sheet line 1: text.bin: data track holds no CD image"},
  };
  fs_.AddFile("/isos/a.bin", test::AudioTrack(300));
  fs_.AddFile("/isos/text.bin", std::string(100000, 't'));
  fs_.AddFile("/isos/folder/x", "x");
  for (const Case& c : cases) {
    fs_.AddFile("/isos/disc.cue", c.sheet);
    DosDrives& drives = Drives("/isos/disc.cue");
    EXPECT_EQ(drives.Probe("D:\\DATA\\DISC05.ID"), 53) << c.sheet;  // an empty drive's answer
    EXPECT_EQ(drives.facts().DriveKind(4), c.kind) << c.sheet;
  }
}

}  // namespace
}  // namespace cord
