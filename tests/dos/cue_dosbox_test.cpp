// SPDX-License-Identifier: MIT
// DOSBox as the oracle of CUE/BIN images: a disc genisoimage made, stored as
// BIN tracks of each mode behind a CUE sheet, shows in every folder the
// names DOSBox lists after `imgmount d disc.cue -t iso`, and the names of
// the ISO image itself.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "dos/cue_image.h"
#include "dos/iso_image.h"
#include "kit/dosbox.h"
#include "kit/files.h"
#include "kit/iso_builder.h"
#include "kit/process.h"
#include "kit/raw_image.h"
#include "kit/scratch_dir.h"
#include "platform/posix_fs.h"

namespace cord {
namespace {

IsoImage ReadDisc(const std::string& entry) {
  int fd = RealFs().Open(entry, O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << entry;
  FileInfo info;
  RealFs().FileStat(fd, &info);
  std::optional<IsoImage> cue = ReadCueOrBinImage(RealFs(), entry, fd, info);
  IsoImage image = cue ? std::move(*cue) : ReadIsoImage(RealFs(), fd, &info);
  RealFs().Close(fd);
  return image;
}

// Each folder's names.
std::map<std::string, std::vector<std::string>> Names(const IsoTree& tree) {
  std::map<std::string, std::vector<std::string>> names;
  for (const auto& [folder, listing] : tree.listings) {
    for (const DirEntry& entry : listing) names[folder].push_back(entry.name);
  }
  return names;
}

struct Layout {
  const char* what;
  test::RawMode mode;
  const char* audio;  // where an audio track is: "", "after" (in the BIN) or "first" (own file)
};

TEST(CueDosBoxTest, SheetsShowWhatDosBoxShows) {
  const std::string dosbox = test::FindProgram("dosbox");
  if (dosbox.empty()) GTEST_SKIP() << "dosbox is not installed (Debian package dosbox)";
  const std::string genisoimage = test::FindProgram("genisoimage");
  if (genisoimage.empty())
    GTEST_SKIP() << "genisoimage is not installed (Debian package genisoimage)";
  test::ScratchDir scratch;
  test::WriteSampleDisc(scratch / "disc", 30, 1 << 20);
  test::MakeImage(genisoimage, scratch / "disc", scratch / "disc.iso");
  const IsoImage iso = ReadDisc(scratch / "disc.iso");
  ASSERT_EQ(iso.status, IsoImage::kRead) << iso.reason;
  std::vector<std::string> folders;
  for (const auto& [folder, listing] : iso.tree.listings) folders.push_back(folder);
  const std::string sectors = test::ReadFile(scratch / "disc.iso");

  const Layout layouts[] = {{"mode-1 raw", test::RawMode::kMode1, ""},
                            {"mode-2 raw", test::RawMode::kMode2, ""},
                            {"2048-byte", test::RawMode::kCooked, ""},
                            {"mode-1 raw, audio after", test::RawMode::kMode1, "after"},
                            {"audio track first", test::RawMode::kMode1, "first"}};
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.what);
    const std::string cue = scratch / "disc.cue";
    const std::string audio = layout.audio;
    std::string sheet;
    std::string bin = test::RawTrack(sectors, layout.mode);
    if (audio == "first") {
      test::WriteFile(scratch / "track01.bin", test::AudioTrack(300));
      sheet = "FILE \"track01.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n";
    }
    sheet += "FILE \"Disc Data.bin\" BINARY\r\n  TRACK ";
    sheet += audio == "first" ? "02 " : "01 ";
    sheet += std::string(test::CueModeName(layout.mode)) + "\r\n    INDEX 01 00:00:00\r\n";
    if (audio == "after") {
      bin += test::AudioTrack(300);
      sheet += "  TRACK 02 AUDIO\r\n    INDEX 01 " + test::CueTime(sectors.size() / 2048) + "\r\n";
    }
    test::WriteFile(scratch / "Disc Data.bin", bin);
    test::WriteFile(cue, sheet);

    std::vector<std::vector<std::string>> shown =
        test::DosBoxLists(dosbox, test::DosBoxDrive::kIsoImage, cue, folders);
    const IsoImage ours = ReadDisc(cue);
    if (audio == "first") {
      // DOSBox finds no files on it, nor does the drive.
      EXPECT_EQ(shown[0], std::vector<std::string>{"Illegal Path."});
      EXPECT_EQ(ours.status, IsoImage::kNotAnImage);
      EXPECT_NE(ours.reason.find("the first track is audio"), std::string::npos) << ours.reason;
      continue;
    }
    ASSERT_EQ(ours.status, IsoImage::kRead) << ours.reason;
    EXPECT_EQ(Names(ours.tree), Names(iso.tree)) << "the sheet's disc is not the ISO's";
    for (std::size_t i = 0; i < folders.size(); ++i) {
      std::vector<std::string> names;
      const auto listing = ours.tree.listings.find(folders[i]);
      if (listing != ours.tree.listings.end()) {
        for (const DirEntry& entry : listing->second) names.push_back(entry.name);
      }
      std::sort(shown[i].begin(), shown[i].end());
      EXPECT_EQ(names, shown[i]) << "D:\\" << folders[i];
    }
    ASSERT_FALSE(shown[0].empty()) << "DOSBox shows nothing at D:\\";
  }
}

}  // namespace
}  // namespace cord
