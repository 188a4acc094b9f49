// SPDX-License-Identifier: MIT
#include "kit/board_files.h"

#include "base/drive_letter.h"
#include "records/drive_table.h"
#include "records/settings.h"

namespace cord::test {

// The result is one byte longer than `width`: 5 gives \x01, the letter, three dots and \x02, six
// bytes. `width` must be at least 2, as a negative count would become a huge size in the cast.
std::string Placeholder(char letter, int width) {
  return "\x01" + std::string(1, letter) + std::string(static_cast<std::size_t>(width - 2), '.') +
         "\x02";
}

std::string SettingsBytes(const std::string& text_dir, const std::string& cv_dir,
                          const std::string& pb_dir) {
  SettingsRecord record;
  record.TextFilesDir.Assign(text_dir);
  record.CordvaneDir.Assign(cv_dir);
  record.ProBoardDir.Assign(pb_dir);
  return EncodeSettings(record);
}

std::string DriveTableBytes(const std::string& letters) {
  DriveTable table;
  // A letter given twice sets the same entry again, and drives not listed keep the table's initial
  // value.
  for (char letter : letters) table[DriveNumber(letter)] = -1.0f;
  return FormatDriveTable(table);
}

DiscRecord Disc(float group, const std::string& online, const std::string& offline,
                const std::string& name, const std::string& unique) {
  DiscRecord record;
  record.GroupNumber = group;
  record.OnlineName.Assign(online);
  record.OfflineName.Assign(offline);
  record.DiscName.Assign(name);
  record.UniqueFile.Assign(unique);
  return record;
}

// `slots` is a minimum, not a limit: zero-filled records pad a shorter list, while a longer one is
// kept whole.
std::string CatalogueBytes(const std::vector<DiscRecord>& discs, std::size_t slots) {
  std::string bytes;
  for (const DiscRecord& disc : discs) bytes += EncodeDisc(disc);
  while (bytes.size() < slots * kDiscRecordSize) bytes += std::string(kDiscRecordSize, '\0');
  return bytes;
}

std::string GroupRecords(int n) {
  std::string bytes;
  for (int k = 1; k <= n; ++k) {
    std::string name = "Group " + std::to_string(k);
    name.resize(80, ' ');
    bytes += name;
    // These 20 bytes bring each record to 100 and differ between neighbours: group 1 holds 2 to
    // 21, group 2 holds 3 to 22.
    for (int b = 1; b <= 20; ++b) bytes += static_cast<char>(k + b);
  }
  return bytes;
}

}  // namespace cord::test
