// SPDX-License-Identifier: MIT
#include "updater/publish_lint.h"

#include <optional>
#include <string_view>

#include "base/cp437.h"
#include "base/drive_letter.h"
#include "base/failure.h"
#include "base/real.h"
#include "base/report_text.h"
#include "base/text_rules.h"
#include "dos/failure_details.h"
#include "dos/input_file.h"
#include "dos/probed_file.h"
#include "dos/record_file.h"
#include "dos/replacement_file.h"
#include "records/catalogue.h"
#include "records/drive_table.h"
#include "records/settings.h"
#include "updater/group_file.h"
#include "updater/screen_merge.h"

namespace cord {
namespace {

constexpr uint8_t kStart = 0x01;  // opens a placeholder: 01h, the drive letter, filler
constexpr uint8_t kEnd = 0x02;    // closes it

// The board's records as a run reads them, each only when it can be read.
struct Board {
  std::optional<SettingsRecord> settings;
  std::optional<DriveTable> drive_table;
  std::optional<std::vector<DiscRecord>> catalogue;
};

Board ReadBoard(DosDrives& drives) {
  Board board;
  ProbedFile file;
  try {
    if (TryOpenToRead(drives, kSettingsName, &file) != 0) return board;
    board.settings = ReadSettings(std::move(file));
    if (TryOpenToRead(drives, kDriveTableName, &file) == 0) {
      board.drive_table.emplace();
      ReadDriveTable(std::move(file), *board.drive_table);
    }
    if (TryOpenToRead(drives, DiscPath(*board.settings), &file) == 0)
      board.catalogue = LoadCatalogue(std::move(file));
  } catch (const Failure&) {
    // Left to the run, which stops on it and says why.
  }
  return board;
}

bool Enabled(const Board& board, int drive) {
  return drive >= 1 && drive <= kDriveCount && board.drive_table &&
         (*board.drive_table)[drive] != 0.0f;
}

// Placeholders of drives that are not enabled and stray 02h bytes, in one template.
void LintTemplate(DosDrives& drives, const Board& board, const std::string& dos_name,
                  std::vector<std::string>& lines) {
  std::string bytes;
  try {
    InputFile input(drives, dos_name);
    // One the run refuses from its size is not read here either.
    if (input.known_size() && *input.known_size() > kTemplateLimit) return;
    char buffer[4096];
    for (std::size_t n;
         bytes.size() <= kTemplateLimit && (n = input.Read(buffer, sizeof buffer)) > 0;)
      bytes.append(buffer, n);
  } catch (const Failure&) {
    return;  // the run reports a template it cannot read
  }
  const std::string name = "template " + HostTextToCp437(dos_name);
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const auto byte = static_cast<uint8_t>(bytes[at]);
    if (byte == kEnd) {
      lines.push_back(name + " has a 02h byte outside a placeholder (offset " + std::to_string(at) +
                      "): callers would see it; remove it");
      continue;
    }
    if (byte != kStart || at + 1 >= bytes.size()) continue;
    const char letter = static_cast<char>(bytes[at + 1]);
    if (!Enabled(board, DriveNumber(letter))) {
      lines.push_back(name + " has a placeholder for drive " + std::string(1, letter) +
                      ": (offset " + std::to_string(at) +
                      "), which is not enabled: callers would see its bytes; "
                      "enable the drive in cordcfg (D) or remove the placeholder");
    }
    // The placeholder runs to its 02h, or to the end.
    const std::size_t end = bytes.find(static_cast<char>(kEnd), at + 1);
    at = end == std::string::npos ? bytes.size() : end;
  }
}

// Enabled drives that are broken (dos/drive_state.h): each reads as empty,
// with its line.
void LintDrives(DosDrives& drives, const Board& board, std::vector<std::string>& lines) {
  for (int i = 1; i <= kDriveCount; ++i) {
    if (!Enabled(board, i)) continue;
    const DriveState state = drives.facts().StateOf(i);
    if (state.broken()) lines.push_back(HostTextToCp437(CutLine(BrokenDriveLine(i, state))));
  }
}

// The ProBoard and text-files directories, and the catalogue's group numbers.
void LintDirectoriesAndGroups(DosDrives& drives, Board& board, std::vector<std::string>& lines) {
  SettingsRecord& settings = *board.settings;
  bool proboard = true;
  const struct {
    const char* name;
    Text80& field;
    const char* key;
  } directories[] = {{"ProBoard", settings.ProBoardDir, "P"},
                     {"text-files", settings.TextFilesDir, "T"}};
  for (const auto& directory : directories) {
    const std::string prefix = DirPrefix(directory.field);
    if (drives.HostDirectory(prefix)) continue;
    if (&directory.field == &settings.ProBoardDir) proboard = false;
    // A folder the user may not pass is there: said so, never "does not exist".
    if (std::optional<std::string> closed = ClosedOnTheWay(drives, prefix + "X")) {
      lines.push_back(std::string("the ") + directory.name + " directory " +
                      HostTextToCp437(prefix) + " cannot be reached: " + HostTextToCp437(*closed));
      continue;
    }
    lines.push_back(std::string("the ") + directory.name + " directory " + HostTextToCp437(prefix) +
                    " does not exist: correct it in cordcfg (" + directory.key + ") or create it");
  }
  if (!proboard || !board.catalogue) return;
  GroupFile groups;
  try {
    groups.LoadGroups(drives, settings);
  } catch (const Failure&) {
    return;  // the run reports a group file it cannot read
  }
  std::size_t k = 0;
  for (DiscRecord& entry : *board.catalogue) {
    ++k;
    if (entry.GroupNumber == 0.0f && CleanAndStore(entry.UniqueFile).empty())
      continue;  // an unused slot
    int group = 0;
    try {
      group = ToWhole(entry.GroupNumber);
    } catch (const Failure&) {
      continue;  // the run reports it (failure 6)
    }
    if (group >= 1 && group <= groups.last_slot()) continue;
    lines.push_back("disc entry " + std::to_string(k) + " of the catalogue names group " +
                    std::to_string(group) + ", which FGROUPS.PB has no record for (it has " +
                    std::to_string(groups.last_slot()) +
                    "): its group is never renamed; correct the group number in cordcfg (E)");
  }
}

}  // namespace

std::vector<std::string> LintPublish(DosDrives& drives) {
  std::vector<std::string> lines;
  Board board = ReadBoard(drives);
  if (!board.settings) return lines;
  const std::string program_dir = DirPrefix(board.settings->CordvaneDir);
  LintTemplate(drives, board, program_dir + "CORDVANE.ANS", lines);
  LintTemplate(drives, board, program_dir + "CORDVANE.ASC", lines);
  LintDrives(drives, board, lines);
  LintDirectoriesAndGroups(drives, board, lines);
  return lines;
}

int WritePublishLints(DosDrives& drives, Console& console) {
  const std::vector<std::string> lines = LintPublish(drives);
  // One line each: a host string in one shows its control bytes.
  for (const std::string& line : lines) console.WriteWholeLine(ShowControls(line));
  return static_cast<int>(lines.size());
}

}  // namespace cord
