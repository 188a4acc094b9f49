// SPDX-License-Identifier: MIT
#include "updater/catalogue_lint.h"

#include <map>
#include <optional>

#include "base/failure.h"
#include "base/real.h"
#include "base/text_rules.h"
#include "dos/probed_file.h"
#include "records/settings.h"
#include "updater/unique_file_search.h"

namespace cord {
namespace {

constexpr std::size_t kUniqueFileWidth = 40;  // the field's bytes

// How the sysop knows an entry: its number and the name callers see.
std::string EntryName(const DiscRecord& entry, std::size_t k) {
  DiscRecord copy = entry;
  const std::string name = CleanAndStore(copy.DiscName);
  return "disc entry " + std::to_string(k) + (name.empty() ? "" : " (\"" + name + "\")");
}

// The same unique file: the same letters in any case, either separator, a
// leading one or not.
std::string Key(std::string_view unique_file) {
  std::string key;
  for (const std::string& part : PathParts(unique_file)) key += "\\" + UpperCase(part);
  return key;
}

// A group above 0 and no unique file.
void LintMissingFile(const DiscRecord& entry, std::size_t k, std::vector<std::string>& lines) {
  int group = 0;
  try {
    group = ToWhole(entry.GroupNumber);
  } catch (const Failure&) {
    return;  // the run reports it (failure 6)
  }
  if (group <= 0 || !UniqueFileOf(entry).empty()) return;
  lines.push_back(EntryName(entry, k) + " names group " + std::to_string(group) +
                  " but has no unique file: its disc is never found; type a file only that "
                  "disc holds in cordcfg (E, then U)");
}

// A unique file that is no DOS path, and where DOS shows it now.
void LintDosPath(DosDrives& drives, const RunFindings& findings, const DiscRecord& entry,
                 std::size_t k, std::vector<std::string>& lines) {
  const std::string file = UniqueFileOf(entry);
  for (const std::string& part : PathParts(file)) {
    const std::string problem = DosNameProblem(part);
    if (problem.empty()) continue;
    // Where DOS shows the file now: as typed on some drive, else only under
    // another spelling.
    std::string where = "type the name DOS shows for it (cordvane --list lists a drive's names)";
    bool as_typed = false;
    for (const RunFindings::Drive& drive : findings.drives) {
      const UniqueFileSearch found = SearchUniqueFile(drives, drive.letter, file);
      if (found.kind == UniqueFileSearch::kAsTyped && !as_typed) {
        as_typed = true;
        where = std::string("on drive ") + drive.letter + ": DOS shows it as " + found.shown +
                ": type that in cordcfg (E, then U)";
      } else if (found.kind == UniqueFileSearch::kSpelled && where.starts_with("type")) {
        where = std::string("on drive ") + drive.letter + ": DOS shows a name like it, " +
                found.shown + ": if that is the file, type it in cordcfg (E, then U)";
      }
    }
    lines.push_back(EntryName(entry, k) + " has the unique file " + file +
                    ", which is no DOS path (\"" + part + "\" " + problem + "); " + where);
    return;
  }
}

// A unique file that fills its field.
void LintCut(const DiscRecord& entry, std::size_t k, std::vector<std::string>& lines) {
  const std::string file = UniqueFileOf(entry);
  if (file.size() != kUniqueFileWidth) return;
  lines.push_back(EntryName(entry, k) + " has a unique file of 40 characters, the whole field (" +
                  file + "): it was most likely cut; type a shorter name, the one DOS shows");
}

// Unique files two entries share, and one on the discs of two drives.
void LintShared(DosDrives& drives, const std::vector<DiscRecord>& catalogue,
                const RunFindings& findings, std::vector<std::string>& lines) {
  std::map<std::string, std::size_t> first;
  for (std::size_t k = 1; k <= catalogue.size(); ++k) {
    const std::string file = UniqueFileOf(catalogue[k - 1]);
    if (file.empty()) continue;
    const auto [seen, is_first] = first.emplace(Key(file), k);
    if (!is_first) {
      lines.push_back(EntryName(catalogue[k - 1], k) + " has the unique file " + file + " of " +
                      EntryName(catalogue[seen->second - 1], seen->second) + ": only entry " +
                      std::to_string(seen->second) + " is ever found; give entry " +
                      std::to_string(k) + " a file only its disc holds");
      continue;
    }
    std::string letters;
    for (const RunFindings::Drive& drive : findings.drives) {
      if (drives.Probe(std::string(1, drive.letter) + ":" + file) == 0) letters += drive.letter;
    }
    if (letters.size() < 2) continue;
    std::string named;
    for (std::size_t i = 0; i < letters.size(); ++i)
      named += std::string(i == 0                    ? ""
                           : i + 1 == letters.size() ? " and "
                                                     : ", ") +
               letters[i] + ":";
    lines.push_back(EntryName(catalogue[k - 1], k) + "'s unique file " + file +
                    " is on the discs in drives " + named +
                    " at once: it is no file only that disc holds; choose one that is "
                    "(cordvane --list lists a drive's names)");
  }
}

}  // namespace

std::optional<std::vector<DiscRecord>> ReadBoardCatalogue(DosDrives& drives) {
  ProbedFile file;
  try {
    if (TryOpenToRead(drives, kSettingsName, &file) != 0) return std::nullopt;
    SettingsRecord settings = ReadSettings(std::move(file));
    if (TryOpenToRead(drives, DiscPath(settings), &file) != 0) return std::nullopt;
    return LoadCatalogue(std::move(file));
  } catch (const Failure&) {
    return std::nullopt;  // left to the run, which says why
  }
}

std::vector<std::string> LintCatalogue(DosDrives& drives, const std::vector<DiscRecord>& catalogue,
                                       const RunFindings& findings) {
  std::vector<std::string> lines;
  for (std::size_t k = 1; k <= catalogue.size(); ++k) {
    LintMissingFile(catalogue[k - 1], k, lines);
    LintDosPath(drives, findings, catalogue[k - 1], k, lines);
    LintCut(catalogue[k - 1], k, lines);
  }
  LintShared(drives, catalogue, findings, lines);
  return lines;
}

int WriteCatalogueLints(DosDrives& drives, const RunFindings& findings, Console& console) {
  const std::optional<std::vector<DiscRecord>> catalogue = ReadBoardCatalogue(drives);
  if (!catalogue) return 0;
  const std::vector<std::string> lines = LintCatalogue(drives, *catalogue, findings);
  for (const std::string& line : lines) console.WriteWholeLine(line);
  return static_cast<int>(lines.size());
}

}  // namespace cord
