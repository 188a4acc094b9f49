// SPDX-License-Identifier: MIT
// Fuzzes the screen merge with arbitrary templates and drive tables, on files
// in memory: the finished screen is the template's bytes copied, each enabled
// drive's field and the footer, exactly as a straightforward model of the
// template rules makes it (a template may end right after the placeholder
// the last drive read, but not sooner); a failed merge has its number and leaves the old
// screen and nothing else behind.
//
// Input: a drive table's text, the 1Ah that ends it, then the template.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "dos/dos_drives.h"
#include "fuzz_support.h"
#include "records/drive_table.h"
#include "updater/screen_merge.h"

using namespace cord;

namespace {

// The name detection hands over for drive i: the text for an unknown disc, or
// a 40-byte name field with blanks or NUL bytes.
std::string NameFor(int i) {
  std::string field;
  switch (i % 4) {
    case 0: return "Unrecognized CD!";
    case 1: field = "GAMES"; break;
    case 2: field = ""; break;
    default: field = std::string("  A\0B ", 6); break;
  }
  field.resize(40, i % 4 == 2 ? '\0' : ' ');
  return field;
}

// A name as the field shows it: NUL bytes as blanks, blanks at both ends gone.
std::string Cleaned(std::string name) {
  for (char& c : name) {
    if (c == '\0') c = ' ';
  }
  std::size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

// What the merge must give: the screen's bytes, or the failure number.
struct Expected {
  std::string screen;
  std::size_t copied = 0;  // template bytes copied
  std::size_t fields = 0;  // bytes of the fields
  int failure = 0;
};

// The template rules applied to the template as a whole text.
Expected Model(std::string_view file, const DriveTable& table) {
  const std::string_view tpl = file.substr(0, file.find('\x1a'));
  Expected out;
  auto stop = [&out](int number) {
    out.failure = number;
    return out;
  };
  std::size_t p = 0;
  float width = 0.0f;
  // The last advance read its drive's placeholder, whose 02h ended the template.
  bool at_closing = false;
  for (int i = 1; i <= 26; ++i) {
    if (table[i] == 0.0f) continue;
    at_closing = false;
    for (;;) {
      if (p == tpl.size()) return stop(kInputPastEnd);
      uint8_t c = static_cast<uint8_t>(tpl[p++]);
      if (c == 0x01) {
        if (p == tpl.size()) return stop(kInputPastEnd);
        uint8_t letter = static_cast<uint8_t>(tpl[p++]);
        if (letter >= 'a' && letter <= 'z') letter = static_cast<uint8_t>(letter - 32);
        if (letter - 64 != i) break;
        width = 1.0f;
        do {
          if (p == tpl.size()) return stop(kInputPastEnd);
          c = static_cast<uint8_t>(tpl[p++]);
          width += 1.0f;
        } while (c != 0x02 && p < tpl.size());
        if (c == 0x02) at_closing = p == tpl.size();
      }
      if (c == 0x02) break;
      out.screen += static_cast<char>(c);
      ++out.copied;
      if (p == tpl.size()) break;
    }
    std::string name = Cleaned(NameFor(i));
    if (width >= 1.0f && width < static_cast<float>(name.size()))
      name.resize(static_cast<std::size_t>(width));
    double blanks = std::nearbyint(static_cast<double>(width) - static_cast<double>(name.size()));
    if (blanks > 32767.0) return stop(kOverflow);
    if (blanks < 0.0) return stop(kIllegalFunctionCall);
    out.screen += name + std::string(static_cast<std::size_t>(blanks), ' ');
    out.fields += name.size() + static_cast<std::size_t>(blanks);
  }
  // The finishing copy reads at least one byte, except after a template that
  // ended right with the placeholder the last advance read.
  if (p == tpl.size() && !at_closing) return stop(kInputPastEnd);
  out.copied += tpl.size() - p;
  out.screen += tpl.substr(p);
  out.screen += kAnsiFooter;
  return out;
}

}  // namespace

// One input, checked; libFuzzer saves it when a check stops the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static MemoryFs fs;
  static const bool made = [] {
    fs.AddDirectory("/c/TXT");
    return true;
  }();
  (void)made;
  // Drives of their own for each input, as each run has: what one run
  // learns of a file (its size) holds for that run only.
  DosDrives drives = fuzz::OpenDrives(fs, "/c");

  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t end_of_table = std::min(input.find('\x1a'), input.size());
  std::string file(input.substr(std::min(size, end_of_table + 1)));
  DriveTable table;
  try {
    ParseDriveTable(input.substr(0, end_of_table), table);
  } catch (const Failure&) {
    return 0;  // a table beyond a real never reaches the merge
  }
  const std::string screen_path = "/c/TXT/CORDVANE.ANS";
  fs.AddFile("/c/CV/CORDVANE.ANS", file);
  fs.AddFile(screen_path, "old screen");

  int failure = 0;
  try {
    ScreenMerge merge(drives, "C:\\TXT\\CORDVANE.ANS");
    merge.OpenTemplate(drives, "C:\\CV\\CORDVANE.ANS");
    for (int i = 1; i <= 26; ++i) {
      if (table[i] == 0.0f) continue;
      merge.AdvanceToDrive(i);
      merge.WriteField(NameFor(i));
    }
    merge.CopyRest();
    merge.WriteFooter(kAnsiFooter);
    merge.Commit();
  } catch (const Failure& caught) {
    failure = caught.number();
  }

  Expected expected = Model(file, table);
  FUZZ_CHECK(failure == expected.failure);
  std::string screen = fuzz::GetFile(fs, screen_path);
  if (failure != 0) {
    FUZZ_CHECK(screen == "old screen");
  } else {
    FUZZ_CHECK(screen.size() == expected.copied + expected.fields + kAnsiFooter.size());
    FUZZ_CHECK(screen == expected.screen);
  }
  // No new file is left beside the screen, and nothing is left open.
  FUZZ_CHECK(fs.List("/c/TXT") == std::vector<std::string>{"CORDVANE.ANS"});
  FUZZ_CHECK(fs.OpenFiles() == 0);
  return 0;
}
