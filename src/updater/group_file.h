// SPDX-License-Identifier: MIT
// ProBoard's file-group file "FGROUPS.PB": 100-byte records numbered from 1,
// of which the updater changes only the names of catalogued discs' groups.
//
// Record layout:
//   offset  0  80 bytes  the group's name (a FixedText of width 80)
//   offset 80  20 bytes  ProBoard's further group data, carried through unchanged
// Slots 0 to S, S the number of whole records; slot 0 is never stored. A
// partial last record of a file whose length is no multiple of 100 is not a
// slot and is written back unchanged after the records.
//
// A run keeps only the records of the groups its catalogue names, read as the
// file passes in pieces, and holds the file open: when a name changed, the new
// file is the old one read again with the changed names put in, so a large
// group file is in memory only for a run that rewrites it.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"
#include "dos/dos_drives.h"
#include "dos/output_file.h"
#include "dos/record_file.h"
#include "records/settings.h"

namespace cord {

constexpr std::size_t kGroupRecordSize = 100;
constexpr const char* kGroupFileName = "FGROUPS.PB";

struct GroupRecord {
  std::array<char, kGroupRecordSize> bytes{};
};

class GroupFile {
 public:
  // A slot whose name SetGroupName changed: its number, and its name as
  // loaded and as it is now.
  struct Rename {
    int slot;
    std::array<char, 80> loaded;
    std::array<char, 80> now;
  };

  // Slots from the file's bytes (S is limited to what ToWhole can count).
  void FromBytes(std::string_view bytes);
  // The bytes to store: records 1 to S, then the partial tail.
  std::string ToBytes() const;

  // Reads DirPrefix(ProBoardDir) + "FGROUPS.PB"; an absent file gives no
  // slots. The records of the slots `named` (the groups the catalogue names)
  // are kept as the file is read; any other slot is read when asked.
  void LoadGroups(DosDrives& drives, SettingsRecord& settings, const std::vector<int>& named = {});
  // Puts an 80-byte name, NUL bytes and blanks included, into bytes 0 to 79 of
  // slot k; a k outside 0 to S changes nothing.
  void SetGroupName(int k, const Text80& name);
  // Begins the new group file at DirPrefix(ProBoardDir) + "FGROUPS.PB" as
  // `outputs` make them: the old file is checked for writing and nothing
  // replaces it before Commit, and only while it is still the file
  // LoadGroups read (StillAsSeen).
  std::unique_ptr<OutputFile> BeginGroups(DosDrives& drives, SettingsRecord& settings,
                                          const OutputFiles& outputs) const;
  // Writes every record to `file` and finishes it, without replacing the old
  // file yet: committing `file` does that.
  void WriteGroups(OutputFile& file) const;

  // True when the file must be written for the groups to be as they are now:
  // a stored name differs from the one loaded, or no file was there, or the
  // run could not open it for writing (replacing it is then refused, as any
  // protected output is). A run that finds every disc where the last one did
  // leaves the file as it is, with the same bytes.
  bool NeedsWriting() const;
  // The slots whose names differ from those loaded, by slot number.
  std::vector<Rename> Renames() const;

  // S, the highest slot number.
  int last_slot() const { return count_; }
  // Slot k, 0 to S.
  GroupRecord slot(int k) const;

 private:
  // A slot read: its record now, and its name as loaded.
  struct Kept {
    int slot;
    GroupRecord record;
    std::array<char, 80> loaded;
  };

  // Forgets everything loaded.
  void Reset();
  // Slot k (1 to S) as stored in the file or the bytes.
  GroupRecord Stored(int k) const;
  // Where slot k is in kept_, or would go.
  std::size_t KeptAt(int k) const;
  // The kept slot k, read and kept now if it was not; null for slot 0.
  Kept* Keep(int k);
  // Each kept slot's name put into `bytes`, the file's bytes from offset
  // `offset` on.
  void PutNames(uint64_t offset, char* bytes, std::size_t size) const;

  // The file's bytes when made from bytes (FromBytes), else the open file.
  std::string bytes_;
  std::shared_ptr<RecordFile> file_;
  int count_ = 0;
  GroupRecord slot0_;
  // The slots read, by slot number.
  std::vector<Kept> kept_;
  // The file was there and opened for reading and writing.
  bool opened_for_writing_ = false;
  // Which file LoadGroups read.
  OutputSeen seen_;
};

}  // namespace cord
