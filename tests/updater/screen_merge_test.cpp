// SPDX-License-Identifier: MIT
// The screen merge on templates larger than the read buffer, with its
// placeholders and the 1Ah end falling just before, on and after a buffer
// boundary; the expected screens are built from the same pieces.
#include "updater/screen_merge.h"
#include "platform/posix_fs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/failure.h"
#include "kit/board_files.h"
#include "kit/files.h"
#include "kit/scratch_dir.h"

namespace cord {
namespace {

// The size of the buffer templates are read with.
constexpr std::size_t kBuffer = 16384;

// `n` bytes of template filler: printable, never 01h, 02h or 1Ah.
std::string Filler(std::size_t n, char seed) {
  std::string bytes(n, ' ');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>('!' + (seed + i) % 90);
  return bytes;
}

using test::Placeholder;

TEST(ScreenMergeTest, PlaceholdersAcrossBufferBoundaries) {
  test::ScratchDir scratch;
  const std::string root = std::filesystem::canonical(scratch.path()).string();
  std::filesystem::create_directories(root + "/TXT");
  std::string error;
  std::optional<DosDrives> drives = DosDrives::Open(RealFs(), root, &error);
  ASSERT_TRUE(drives.has_value()) << error;

  // Where the first placeholder's 01h lies: around the first boundary; the
  // second one straddles the next boundary by `shift` bytes.
  for (std::size_t at : {kBuffer - 2, kBuffer - 1, kBuffer, kBuffer + 1, std::size_t{5}}) {
    for (std::size_t shift : {0u, 1u, 6u, 11u}) {
      const std::string a = Placeholder('A', 12);
      const std::string c = Placeholder('c', 8);  // either case of letter
      const std::string head = Filler(at, 1);
      const std::string middle = Filler(2 * kBuffer - shift - head.size() - a.size(), 2);
      const std::string tail = Filler(kBuffer + 3, 3);
      std::string templ = head + a + middle + c + tail + "\x1A" + "not copied";
      test::WriteFile(root + "/T.ANS", templ);

      ScreenMerge merge(*drives, "TXT\\S.ANS");
      merge.OpenTemplate(*drives, "T.ANS");
      merge.AdvanceToDrive(1);
      EXPECT_EQ(merge.width(), 12.0f);
      merge.WriteField("GAMES");
      merge.AdvanceToDrive(3);
      EXPECT_EQ(merge.width(), 8.0f);
      merge.WriteField("A NAME TOO LONG");
      merge.CopyRest();
      merge.WriteFooter(kAsciiFooter);
      merge.Commit();
      EXPECT_EQ(test::ReadFile(root + "/TXT/S.ANS"),
                head + "GAMES       " + middle + "A NAME T" + tail + std::string(kAsciiFooter))
          << at << " " << shift;
    }
  }
}

TEST(ScreenMergeTest, TemplateEndingBeforeAPlaceholderStopsThere) {
  test::ScratchDir scratch;
  const std::string root = std::filesystem::canonical(scratch.path()).string();
  std::string error;
  std::optional<DosDrives> drives = DosDrives::Open(RealFs(), root, &error);
  ASSERT_TRUE(drives.has_value()) << error;
  for (std::size_t tail_size : {std::size_t{4}, kBuffer + 4}) {
    const std::string head = Filler(kBuffer + 5, 4);
    const std::string tail = Filler(tail_size, 5);
    test::WriteFile(root + "/T.ASC", head + Placeholder('A', 12) + tail);

    ScreenMerge merge(*drives, "S.ASC");
    merge.OpenTemplate(*drives, "T.ASC");
    merge.AdvanceToDrive(1);
    merge.WriteField("N");
    merge.AdvanceToDrive(2);  // no placeholder for B: the rest is copied
    merge.WriteField("M");    // in the width A's placeholder set
    int failure = 0;
    try {
      merge.AdvanceToDrive(3);
    } catch (const Failure& f) {
      failure = f.number();
    }
    EXPECT_EQ(failure, 62);
    merge.Commit();
    EXPECT_EQ(test::ReadFile(root + "/S.ASC"), head + "N           " + tail + "M           ") << tail_size;
  }
}

}  // namespace
}  // namespace cord
