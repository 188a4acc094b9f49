// SPDX-License-Identifier: MIT
#include "updater/group_file.h"

#include <cstring>

#include "base/failure.h"
#include "base/real.h"
#include "platform/dos_file.h"
#include "platform/file_checks.h"

namespace cord {

void GroupFile::Keep(std::string&& bytes) {
  std::size_t whole = bytes.size() / kGroupRecordSize;
  // The slot count is a whole number like every count here.
  count_ = ToWhole(static_cast<float>(whole));
  bytes_ = std::move(bytes);
  slot0_ = GroupRecord{};
}

char* GroupFile::Place(int k) {
  if (k == 0) return slot0_.bytes.data();
  return bytes_.data() + static_cast<std::size_t>(k - 1) * kGroupRecordSize;
}

GroupRecord GroupFile::slot(int k) const {
  if (k == 0) return slot0_;
  GroupRecord record;
  std::memcpy(record.bytes.data(), bytes_.data() + static_cast<std::size_t>(k - 1) * kGroupRecordSize,
              kGroupRecordSize);
  return record;
}

std::string GroupFile::ToBytes() const { return bytes_; }

void GroupFile::LoadGroups(DosDrives& drives, SettingsRecord& settings) {
  RecordFile file(drives, DirPrefix(settings.ProBoardDir) + kGroupFileName, kGroupRecordSize,
                  /*create=*/false);
  std::string bytes = file.ReadAll();
  const std::size_t records = bytes.size() / kGroupRecordSize;
  try {
    Keep(std::move(bytes));
  } catch (const Failure& failure) {
    throw Failure(failure.number(), failure.where(),
                  file.name().dos_path + ": " + std::to_string(records) +
                      " records, more than a run can count (32767)");
  }
}

void GroupFile::SetGroupName(int k, const Text80& name) {
  if (k < 0 || k > last_slot()) return;
  std::memcpy(Place(k), name.data(), 80);
}

std::unique_ptr<ReplacementFile> GroupFile::BeginGroups(DosDrives& drives, SettingsRecord& settings) {
  const std::string name = DirPrefix(settings.ProBoardDir) + kGroupFileName;
  return NamingFailures(drives, name, Access::kWrite,
                        [&] { return std::make_unique<ReplacementFile>(drives, name); });
}

void GroupFile::WriteGroups(ReplacementFile& file) const {
  // The bytes as loaded and renamed, written without a copy of the whole file.
  file.FinishWith(bytes_);
}

}  // namespace cord
