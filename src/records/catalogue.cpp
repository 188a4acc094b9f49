// SPDX-License-Identifier: MIT
#include "records/catalogue.h"

#include <cstring>

#include "base/coding.h"
#include "base/failure.h"
#include "base/real.h"
#include "dos/failure_details.h"
#include "dos/probed_file.h"
#include "dos/record_file.h"
#include "dos/replacement_file.h"
#include "records/record_tail.h"

namespace cord {

DiscRecord DecodeDisc(std::string_view bytes) {
  std::string full(bytes.substr(0, kDiscRecordSize));
  full.resize(kDiscRecordSize, '\0');
  DiscRecord record;
  record.GroupNumber = DecodeFloat(full.data());
  std::memcpy(record.OnlineName.data(), full.data() + 4, 80);
  std::memcpy(record.OfflineName.data(), full.data() + 84, 80);
  std::memcpy(record.DiscName.data(), full.data() + 164, 40);
  std::memcpy(record.UniqueFile.data(), full.data() + 204, 40);
  return record;
}

std::string EncodeDisc(const DiscRecord& record) {
  std::string bytes(4, '\0');
  EncodeFloat(bytes.data(), record.GroupNumber);
  return bytes + record.OnlineName.Text() + record.OfflineName.Text() + record.DiscName.Text() +
         record.UniqueFile.Text();
}

std::string DiscPath(SettingsRecord& settings) {
  return DirPrefix(settings.CordvaneDir) + kCatalogueName;
}

namespace {

// N, the number of entries of a catalogue of `bytes`: failure 6 beyond what
// a run can count.
int EntryCount(uint64_t bytes) {
  return ToWhole(static_cast<float>(bytes) / static_cast<float>(kDiscRecordSize));
}

// More than any catalogue of countable entries holds.
constexpr uint64_t kMostBytes = 32768 * kDiscRecordSize;

}  // namespace

std::vector<DiscRecord> CatalogueFromBytes(std::string_view bytes) {
  int count = EntryCount(bytes.size());
  std::vector<DiscRecord> entries;
  for (int k = 0; k < count; ++k) {
    std::size_t offset = static_cast<std::size_t>(k) * kDiscRecordSize;
    entries.push_back(
        DecodeDisc(offset < bytes.size() ? bytes.substr(offset) : std::string_view()));
  }
  return entries;
}

namespace {

// The entries of an open catalogue, too many of them a failure that names it.
// Failure 6, naming the catalogue, for one of `size` bytes with more entries
// than a run can count.
void CheckCountable(uint64_t size, const RecordFile& file) {
  try {
    EntryCount(size);
  } catch (const Failure& failure) {
    throw Failure(failure.number(), failure.where(),
                  file.name().dos_path + ": " + std::to_string(size / kDiscRecordSize) +
                      " records, more than a run can count (32767)");
  }
}

std::vector<DiscRecord> CatalogueOf(RecordFile& file) {
  // Counted from its size first, so that a catalogue too large to count is
  // refused before its bytes take any memory.
  CheckCountable(file.KnownLength(), file);
  // A catalogue the probe read whole is decoded where it was read.
  if (std::optional<std::string_view> whole = file.WholeHead()) {
    CheckCountable(whole->size(), file);
    return CatalogueFromBytes(*whole);
  }
  const std::string bytes = file.ReadAll(kMostBytes);
  CheckCountable(bytes.size(), file);
  return CatalogueFromBytes(bytes);
}

}  // namespace

std::vector<DiscRecord> LoadCatalogue(DosDrives& drives, std::string_view dos_path) {
  // The updater only reads the catalogue: nothing is created here.
  RecordFile file(drives, dos_path, kDiscRecordSize, /*create=*/false);
  return CatalogueOf(file);
}

std::vector<DiscRecord> LoadCatalogue(ProbedFile&& probed) {
  RecordFile file(std::move(probed), kDiscRecordSize);
  return CatalogueOf(file);
}

EditorSlots SlotsFromBytes(std::string_view bytes) {
  EditorSlots slots;
  std::size_t whole = bytes.size() / kDiscRecordSize;
  for (std::size_t k = 0; k < whole && k < slots.size(); ++k) {
    slots[k] = DecodeDisc(bytes.substr(k * kDiscRecordSize, kDiscRecordSize));
  }
  return slots;
}

EditorSlots LoadSlots(DosDrives& drives, std::string_view dos_path) {
  RecordFile file(drives, dos_path, kDiscRecordSize, /*create=*/true);
  // The editor works on the first slots only.
  return SlotsFromBytes(file.ReadAll(kEditorSlots * kDiscRecordSize));
}

void SaveSlots(DosDrives& drives, std::string_view dos_path, const EditorSlots& slots) {
  constexpr std::size_t kSlotBytes = kEditorSlots * kDiscRecordSize;
  NamingFailures(drives, dos_path, Access::kWrite, [&] {
    ReplacementFile file(drives, dos_path);
    for (const DiscRecord& slot : slots) file.Write(EncodeDisc(slot));
    // Records beyond the 40th stay as they are.
    CopyTail(drives, dos_path, kSlotBytes, file);
    file.Commit();
  });
}

}  // namespace cord
