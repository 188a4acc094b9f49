// SPDX-License-Identifier: MIT
#include "updater/disc_explanation.h"

#include <algorithm>
#include <optional>

#include "base/text_rules.h"
#include "dos/dos_listing.h"
#include "updater/catalogue_lint.h"
#include "updater/disc_detection.h"
#include "updater/unique_file_search.h"

namespace cord {
namespace {

// One entry that nearly matches, with how near: a file under another
// spelling comes before a folder with the file missing, and a folder below
// the root before the root.
struct NearMiss {
  int rank = 0;
  std::size_t entry = 0;
  std::string line;
};

std::optional<NearMiss> NearMissOf(DosDrives& drives, char letter, const DiscRecord& entry,
                                   std::size_t k) {
  const std::string file = UniqueFileOf(entry);
  if (file.empty()) return std::nullopt;
  const UniqueFileSearch found = SearchUniqueFile(drives, letter, file);
  const std::string who = "  entry " + std::to_string(k) + ": ";
  if (found.kind == UniqueFileSearch::kSpelled) {
    return NearMiss{0, k,
                    who + file + " is on this disc only as " + found.shown +
                        ": type that as its unique file in cordcfg (E, then U)"};
  }
  if (found.kind != UniqueFileSearch::kFolderOnly) return std::nullopt;
  const bool in_root = found.shown == "\\";
  // In the root every entry's folder is there: only a name alike tells.
  if (in_root && found.closest.empty()) return std::nullopt;
  const std::string name = PathParts(file).back();
  std::string line = who + file + ": " + (in_root ? "the root" : found.shown) +
                     " is on this disc, " + name + " is not";
  if (found.closest.empty()) {
    line += "; nothing there is alike";
  } else {
    line += "; closest there: " + found.closest[0];
    if (found.closest.size() > 1) line += ", " + found.closest[1];
  }
  return NearMiss{in_root ? 2 : 1, k, line};
}

}  // namespace

std::vector<std::string> ExplainUnrecognizedDisc(DosDrives& drives, char letter,
                                                 const std::vector<DiscRecord>& catalogue) {
  const std::string drive = std::string(1, letter) + ":";
  const DosListing root = ListDosFolder(drives, drive + "\\");
  if (root.status != DosListing::kListed || root.names.empty()) return {};
  std::vector<std::string> lines;
  lines.push_back("Drive " + drive + " holds a disc no entry recognises" +
                  (root.volume_label.empty() ? "" : ", volume " + root.volume_label) + ":");
  std::vector<NearMiss> misses;
  for (std::size_t k = 1; k <= catalogue.size(); ++k) {
    if (std::optional<NearMiss> miss = NearMissOf(drives, letter, catalogue[k - 1], k))
      misses.push_back(std::move(*miss));
  }
  std::stable_sort(misses.begin(), misses.end(),
                   [](const NearMiss& a, const NearMiss& b) { return a.rank < b.rank; });
  for (std::size_t i = 0; i < misses.size() && i < kMostNearMisses; ++i)
    lines.push_back(misses[i].line);
  if (misses.size() > kMostNearMisses) {
    lines.push_back("  and " + std::to_string(misses.size() - kMostNearMisses) +
                    " more entries alike");
  }
  if (misses.empty()) {
    lines.push_back(
        "  no entry's unique file nor its folder is on it: catalogue it in cordcfg "
        "(E) with a file only it holds (cordvane --list " +
        drive + " lists its names)");
  }
  return lines;
}

void WriteDiscExplanations(DosDrives& drives, const RunFindings& findings, Console& console) {
  std::optional<std::vector<DiscRecord>> catalogue;
  for (const RunFindings::Drive& drive : findings.drives) {
    if (drive.name != kUnrecognized) continue;
    if (!catalogue) catalogue = ReadBoardCatalogue(drives);
    if (!catalogue) return;
    for (const std::string& line : ExplainUnrecognizedDisc(drives, drive.letter, *catalogue))
      console.WriteWholeLine(line);
  }
}

}  // namespace cord
