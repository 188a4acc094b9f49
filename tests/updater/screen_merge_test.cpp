// SPDX-License-Identifier: MIT
// The screen merge on templates larger than the read buffer, with its
// placeholders and the 1Ah end falling just before, on and after a buffer
// boundary; the expected screens are built from the same pieces. Each
// template is merged both ways: read whole and the screen built in its
// buffer, and (its size unknown, its folder listed first) read in pieces and
// the screen built in the new file's buffer.
#include "updater/screen_merge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/failure.h"
#include "dos/probed_file.h"
#include "kit/board_files.h"
#include "kit/files.h"
#include "kit/scratch_dir.h"
#include "platform/posix_fs.h"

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

// A merge into `output` of template `name`: read whole, or (`in_pieces`) its
// folder listed first, so that its size is not known and it is read in pieces.
std::unique_ptr<ScreenMerge> OpenMerge(DosDrives& drives, const char* output, const char* name,
                                       bool in_pieces) {
  if (in_pieces) {
    EXPECT_EQ(TryOpenAndClose(drives, "NONE.X"), kFileNotFound);
  }
  auto merge = std::make_unique<ScreenMerge>(drives, output);
  merge->OpenTemplate(drives, name);
  return merge;
}

// A start directory that is the C: root, with the folder TXT for screens.
class ScreenMergeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = std::filesystem::canonical(scratch.path()).string();
    std::filesystem::create_directories(root + "/TXT");
    std::string error;
    drives = DosDrives::Open(RealFs(), root, &error);
    ASSERT_TRUE(drives.has_value()) << error;
  }

  test::ScratchDir scratch;
  std::string root;
  std::optional<DosDrives> drives;
};

TEST_F(ScreenMergeTest, PlaceholdersAcrossBufferBoundaries) {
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
      for (bool in_pieces : {false, true}) {
        std::unique_ptr<ScreenMerge> merge = OpenMerge(*drives, "TXT\\S.ANS", "T.ANS", in_pieces);
        merge->AdvanceToDrive(1);
        EXPECT_EQ(merge->width(), 12.0f);
        merge->WriteField("GAMES");
        merge->AdvanceToDrive(3);
        EXPECT_EQ(merge->width(), 8.0f);
        merge->WriteField("A NAME TOO LONG");
        merge->CopyRest();
        merge->WriteFooter(kAsciiFooter);
        merge->Commit();
        EXPECT_EQ(test::ReadFile(root + "/TXT/S.ANS"),
                  head + "GAMES       " + middle + "A NAME T" + tail + std::string(kAsciiFooter))
            << at << " " << shift << (in_pieces ? " in pieces" : " whole");
      }
    }
  }
}

TEST_F(ScreenMergeTest, TemplateEndingBeforeAPlaceholderStopsThere) {
  for (std::size_t tail_size : {std::size_t{4}, kBuffer + 4}) {
    const std::string head = Filler(kBuffer + 5, 4);
    const std::string tail = Filler(tail_size, 5);
    test::WriteFile(root + "/T.ASC", head + Placeholder('A', 12) + tail);
    for (bool in_pieces : {false, true}) {
      std::unique_ptr<ScreenMerge> merge = OpenMerge(*drives, "S.ASC", "T.ASC", in_pieces);
      merge->AdvanceToDrive(1);
      merge->WriteField("N");
      merge->AdvanceToDrive(2);  // no placeholder for B: the rest is copied
      merge->WriteField("M");    // in the width A's placeholder set
      int failure = 0;
      try {
        merge->AdvanceToDrive(3);
      } catch (const Failure& f) {
        failure = f.number();
      }
      EXPECT_EQ(failure, 62);
      merge->Commit();
      EXPECT_EQ(test::ReadFile(root + "/S.ASC"), head + "N           " + tail + "M           ")
          << tail_size << (in_pieces ? " in pieces" : " whole");
    }
  }
}

// A width left from another drive's placeholder can make a field longer than
// what the template had there: the screen built in the template's buffer is
// written out before it would overtake the template, and finished by copying.
TEST_F(ScreenMergeTest, FieldsWiderThanWhatTheyReplaceAreNeverWrittenOverTheTemplate) {
  // A's placeholder sets a width of 40; B's advance meets C's placeholder, so
  // B's field takes 40 bytes where the template had 2 (01h and the letter).
  const std::string head = Filler(100, 6);
  const std::string rest = Filler(30, 7) + Placeholder('D', 5) + Filler(50, 8);
  test::WriteFile(root + "/T.ANS", head + Placeholder('A', 40) +
                                       "\x01"
                                       "C" +
                                       rest +
                                       "\x1A"
                                       "after the end");
  ScreenMerge merge(*drives, "TXT\\S.ANS");
  merge.OpenTemplate(*drives, "T.ANS");
  merge.AdvanceToDrive(1);
  merge.WriteField("FIRST");
  merge.AdvanceToDrive(2);
  merge.WriteField("SECOND");
  merge.AdvanceToDrive(4);
  merge.WriteField("FOURTH");
  merge.CopyRest();
  merge.WriteFooter(kAnsiFooter);
  merge.Commit();
  const std::string field_a = "FIRST" + std::string(35, ' ');
  const std::string field_b = "SECOND" + std::string(34, ' ');
  EXPECT_EQ(test::ReadFile(root + "/TXT/S.ANS"), head + field_a + field_b + Filler(30, 7) +
                                                     "FOURT" + Filler(50, 8) +
                                                     std::string(kAnsiFooter));
}

}  // namespace
}  // namespace cord
