// SPDX-License-Identifier: MIT
// Fuzzes the drive table reader on arbitrary file contents: it fails only
// with Overflow (or Out of string space, for an item longer than 32767
// bytes), the file ends at its first 1Ah, the flags not reached keep their
// values, and a table as the editor writes it reads back whatever follows.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "dos/dos_drives.h"
#include "fuzz_support.h"
#include "records/drive_table.h"

using namespace cord;

namespace {

// Two fillings for the flags before reading: a flag not reached keeps its own.
constexpr float kUnread = 7.5f;
constexpr float kOtherUnread = -3.25f;

// A table with every flag at `filling`.
DriveTable Unread(float filling = kUnread) {
  DriveTable table;
  for (int letter = 1; letter <= 26; ++letter) table[letter] = filling;
  return table;
}

// Parses `text` into a table filled with `filling`; nothing on Overflow or
// Out of string space (the only failures allowed), the failure's number in
// `failure`.
std::optional<DriveTable> Parse(std::string_view text, float filling = kUnread,
                                int* failure = nullptr) {
  DriveTable table = Unread(filling);
  try {
    ParseDriveTable(text, table);
  } catch (const Failure& raised) {
    FUZZ_CHECK(raised.number() == kOverflow || raised.number() == kOutOfStringSpace);
    if (failure != nullptr) *failure = raised.number();
    return std::nullopt;
  }
  return table;
}

// The same bits in every flag.
bool Same(const DriveTable& a, const DriveTable& b) {
  for (int letter = 1; letter <= 26; ++letter) {
    if (!fuzz::SameBits(a[letter], b[letter])) return false;
  }
  return true;
}

}  // namespace

// One input, checked; libFuzzer saves it when a check stops the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static MemoryFs fs;
  static DosDrives drives = [] {
    fs.AddDirectory("/c");
    return fuzz::OpenDrives(fs, "/c");
  }();

  std::string_view file(reinterpret_cast<const char*>(data), size);
  std::string_view text = file.substr(0, file.find('\x1a'));
  int failure = 0;
  std::optional<DriveTable> parsed = Parse(text, kUnread, &failure);
  if (!parsed) {
    // An item too long to keep is longer than the longest DOS text.
    FUZZ_CHECK(failure == kOverflow ? fuzz::CouldBeBeyondAReal(text) : text.size() > 32767);
  } else {
    // The flags read are the same whatever the table held; once one was not
    // reached (it kept its filling), none after it was.
    std::optional<DriveTable> other = Parse(text, kOtherUnread);
    FUZZ_CHECK(other.has_value());
    bool reached = true;
    for (int letter = 1; letter <= 26; ++letter) {
      FUZZ_CHECK(std::isfinite((*parsed)[letter]));
      bool kept = (*parsed)[letter] == kUnread && (*other)[letter] == kOtherUnread;
      if (!kept) FUZZ_CHECK(reached && fuzz::SameBits((*parsed)[letter], (*other)[letter]));
      reached = reached && !kept;
    }
    if (text.empty()) FUZZ_CHECK(Same(*parsed, Unread()));

    // The file read from disk is the text before its first 1Ah.
    fs.AddFile(std::string("/c/") + kDriveTableName, file);
    DriveTable from_file = Unread();
    ReadDriveTable(drives, from_file);
    FUZZ_CHECK(Same(from_file, *parsed));

    // The table as written reads back, and nothing after its 26 lines counts.
    std::string written = FormatDriveTable(*parsed);
    std::optional<DriveTable> again = Parse(written + std::string(file));
    FUZZ_CHECK(again.has_value());
    for (int letter = 1; letter <= 26; ++letter) {
      FUZZ_CHECK(fuzz::CloseToPrinted((*again)[letter], (*parsed)[letter]));
    }
    std::optional<DriveTable> alone = Parse(written);
    FUZZ_CHECK(alone.has_value() && Same(*alone, *again));
  }
  return 0;
}
