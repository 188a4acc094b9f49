// SPDX-License-Identifier: MIT
#include "records/settings.h"

#include <cstring>
#include <optional>

#include "base/text_rules.h"
#include "dos/failure_details.h"
#include "dos/probed_file.h"
#include "dos/record_file.h"
#include "dos/replacement_file.h"
#include "records/record_tail.h"

namespace cord {

// Converts between the 240-byte settings record and its three text fields, and reads or replaces
// the file that holds it. Both readers fetch record 1 and pass it to the decoder, which pads short
// input with NUL bytes and drops what lies past byte 240. The writer puts the encoded record first
// and the old file's tail after it.
SettingsRecord DecodeSettings(std::string_view bytes) {
  std::string full(bytes.substr(0, kSettingsSize));
  full.resize(kSettingsSize, '\0');
  SettingsRecord record;
  std::memcpy(record.TextFilesDir.data(), full.data(), 80);
  std::memcpy(record.CordvaneDir.data(), full.data() + 80, 80);
  std::memcpy(record.ProBoardDir.data(), full.data() + 160, 80);
  return record;
}

// Relies on each Text() giving its full 80 characters, so that the fields land at offsets 0, 80
// and 160.
std::string EncodeSettings(const SettingsRecord& record) {
  return record.TextFilesDir.Text() + record.CordvaneDir.Text() + record.ProBoardDir.Text();
}

SettingsRecord ReadSettings(DosDrives& drives) {
  RecordFile file(drives, kSettingsName, kSettingsSize, /*create=*/true);
  return DecodeSettings(file.ReadRecord(1));
}

SettingsRecord ReadSettings(ProbedFile&& probed, std::string* note) {
  // The probe's first read holds a file of the usual size whole: its length
  // then costs no call.
  std::optional<uint64_t> whole;
  // Taken before the move below gives the probe away; left unset, the length is asked of the
  // opened file.
  if (probed.whole()) whole = probed.head().size();
  RecordFile file(std::move(probed), kSettingsSize);
  if (note != nullptr) *note = SettingsNote(whole ? *whole : file.Length());
  return DecodeSettings(file.ReadRecord(1));
}

std::string SettingsNote(uint64_t length) {
  if (length == kSettingsSize) return {};
  std::string note = std::string(kSettingsName) + " is " + std::to_string(length) + " bytes, " +
                     std::to_string(kSettingsSize) + " expected: ";
  if (length == 0) return note + "its fields read as blank";
  // At 100 bytes, for example, TextFilesDir is complete, CordvaneDir has its first 20 bytes and
  // ProBoardDir is all NUL.
  if (length < kSettingsSize) {
    return note + "its fields read as blank from byte " + std::to_string(length) + " on";
  }
  return note + "the bytes after the " + std::to_string(kSettingsSize) + "th are not read";
}

void WriteSettings(DosDrives& drives, const SettingsRecord& record) {
  NamingFailures(drives, kSettingsName, Access::kWrite, [&] {
    ReplacementFile file(drives, kSettingsName);
    file.Write(EncodeSettings(record));
    // The bytes after the 240th of a longer file stay as they are.
    CopyTail(drives, kSettingsName, kSettingsSize, file);
    // Must come last: CopyTail reads the old file under this same name, and the commit replaces
    // it.
    file.Commit();
  });
}

std::string DirPrefix(Text80& field) { return CleanAndStore(field); }

}  // namespace cord
