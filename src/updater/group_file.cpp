// SPDX-License-Identifier: MIT
#include "updater/group_file.h"

#include <cstring>

#include "base/failure.h"
#include "base/real.h"
#include "platform/dos_file.h"
#include "platform/file_checks.h"

namespace cord {

void GroupFile::FromBytes(std::string_view bytes) {
  std::size_t whole = bytes.size() / kGroupRecordSize;
  // The slot count is a whole number like every count here.
  int count = ToWhole(static_cast<float>(whole));
  slots_.assign(static_cast<std::size_t>(count) + 1, GroupRecord{});
  for (int k = 1; k <= count; ++k) {
    std::memcpy(slots_[static_cast<std::size_t>(k)].bytes.data(),
                bytes.data() + static_cast<std::size_t>(k - 1) * kGroupRecordSize, kGroupRecordSize);
  }
  tail_ = std::string(bytes.substr(whole * kGroupRecordSize));
}

std::string_view GroupFile::Records() const {
  // The records lie side by side in memory, so slots 1 to S are one run of bytes.
  static_assert(sizeof(GroupRecord) == kGroupRecordSize);
  if (slots_.size() < 2) return std::string_view();
  return std::string_view(slots_[1].bytes.data(), (slots_.size() - 1) * kGroupRecordSize);
}

std::string GroupFile::ToBytes() const { return std::string(Records()) + tail_; }

void GroupFile::LoadGroups(DosDrives& drives, SettingsRecord& settings) {
  RecordFile file(drives, DirPrefix(settings.ProBoardDir) + kGroupFileName, kGroupRecordSize,
                  /*create=*/false);
  const std::string bytes = file.ReadAll();
  try {
    FromBytes(bytes);
  } catch (const Failure& failure) {
    throw Failure(failure.number(), failure.where(),
                  file.name().dos_path + ": " + std::to_string(bytes.size() / kGroupRecordSize) +
                      " records, more than a run can count (32767)");
  }
}

void GroupFile::SetGroupName(int k, const Text80& name) {
  if (k < 0 || k > last_slot()) return;
  std::memcpy(slots_[static_cast<std::size_t>(k)].bytes.data(), name.data(), 80);
}

std::unique_ptr<ReplacementFile> GroupFile::BeginGroups(DosDrives& drives, SettingsRecord& settings) {
  const std::string name = DirPrefix(settings.ProBoardDir) + kGroupFileName;
  return NamingFailures(drives, name, Access::kWrite,
                        [&] { return std::make_unique<ReplacementFile>(drives, name); });
}

void GroupFile::WriteGroups(ReplacementFile& file) const {
  // The bytes of ToBytes, written without a copy of the whole file.
  file.Write(Records());
  file.Write(tail_);
  file.Finish();
}

}  // namespace cord
