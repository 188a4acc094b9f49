// SPDX-License-Identifier: MIT
// The disc catalogue "DISCS.DAT" in the program directory: one 244-byte
// record a disc, written by the editor (40 slots) and read by the updater.
//
// Record layout (random-access, record length 244, numbered from 1):
//   offset   0   4 bytes  GroupNumber  real, little-endian IEEE single
//   offset   4  80 bytes  OnlineName   group name while the disc is in a drive
//   offset  84  80 bytes  OfflineName  group name while it is not
//   offset 164  40 bytes  DiscName     the disc's name on the screens
//   offset 204  40 bytes  UniqueFile   a file only this disc holds, from its root
// A slot whose UniqueFile cleans to the empty text is empty; a fresh slot is
// all NUL bytes.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"
#include "dos/dos_drives.h"
#include "dos/probed_file.h"
#include "records/settings.h"

namespace cord {

constexpr std::size_t kDiscRecordSize = 244;
constexpr int kEditorSlots = 40;
constexpr const char* kCatalogueName = "DISCS.DAT";

struct DiscRecord {
  float GroupNumber = 0.0f;
  Text80 OnlineName;
  Text80 OfflineName;
  Text40 DiscName;
  Text40 UniqueFile;
};

using EditorSlots = std::array<DiscRecord, kEditorSlots>;

// A record from its 244 bytes (fewer bytes are taken as NUL-padded).
DiscRecord DecodeDisc(std::string_view bytes);
// The record's 244 bytes.
std::string EncodeDisc(const DiscRecord& record);

// DirPrefix(CordvaneDir) + "DISCS.DAT".
std::string DiscPath(SettingsRecord& settings);

// The updater's catalogue from the file's bytes: N = ToWhole(L / 244) records,
// a last record reaching past the end padded with NUL bytes.
std::vector<DiscRecord> CatalogueFromBytes(std::string_view bytes);

// Reads the catalogue at `dos_path` the updater's way; an absent file reads
// as empty and is not created.
std::vector<DiscRecord> LoadCatalogue(DosDrives& drives, std::string_view dos_path);
// The same from the file a probe of it kept open.
std::vector<DiscRecord> LoadCatalogue(ProbedFile&& file);

// The editor's 40 slots from the file's bytes: every whole record up to the
// 40th; slots not filled stay fresh.
EditorSlots SlotsFromBytes(std::string_view bytes);

// Opens the catalogue at `dos_path`, creating it empty when absent, and
// loads the 40 slots.
EditorSlots LoadSlots(DosDrives& drives, std::string_view dos_path);

// Writes the 40 slots as records 1 to 40 of a whole new file at `dos_path`;
// records beyond the 40th of a longer old file are kept.
void SaveSlots(DosDrives& drives, std::string_view dos_path, const EditorSlots& slots);

}  // namespace cord
