// SPDX-License-Identifier: MIT
#include "records/catalogue.h"

#include <gtest/gtest.h>

#include "records/settings.h"

namespace cord {
namespace {

// Builds a record in which only the group number and the unique file name vary. The texts are
// shorter than their fields, and the encoded record carries blanks after them.
DiscRecord Disc(float group, const char* unique) {
  DiscRecord record;
  record.GroupNumber = group;
  record.OnlineName.Assign("online");
  record.OfflineName.Assign("offline");
  record.DiscName.Assign("disc");
  record.UniqueFile.Assign(unique);
  return record;
}

// A record is a 4-byte little-endian real followed by texts of 80, 80, 40 and 40 bytes, hence the
// offsets 4, 84, 164 and 204 and the size 244. The real 2.0 is 40000000 in hex, stored with its
// lowest byte first.
TEST(CatalogueTest, RecordLayoutIsFixed) {
  std::string bytes = EncodeDisc(Disc(2.0f, "\\ABC.TXT"));
  ASSERT_EQ(bytes.size(), 244u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x00\x00\x00\x40", 4));
  EXPECT_EQ(bytes.substr(4, 6), "online");
  EXPECT_EQ(bytes.substr(84, 7), "offline");
  EXPECT_EQ(bytes.substr(164, 4), "disc");
  EXPECT_EQ(bytes.substr(204, 8), "\\ABC.TXT");
  EXPECT_EQ(bytes[243], ' ');
  DiscRecord back = DecodeDisc(bytes);
  EXPECT_EQ(back.GroupNumber, 2.0f);
  EXPECT_EQ(EncodeDisc(back), bytes);
}

// The length is divided by 244 and rounded to the nearest count: 122 bytes, exactly half a record,
// give 0, 123 give 1, and 400 (about 1.64) give 2.
TEST(CatalogueTest, UpdaterCountsRecordsByRounding) {
  const std::pair<std::size_t, std::size_t> cases[] = {{0, 0},   {121, 0}, {122, 0},   {123, 1},
                                                       {250, 1}, {400, 2}, {9760, 40}, {12200, 50}};
  for (auto [length, entries] : cases) {
    EXPECT_EQ(CatalogueFromBytes(std::string(length, 'x')).size(), entries) << length;
  }
}

TEST(CatalogueTest, PartialLastRecordArrivesNulPadded) {
  // One whole record and 156 bytes of the next make 400 bytes, which round to two records. The
  // missing 88 bytes become NULs, not blanks.
  std::string bytes = EncodeDisc(Disc(1.0f, "\\A")) + EncodeDisc(Disc(3.0f, "\\B")).substr(0, 156);
  std::vector<DiscRecord> entries = CatalogueFromBytes(bytes);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].GroupNumber, 3.0f);
  std::string second = EncodeDisc(entries[1]);
  EXPECT_EQ(second.substr(0, 156), bytes.substr(244));
  EXPECT_EQ(second.substr(156), std::string(88, '\0'));
}

TEST(CatalogueTest, EditorTakesWholeRecordsUpToForty) {
  std::string fifty;
  for (int k = 1; k <= 50; ++k) fifty += EncodeDisc(Disc(static_cast<float>(k), "\\X"));
  EditorSlots slots = SlotsFromBytes(fifty);
  EXPECT_EQ(slots[39].GroupNumber, 40.0f);

  // The same 400 bytes give only one record here, since the editor does not round up.
  EditorSlots partial = SlotsFromBytes(fifty.substr(0, 400));
  EXPECT_EQ(partial[0].GroupNumber, 1.0f);
  EXPECT_EQ(EncodeDisc(partial[1]), std::string(244, '\0'));  // a partial record is not read
}

TEST(CatalogueTest, DiscPathUsesTheCleanedProgramDirectory) {
  SettingsRecord settings;
  EXPECT_EQ(DiscPath(settings), "DISCS.DAT");
  // After the call an unset directory holds 80 blanks, and it adds nothing in front of the file
  // name.
  EXPECT_EQ(settings.CordvaneDir.Text(), std::string(80, ' '));
  settings.CordvaneDir.Assign("C:\\CV\\");
  EXPECT_EQ(DiscPath(settings), "C:\\CV\\DISCS.DAT");
}

}  // namespace
}  // namespace cord
