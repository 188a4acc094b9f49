// SPDX-License-Identifier: MIT
// The editor's saves keep what lies beyond the records they write (catalogue
// records past the 40th, bytes past the 240th of the settings) byte for byte,
// for tails within one piece of the copy, across pieces and on their edges.
#include "records/record_tail.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "kit/memory_fs.h"
#include "records/catalogue.h"
#include "records/settings.h"

namespace cord {
namespace {

// `n` bytes of all values, different for each offset.
std::string Tail(std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

TEST(RecordTailTest, SavesKeepTheBytesBeyondTheirRecords) {
  constexpr std::size_t kSlotBytes = kEditorSlots * kDiscRecordSize;
  constexpr std::size_t kPiece = 96 * 1024;
  for (std::size_t tail : {std::size_t{0}, std::size_t{1}, kPiece - kSlotBytes,
                           kPiece - kSlotBytes + 1, kPiece - kSettingsSize, std::size_t{300'001}}) {
    MemoryFs fs;
    fs.AddFile("/c/CV/DISCS.DAT", std::string(kSlotBytes, 'd') + Tail(tail));
    fs.AddFile("/c/CORDVANE.CFG", std::string(kSettingsSize, 's') + Tail(tail));
    std::string error;
    std::optional<DosDrives> drives = DosDrives::Open(fs, "/c", &error);
    ASSERT_TRUE(drives) << error;
    EditorSlots slots;
    SaveSlots(*drives, "C:\\CV\\DISCS.DAT", slots);
    SettingsRecord settings;
    WriteSettings(*drives, settings);
    std::string slot_bytes;
    for (const DiscRecord& slot : slots) slot_bytes += EncodeDisc(slot);
    EXPECT_EQ(fs.Contents("/c/CV/DISCS.DAT").value(), slot_bytes + Tail(tail)) << tail;
    EXPECT_EQ(fs.Contents("/c/CORDVANE.CFG").value(), EncodeSettings(settings) + Tail(tail))
        << tail;
  }
}

}  // namespace
}  // namespace cord
