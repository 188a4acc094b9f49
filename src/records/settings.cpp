// SPDX-License-Identifier: MIT
#include "records/settings.h"

#include <cstring>

#include "base/text_rules.h"
#include "dos/probed_file.h"
#include "dos/record_file.h"
#include "dos/replacement_file.h"
#include "dos/file_checks.h"

namespace cord {

SettingsRecord DecodeSettings(std::string_view bytes) {
  std::string full(bytes.substr(0, kSettingsSize));
  full.resize(kSettingsSize, '\0');
  SettingsRecord record;
  std::memcpy(record.TextFilesDir.data(), full.data(), 80);
  std::memcpy(record.CordvaneDir.data(), full.data() + 80, 80);
  std::memcpy(record.ProBoardDir.data(), full.data() + 160, 80);
  return record;
}

std::string EncodeSettings(const SettingsRecord& record) {
  return record.TextFilesDir.Text() + record.CordvaneDir.Text() + record.ProBoardDir.Text();
}

SettingsRecord ReadSettings(DosDrives& drives) {
  RecordFile file(drives, kSettingsName, kSettingsSize, /*create=*/true);
  return DecodeSettings(file.ReadRecord(1));
}

SettingsRecord ReadSettings(ProbedFile&& probed) {
  RecordFile file(std::move(probed), kSettingsSize);
  return DecodeSettings(file.ReadRecord(1));
}

void WriteSettings(DosDrives& drives, const SettingsRecord& record) {
  std::string rest;
  {
    RecordFile old(drives, kSettingsName, kSettingsSize, /*create=*/false);
    if (old.Length() > kSettingsSize) rest = old.ReadAll().substr(kSettingsSize);
  }
  NamingFailures(drives, kSettingsName, Access::kWrite, [&] {
    ReplacementFile file(drives, kSettingsName);
    file.Write(EncodeSettings(record));
    file.Write(rest);
    file.Commit();
  });
}

std::string DirPrefix(Text80& field) { return CleanAndStore(field); }

}  // namespace cord
