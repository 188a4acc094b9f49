// SPDX-License-Identifier: MIT
#include "updater/group_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/failure.h"
#include "base/real.h"
#include "dos/failure_details.h"
#include "dos/record_file.h"

namespace cord {

void GroupFile::Keep(std::string&& bytes) {
  std::size_t whole = bytes.size() / kGroupRecordSize;
  // The slot count is a whole number like every count here.
  count_ = ToWhole(static_cast<float>(whole));
  bytes_ = std::move(bytes);
  slot0_ = GroupRecord{};
  loaded_names_.clear();
}

char* GroupFile::Place(int k) {
  if (k == 0) return slot0_.bytes.data();
  return bytes_.data() + static_cast<std::size_t>(k - 1) * kGroupRecordSize;
}

GroupRecord GroupFile::slot(int k) const {
  if (k == 0) return slot0_;
  GroupRecord record;
  std::memcpy(record.bytes.data(),
              bytes_.data() + static_cast<std::size_t>(k - 1) * kGroupRecordSize, kGroupRecordSize);
  return record;
}

std::string GroupFile::ToBytes() const { return bytes_; }

namespace {

// The most records a run can count (ToWhole's range), and the longest file
// that holds no more.
constexpr uint64_t kMostRecords = 32767;
constexpr uint64_t kMostBytes = (kMostRecords + 1) * kGroupRecordSize - 1;

// Failure 6 for a file of `bytes` that holds more records than a run can
// count, naming the file.
void CheckCountable(uint64_t bytes, const std::string& dos_path) {
  const uint64_t records = bytes / kGroupRecordSize;
  try {
    ToWhole(static_cast<float>(records));
  } catch (const Failure& failure) {
    throw Failure(
        failure.number(), failure.where(),
        dos_path + ": " + std::to_string(records) + " records, more than a run can count (32767)");
  }
}

}  // namespace

void GroupFile::LoadGroups(DosDrives& drives, SettingsRecord& settings) {
  RecordFile file(drives, DirPrefix(settings.ProBoardDir) + kGroupFileName, kGroupRecordSize,
                  /*create=*/false);
  // Refused from its size alone, before its bytes take any memory; and read
  // no further than a countable file goes, should it have grown since.
  CheckCountable(file.KnownLength(), file.name().dos_path);
  std::string bytes = file.ReadAll(kMostBytes);
  CheckCountable(bytes.size(), file.name().dos_path);
  opened_for_writing_ = file.name().exists && file.name().writable;
  seen_ = OutputSeen::Of(file.name().exists, file.name().info);
  Keep(std::move(bytes));
}

void GroupFile::SetGroupName(int k, const Text80& name) {
  if (k < 0 || k > last_slot()) return;
  if (k > 0 && std::none_of(loaded_names_.begin(), loaded_names_.end(),
                            [&](const auto& loaded) { return loaded.first == k; })) {
    auto& loaded = loaded_names_.emplace_back(k, std::array<char, 80>{}).second;
    std::memcpy(loaded.data(), Place(k), 80);
  }
  std::memcpy(Place(k), name.data(), 80);
}

bool GroupFile::NeedsWriting() const {
  if (!opened_for_writing_) return true;
  return std::any_of(loaded_names_.begin(), loaded_names_.end(), [&](const auto& loaded) {
    return std::memcmp(
               bytes_.data() + static_cast<std::size_t>(loaded.first - 1) * kGroupRecordSize,
               loaded.second.data(), 80) != 0;
  });
}

std::unique_ptr<OutputFile> GroupFile::BeginGroups(DosDrives& drives, SettingsRecord& settings,
                                                   const OutputFiles& outputs) const {
  const std::string name = DirPrefix(settings.ProBoardDir) + kGroupFileName;
  std::unique_ptr<OutputFile> file = NamingFailures(drives, name, Access::kWrite, [&] {
    return outputs.Begin(drives, name, OutputBegin::kAtOnce);
  });
  file->PublishOnlyOver(seen_);
  return file;
}

void GroupFile::WriteGroups(OutputFile& file) const {
  // The bytes as loaded and renamed, written without a copy of the whole file.
  file.FinishWith(bytes_);
}

}  // namespace cord
