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

// The slot count of a file of `bytes`, a whole number like every count here.
int SlotsIn(uint64_t bytes) { return ToWhole(static_cast<float>(bytes / kGroupRecordSize)); }

uint64_t Start(int k) { return static_cast<uint64_t>(k - 1) * kGroupRecordSize; }

}  // namespace

void GroupFile::Reset() {
  bytes_.clear();
  file_.reset();
  count_ = 0;
  slot0_ = GroupRecord{};
  kept_.clear();
  opened_for_writing_ = false;
  seen_ = OutputSeen{};
}

void GroupFile::FromBytes(std::string_view bytes) {
  Reset();
  count_ = SlotsIn(bytes.size());
  bytes_ = std::string(bytes);
}

GroupRecord GroupFile::Stored(int k) const {
  GroupRecord record;
  if (file_) {
    const std::string read = file_->ReadRecord(static_cast<uint64_t>(k));
    std::memcpy(record.bytes.data(), read.data(), kGroupRecordSize);
  } else {
    std::memcpy(record.bytes.data(), bytes_.data() + Start(k), kGroupRecordSize);
  }
  return record;
}

std::size_t GroupFile::KeptAt(int k) const {
  const auto at = std::lower_bound(kept_.begin(), kept_.end(), k,
                                   [](const Kept& kept, int slot) { return kept.slot < slot; });
  return static_cast<std::size_t>(at - kept_.begin());
}

GroupFile::Kept* GroupFile::Keep(int k) {
  if (k == 0) return nullptr;
  const std::size_t at = KeptAt(k);
  if (at < kept_.size() && kept_[at].slot == k) return &kept_[at];
  Kept kept{k, Stored(k), {}};
  std::memcpy(kept.loaded.data(), kept.record.bytes.data(), 80);
  kept_.insert(kept_.begin() + static_cast<std::ptrdiff_t>(at), kept);
  return &kept_[at];
}

GroupRecord GroupFile::slot(int k) const {
  if (k == 0) return slot0_;
  const std::size_t at = KeptAt(k);
  if (at < kept_.size() && kept_[at].slot == k) return kept_[at].record;
  return Stored(k);
}

void GroupFile::PutNames(uint64_t offset, char* bytes, std::size_t size) const {
  for (const Kept& kept : kept_) {
    const uint64_t start = Start(kept.slot);
    if (start + 80 <= offset || start >= offset + size) continue;
    const uint64_t from = std::max(start, offset);
    const uint64_t to = std::min(start + 80, offset + size);
    std::memcpy(bytes + (from - offset), kept.record.bytes.data() + (from - start),
                static_cast<std::size_t>(to - from));
  }
}

std::string GroupFile::ToBytes() const {
  std::string bytes = bytes_;
  if (file_) {
    // The file read again through the descriptor LoadGroups read: a file
    // changed since is not put in place (StillAsSeen).
    bytes = file_->ReadAll(kMostBytes);
    CheckCountable(bytes.size(), file_->name().dos_path);
  }
  // Only whole records are slots: a partial tail keeps its bytes.
  const std::size_t records = bytes.size() / kGroupRecordSize * kGroupRecordSize;
  PutNames(0, bytes.data(), records);
  return bytes;
}

void GroupFile::LoadGroups(DosDrives& drives, SettingsRecord& settings,
                           const std::vector<int>& named) {
  Reset();
  auto file = std::make_shared<RecordFile>(drives, DirPrefix(settings.ProBoardDir) + kGroupFileName,
                                           kGroupRecordSize, /*create=*/false);
  const std::string& dos_path = file->name().dos_path;
  // Refused from its size alone, before a byte is read; and read no
  // further than a countable file goes, should it have grown since.
  CheckCountable(file->KnownLength(), dos_path);
  for (int k : named) {
    if (k < 1 || static_cast<uint64_t>(k) > kMostRecords) continue;
    Kept kept{k, {}, {}};
    kept_.push_back(kept);
  }
  std::sort(kept_.begin(), kept_.end(),
            [](const Kept& a, const Kept& b) { return a.slot < b.slot; });
  kept_.erase(std::unique(kept_.begin(), kept_.end(),
                          [](const Kept& a, const Kept& b) { return a.slot == b.slot; }),
              kept_.end());
  // Each kept record copied out of the pieces it lies in, in file order.
  std::size_t next = 0;
  const uint64_t length =
      file->ReadPieces(kMostBytes, [&](uint64_t offset, std::string_view piece) {
        const uint64_t end = offset + piece.size();
        for (std::size_t i = next; i < kept_.size(); ++i) {
          const uint64_t start = Start(kept_[i].slot);
          if (start >= end) break;
          const uint64_t from = std::max(start, offset);
          const uint64_t to = std::min(start + kGroupRecordSize, end);
          if (from < to) {
            std::memcpy(kept_[i].record.bytes.data() + (from - start),
                        piece.data() + (from - offset), static_cast<std::size_t>(to - from));
          }
          if (start + kGroupRecordSize <= end) next = i + 1;
        }
      });
  CheckCountable(length, dos_path);
  count_ = SlotsIn(length);
  // A slot past the last whole record is none.
  while (!kept_.empty() && kept_.back().slot > count_) kept_.pop_back();
  for (Kept& kept : kept_) std::memcpy(kept.loaded.data(), kept.record.bytes.data(), 80);
  opened_for_writing_ = file->name().exists && file->name().writable;
  seen_ = OutputSeen::Of(file->name().exists, file->name().info);
  file_ = std::move(file);
}

void GroupFile::SetGroupName(int k, const Text80& name) {
  if (k < 0 || k > last_slot()) return;
  char* place = k == 0 ? slot0_.bytes.data() : Keep(k)->record.bytes.data();
  std::memcpy(place, name.data(), 80);
}

bool GroupFile::NeedsWriting() const {
  if (!opened_for_writing_) return true;
  return std::any_of(kept_.begin(), kept_.end(), [](const Kept& kept) {
    return std::memcmp(kept.record.bytes.data(), kept.loaded.data(), 80) != 0;
  });
}

std::vector<GroupFile::Rename> GroupFile::Renames() const {
  std::vector<Rename> renames;
  for (const Kept& kept : kept_) {
    if (std::memcmp(kept.record.bytes.data(), kept.loaded.data(), 80) == 0) continue;
    Rename rename{kept.slot, kept.loaded, {}};
    std::memcpy(rename.now.data(), kept.record.bytes.data(), 80);
    renames.push_back(rename);
  }
  return renames;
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
  // The whole file in one piece: written with the host's lasting write.
  file.FinishWith(ToBytes());
}

}  // namespace cord
