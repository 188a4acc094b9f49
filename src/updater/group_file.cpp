#include "updater/group_file.h"

#include <cstring>

#include "common/real.h"
#include "platform/dos_file.h"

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

std::string GroupFile::ToBytes() const {
  std::string bytes;
  bytes.reserve((slots_.size() - 1) * kGroupRecordSize + tail_.size());
  for (std::size_t k = 1; k < slots_.size(); ++k) bytes.append(slots_[k].bytes.data(), kGroupRecordSize);
  bytes += tail_;
  return bytes;
}

void GroupFile::LoadGroups(DosDrives& drives, SettingsRecord& settings) {
  RecordFile file(drives, DirPrefix(settings.ProBoardDir) + kGroupFileName, kGroupRecordSize,
                  /*create=*/false);
  FromBytes(file.ReadAll());
}

void GroupFile::SetGroupName(int k, const Text80& name) {
  if (k < 0 || k > last_slot()) return;
  std::memcpy(slots_[static_cast<std::size_t>(k)].bytes.data(), name.data(), 80);
}

std::unique_ptr<ReplacementFile> GroupFile::WriteGroups(DosDrives& drives, SettingsRecord& settings) const {
  auto file = std::make_unique<ReplacementFile>(drives, DirPrefix(settings.ProBoardDir) + kGroupFileName);
  // The same bytes as ToBytes, written from the slots themselves: the records
  // lie side by side in memory, so no copy of the whole file is made.
  static_assert(sizeof(GroupRecord) == kGroupRecordSize);
  if (slots_.size() > 1) {
    file->Write(std::string_view(slots_[1].bytes.data(), (slots_.size() - 1) * kGroupRecordSize));
  }
  file->Write(tail_);
  file->Finish();
  return file;
}

void GroupFile::StoreGroups(DosDrives& drives, SettingsRecord& settings) const {
  WriteGroups(drives, settings)->Commit();
}

}  // namespace cord
