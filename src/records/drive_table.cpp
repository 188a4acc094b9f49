// SPDX-License-Identifier: MIT
#include "records/drive_table.h"

#include "base/failure.h"
#include "base/number_reader.h"
#include "base/number_text.h"
#include "dos/input_file.h"
#include "dos/probed_file.h"
#include "dos/replacement_file.h"
#include "dos/file_checks.h"

namespace cord {

void ParseDriveTable(std::string_view text, DriveTable& table) {
  std::size_t pos = 0;
  const std::size_t end = text.size();
  for (int letter = 1; letter <= 26; ++letter) {
    if (pos >= end) return;
    while (pos < end && text[pos] == ' ') ++pos;
    std::size_t start = pos;
    while (pos < end && text[pos] != ' ' && text[pos] != ',' && text[pos] != '\r') ++pos;
    const std::string_view item = text.substr(start, pos - start);
    try {
      table[letter] = ReadNumberItem(item);
    } catch (const Failure& failure) {
      throw Failure(failure.number(), failure.where(),
                    std::string(kDriveTableName) + ": the flag of drive " +
                        static_cast<char>('A' + letter - 1) + ": (" + std::string(item) +
                        ") is beyond the range of a real");
    }
    while (pos < end && text[pos] == ' ') ++pos;
    if (pos < end && text[pos] == ',') {
      ++pos;
    } else if (pos + 1 < end && text[pos] == '\r' && text[pos + 1] == '\n') {
      pos += 2;
    }
  }
}

std::string FormatDriveTable(const DriveTable& table) {
  std::string text;
  for (int letter = 1; letter <= 26; ++letter) text += NumberText(table[letter]) + " \r\n";
  return text;
}

namespace {

// The drive table's text, to its end.
std::string TableText(InputFile&& file) {
  std::string text;
  char buffer[65536];
  while (std::size_t n = file.Read(buffer, sizeof buffer)) text.append(buffer, n);
  return text;
}

}  // namespace

void ReadDriveTable(DosDrives& drives, DriveTable& table) {
  ParseDriveTable(TableText(InputFile(drives, kDriveTableName)), table);
}

void ReadDriveTable(ProbedFile&& file, DriveTable& table) {
  ParseDriveTable(TableText(InputFile(std::move(file))), table);
}

void WriteDriveTable(DosDrives& drives, const DriveTable& table) {
  NamingFailures(drives, kDriveTableName, Access::kWrite, [&] {
    ReplacementFile file(drives, kDriveTableName);
    file.Write(FormatDriveTable(table));
    file.Commit();
  });
}

}  // namespace cord
