// SPDX-License-Identifier: MIT
// The settings file "CORDVANE.CFG": one 240-byte record naming the three
// directories, read by both programs and written by the editor.
//
// Layout (record 1 of a random-access file with record length 240):
//   offset   0  80 bytes  TextFilesDir  the BBS text-files directory (screens)
//   offset  80  80 bytes  CordvaneDir   the program directory (catalogue, templates)
//   offset 160  80 bytes  ProBoardDir   the ProBoard directory ("FGROUPS.PB")
// Each field is a prefix ending in "\" as the editor leaves it; bytes after the
// 240th of a longer file belong to nobody here and are kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/fixed_text.h"
#include "dos/dos_drives.h"
#include "dos/probed_file.h"

namespace cord {

constexpr std::size_t kSettingsSize = 240;
constexpr const char* kSettingsName = "CORDVANE.CFG";

struct SettingsRecord {
  Text80 TextFilesDir;
  Text80 CordvaneDir;
  Text80 ProBoardDir;
};

// The record from its 240 bytes (fewer bytes read as NUL bytes).
SettingsRecord DecodeSettings(std::string_view bytes);
// The record's 240 bytes.
std::string EncodeSettings(const SettingsRecord& record);

// Reads record 1 of "CORDVANE.CFG" in the current directory, creating the file
// empty when it is absent (an empty file gives three NUL fields).
SettingsRecord ReadSettings(DosDrives& drives);
// The same from the file a probe of it kept open; with `note`, what to tell
// of a file that is not 240 bytes long (SettingsNote).
SettingsRecord ReadSettings(ProbedFile&& file, std::string* note = nullptr);

// What to tell of a settings file of `length` bytes: "CORDVANE.CFG is 100
// bytes, 240 expected: its fields read as blank from byte 100 on"; empty for
// 240 bytes.
std::string SettingsNote(uint64_t length);

// Writes record 1 as a whole new file that replaces the old one; bytes after
// the 240th of a longer old file are kept.
void WriteSettings(DosDrives& drives, const SettingsRecord& record);

// The cleaned text of a directory field (cleaned in place), the leading part
// of a path; the empty text means the current directory.
std::string DirPrefix(Text80& field);

}  // namespace cord
