// SPDX-License-Identifier: MIT
#include "editor/unique_file_check.h"

#include <algorithm>

#include "base/drive_letter.h"
#include "base/failure.h"
#include "base/text_rules.h"
#include "dos/dos_short_names.h"
#include "records/probe.h"

namespace cord {

namespace {

constexpr std::size_t kRow = 80;
constexpr std::string_view kRefused = "\"+,;<=>[]|*?";

// "D: E: F:" for the drives given.
std::string Letters(const std::vector<int>& drives) {
  std::string text;
  for (int drive : drives) {
    if (!text.empty()) text += ' ';
    text += DriveLetter(drive);
    text += ':';
  }
  return text;
}

// The first `room` bytes of `text`, "..." at the end when cut.
std::string Cut(std::string_view text, std::size_t room) {
  if (text.size() <= room) return std::string(text);
  return std::string(text.substr(0, room > 3 ? room - 3 : 0)) + "...";
}

// True when the updater takes `number` from a probe for "not there".
bool Absent(int number) {
  const std::vector<int>& absent = UpdaterRules().absent_numbers;
  return std::find(absent.begin(), absent.end(), number) != absent.end();
}

// The first slot before `slot` whose unique file drive `drive` holds: the
// disc the updater takes that drive's for. 0 when none.
int EarlierSlotOn(DosDrives& drives, const UniqueFileQuestion& question, int drive) {
  for (int k = 1; k < question.slot; ++k) {
    const std::string& file = question.unique_files[static_cast<std::size_t>(k - 1)];
    if (file.empty()) continue;
    if (drives.Probe(std::string(1, DriveLetter(drive)) + ":" + file) == 0) return k;
  }
  return 0;
}

}  // namespace

UniqueFileQuestion AskWhereUniqueFileIs(const EditorSlots& slots, int slot,
                                        const DriveTable& table) {
  UniqueFileQuestion question;
  question.slot = slot;
  for (const DiscRecord& stored : slots) {
    // Cleaned in a copy: asking changes no slot that is not shown.
    DiscRecord entry = stored;
    // As the updater takes it: a field of blanks is none, trailing blanks are no part of it.
    std::string file = CleanAndStore(entry.UniqueFile).empty() ? "" : entry.UniqueFile.Text();
    file.erase(file.find_last_not_of(' ') + 1);
    question.unique_files.push_back(std::move(file));
    question.disc_names.push_back(CleanAndStore(entry.DiscName));
  }
  for (int drive = 1; drive <= 26; ++drive) {
    if (table[drive] != 0.0f) question.drives.push_back(drive);
  }
  DiscRecord shown = slots[static_cast<std::size_t>(slot - 1)];
  question.slot_used = shown.GroupNumber != 0.0f || !CleanAndStore(shown.OnlineName).empty() ||
                       !CleanAndStore(shown.OfflineName).empty() ||
                       !question.disc_names[static_cast<std::size_t>(slot - 1)].empty();
  return question;
}

std::string DosFormIfNotDosPath(std::string_view unique) {
  if (unique.find(':') != std::string_view::npos)
    return "no drive letter: cordvane puts each drive's before it";
  std::string form;
  bool changed = false;
  std::size_t from = 0;
  for (;;) {
    const std::size_t end = std::min(unique.find('\\', from), unique.find('/', from));
    std::string_view part = unique.substr(from, end == std::string_view::npos ? end : end - from);
    for (char c : part) {
      if (static_cast<unsigned char>(c) < 32 || kRefused.find(c) != std::string_view::npos)
        return std::string("no DOS name holds ") +
               (c < 32 ? std::string("a control code") : "\"" + std::string(1, c) + "\"");
    }
    std::string cut(part);
    if (!part.empty() && part != "." && part != "..") {
      cut = CutDosName(part);
      if (cut.empty()) return "DOS cuts \"" + std::string(part) + "\" to no name at all";
      if (cut != UpperCase(part)) changed = true;
    }
    form += cut;
    if (end == std::string_view::npos) break;
    form += '\\';
    from = end + 1;
  }
  return changed ? "DOS takes it for " + form : std::string();
}

std::optional<std::string> AnswerWithoutDrives(const UniqueFileQuestion& question) {
  const std::string& file = question.unique_files[static_cast<std::size_t>(question.slot - 1)];
  if (file.empty()) {
    if (!question.slot_used) return "";
    return "No unique file: cordvane cannot tell when this disc is in a drive";
  }
  if (std::string form = DosFormIfNotDosPath(file); !form.empty())
    return Cut("Not a DOS path: " + form, kRow);
  if (question.drives.empty()) return "No CD drive is enabled: choose them with D in the main menu";
  return std::nullopt;
}

std::string LookingForUniqueFile(const UniqueFileQuestion& question) {
  return Cut("Looking for the unique file in " + Letters(question.drives) + " ...", kRow);
}

std::string WhereIsUniqueFile(DosDrives& drives, const UniqueFileQuestion& question) {
  if (std::optional<std::string> answer = AnswerWithoutDrives(question)) return *answer;
  const std::string& file = question.unique_files[static_cast<std::size_t>(question.slot - 1)];
  std::vector<int> found;
  std::string trouble;  // a drive whose answer would stop the updater
  for (int drive : question.drives) {
    const int number = drives.Probe(std::string(1, DriveLetter(drive)) + ":" + file);
    if (number == 0) {
      found.push_back(drive);
    } else if (!Absent(number) && trouble.empty()) {
      trouble = std::string("; ") + DriveLetter(drive) + ": " + FailureMessage(number);
    }
  }
  if (found.empty())
    return Cut("Not in any drive now (" + Letters(question.drives) + ")" + trouble, kRow);
  if (found.size() > 1)
    return Cut("In " + Letters(found) + " at once: the file is not unique to one disc", kRow);
  const std::string letter = Letters(found);
  const int earlier = EarlierSlotOn(drives, question, found[0]);
  if (earlier == 0) return "Found in drive " + letter;
  const std::string& name = question.disc_names[static_cast<std::size_t>(earlier - 1)];
  const std::string head = "Found in " + letter + ", but " + letter + " counts as slot " +
                           std::to_string(earlier) + ", whose file is there too";
  if (name.empty()) return head;
  return head + ": " + Cut(name, kRow - head.size() - 2);
}

}  // namespace cord
