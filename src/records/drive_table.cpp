// SPDX-License-Identifier: MIT
#include "records/drive_table.h"

#include <cstdint>

#include "base/failure.h"
#include "base/number_reader.h"
#include "base/number_text.h"
#include "base/report_text.h"
#include "dos/failure_details.h"
#include "dos/input_file.h"
#include "dos/probed_file.h"
#include "dos/replacement_file.h"

namespace cord {

namespace {

// The longest item a line may hold, as the longest DOS text: a longer one is
// not kept in memory but read past and refused.
constexpr std::size_t kLongestItem = 32767;

// The text of a table in memory, read as a file would be.
class TextSource {
 public:
  explicit TextSource(std::string_view text) : text_(text) {}
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return text_[pos_]; }
  void Take() { ++pos_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// A table file read as it is parsed, never more of it in memory than its buffer.
class FileSource {
 public:
  explicit FileSource(InputFile& file) : file_(file) {}
  bool AtEnd() { return file_.AtEnd(); }
  char Peek() { return file_.Buffered().front(); }
  void Take() { file_.Skip(1); }

 private:
  InputFile& file_;
};

bool EndsItem(char c) { return c == ' ' || c == ',' || c == '\r'; }

// True when no character after `item` can change the number it starts with:
// the scan stopped at a character that cannot continue it.
bool NumberEnded(std::string_view item) {
  std::size_t end = 0;
  ScanNumber(item, &end);
  for (std::size_t i = end; i < item.size(); ++i) {
    if (item[i] != '\t' && item[i] != '\n' && item[i] != '\r' && item[i] != ' ') return true;
  }
  return false;
}

std::string FlagOf(int letter) {
  return std::string(kDriveTableName) + ": the flag of drive " +
         static_cast<char>('A' + letter - 1) + ":";
}

// One item, up to its ending character (not taken). An item longer than a
// DOS text whose number is still open is failure 14 (Out of string space).
template <typename Source>
std::string ReadItem(Source& in, int letter) {
  std::string item;
  uint64_t length = 0;
  bool open = true;
  for (; !in.AtEnd() && !EndsItem(in.Peek()); in.Take(), ++length) {
    if (item.size() < kLongestItem) {
      item += in.Peek();
    } else if (length == kLongestItem) {
      open = !NumberEnded(item);  // asked once, as the item outgrows its room
    }
  }
  if (length > kLongestItem && open) {
    Fail(kOutOfStringSpace, FlagOf(letter) + " an item of " + std::to_string(length) +
                                " bytes, more than " + std::to_string(kLongestItem) + ": (" +
                                CutQuote(item) + ")");
  }
  return item;
}

template <typename Source>
int ParseItems(Source& in, DriveTable& table) {
  for (int letter = 1; letter <= 26; ++letter) {
    if (in.AtEnd()) return letter - 1;
    while (!in.AtEnd() && in.Peek() == ' ') in.Take();
    const std::string item = ReadItem(in, letter);
    try {
      table[letter] = ReadNumberItem(item);
    } catch (const Failure& failure) {
      throw Failure(failure.number(), failure.where(),
                    FlagOf(letter) + " (" + CutQuote(item) + ") is beyond the range of a real");
    }
    while (!in.AtEnd() && in.Peek() == ' ') in.Take();
    if (in.AtEnd()) continue;
    if (in.Peek() == ',') {
      in.Take();
    } else if (in.Peek() == '\r') {
      in.Take();
      if (!in.AtEnd() && in.Peek() == '\n') {
        in.Take();
        continue;
      }
      // A CR without its LF is never taken: every later item is empty there.
      for (int rest = letter + 1; rest <= 26; ++rest) table[rest] = 0.0f;
      return 26;
    }
  }
  return 26;
}

}  // namespace

int ParseDriveTable(std::string_view text, DriveTable& table) {
  TextSource in(text);
  return ParseItems(in, table);
}

std::string FormatDriveTable(const DriveTable& table) {
  std::string text;
  for (int letter = 1; letter <= 26; ++letter) text += NumberText(table[letter]) + " \r\n";
  return text;
}

int ReadDriveTable(DosDrives& drives, DriveTable& table) {
  InputFile file(drives, kDriveTableName);
  FileSource in(file);
  return ParseItems(in, table);
}

int ReadDriveTable(ProbedFile&& probed, DriveTable& table) {
  InputFile file(std::move(probed));
  FileSource in(file);
  return ParseItems(in, table);
}

std::string ShortTableNote(int flags) {
  if (flags >= 26) return {};
  return std::string(kDriveTableName) + " ends after " + std::to_string(flags) +
         " flags, 26 expected: drives " + static_cast<char>('A' + flags) +
         ": to Z: read as not enabled";
}

void WriteDriveTable(DosDrives& drives, const DriveTable& table) {
  NamingFailures(drives, kDriveTableName, Access::kWrite, [&] {
    ReplacementFile file(drives, kDriveTableName);
    file.Write(FormatDriveTable(table));
    file.Commit();
  });
}

}  // namespace cord
