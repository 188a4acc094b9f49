// SPDX-License-Identifier: MIT
#include "updater/unique_file_search.h"

#include <algorithm>
#include <optional>

#include "base/text_rules.h"
#include "dos/dos_listing.h"
#include "dos/dos_short_names.h"
#include "dos/host_paths.h"

namespace cord {
namespace {

// The bytes DOS refuses in a name (and the wildcards, which name no file).
constexpr std::string_view kRefused = "\"*+,:;<=>?[]|";

// `name` split at its last dot into the part before and the extension.
std::pair<std::string, std::string> BaseAndExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {std::string(name), ""};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

// Only the letters and digits of `text`, upper case: what survives of a
// name in its 8.3 cuts and aliases.
std::string Squashed(std::string_view text) {
  std::string kept;
  for (char c : UpperCase(text)) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) kept += c;
  }
  return kept;
}

// The base of a name DOS shows without its alias number ("GAMESC~1" is GAMESC).
std::string WithoutAliasNumber(const std::string& base) {
  const std::size_t tilde = base.find('~');
  return tilde == std::string::npos ? base : base.substr(0, tilde);
}

// True when `shown` (a name DOS shows) is `typed`, no 8.3 name, cut, aliased or with its
// blanks and odd bytes replaced: the letters and digits of each of its
// parts begin those of the typed name's parts.
bool SpelledOtherwise(const std::string& shown, std::string_view typed) {
  // A typed 8.3 name is spelled as DOS shows it: only another is cut.
  if (DosNameProblem(typed).empty()) return false;
  const auto [shown_base, shown_ext] = BaseAndExtension(shown);
  const auto [typed_base, typed_ext] = BaseAndExtension(typed);
  const std::string base = Squashed(WithoutAliasNumber(shown_base));
  const std::string wanted = Squashed(typed_base);
  if (base.empty() || !wanted.starts_with(base)) return false;
  // An alias keeps 6 letters, an 8.3 cut 8: fewer is another name.
  if (base.size() < std::min<std::size_t>(wanted.size(), 6)) return false;
  return Squashed(typed_ext).starts_with(Squashed(shown_ext)) &&
         shown_ext.empty() == typed_ext.empty();
}

// How close `shown` comes to `typed`: the same extension counts most, then
// each first letter they share; 0 for nothing alike.
int Closeness(const std::string& shown, std::string_view typed) {
  const auto [shown_base, shown_ext] = BaseAndExtension(shown);
  const auto [typed_base, typed_ext] = BaseAndExtension(UpperCase(typed));
  int score = shown_ext == typed_ext && !typed_ext.empty() ? 100 : 0;
  std::size_t same = 0;
  while (same < shown_base.size() && same < typed_base.size() &&
         shown_base[same] == typed_base[same])
    ++same;
  return score + static_cast<int>(same);
}

// The names of `listing` closest to `typed`, at most two, closest first.
std::vector<std::string> Closest(const DosListing& listing, std::string_view typed) {
  std::vector<std::pair<int, std::string>> scored;
  for (const DosFolderName& name : listing.names) {
    const int score = name.folder ? 0 : Closeness(name.shown, typed);
    if (score > 0) scored.push_back({-score, name.shown});
  }
  std::sort(scored.begin(), scored.end());
  std::vector<std::string> closest;
  for (std::size_t k = 0; k < scored.size() && k < 2; ++k) closest.push_back(scored[k].second);
  return closest;
}

}  // namespace

std::string UniqueFileOf(const DiscRecord& entry) {
  DiscRecord copy = entry;
  if (CleanAndStore(copy.UniqueFile).empty()) return {};
  return std::string(TrimTrailingBlanks(copy.UniqueFile.Text()));
}

std::vector<std::string> PathParts(std::string_view dos_path) {
  std::vector<std::string> parts;
  std::string part;
  for (std::size_t k = 0; k <= dos_path.size(); ++k) {
    if (k < dos_path.size() && dos_path[k] != '\\' && dos_path[k] != '/') {
      part += dos_path[k];
      continue;
    }
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
  }
  return parts;
}

std::string DosNameProblem(std::string_view part) {
  for (char c : part) {
    if (static_cast<unsigned char>(c) < 0x20) return "holds a control character, which DOS refuses";
    if (kRefused.find(c) != std::string_view::npos)
      return std::string("holds \"") + c + "\", which DOS refuses in a name";
  }
  if (part == "..") return {};
  const auto [base, ext] = BaseAndExtension(part);
  if (part.find('.') != part.rfind('.') || part.front() == '.' || part.find(' ') != part.npos)
    return "is no 8.3 name";
  if (base.size() > 8 || ext.size() > 3) return "is longer than 8.3";
  return {};
}

UniqueFileSearch SearchUniqueFile(DosDrives& drives, char letter, std::string_view unique_file) {
  UniqueFileSearch search;
  const std::vector<std::string> parts = PathParts(unique_file);
  std::string folder = std::string(1, letter) + ":\\";
  std::string shown;
  bool spelled = false;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const DosListing listing = ListDosFolder(drives, folder + shown);
    if (listing.status != DosListing::kListed) return search;
    const bool last = k + 1 == parts.size();
    const std::string cut = CutDosName(parts[k]);
    const DosFolderName* match = nullptr;
    for (const DosFolderName& name : listing.names) {
      if (name.folder == last) continue;
      if (host_paths::CompareFolded(name.host, parts[k]) == 0 ||
          (!cut.empty() && name.shown == cut)) {
        match = &name;
        break;
      }
    }
    for (const DosFolderName& name : listing.names) {
      if (match != nullptr) break;
      if (name.folder != last && SpelledOtherwise(name.shown, parts[k])) {
        match = &name;
        spelled = true;
      }
    }
    if (match == nullptr) {
      if (!last) return search;
      search.kind = UniqueFileSearch::kFolderOnly;
      search.shown = "\\" + shown;
      search.closest = Closest(listing, parts[k]);
      return search;
    }
    shown += (shown.empty() ? "" : "\\") + match->shown;
  }
  if (parts.empty()) return search;
  search.kind = spelled ? UniqueFileSearch::kSpelled : UniqueFileSearch::kAsTyped;
  search.shown = "\\" + shown;
  return search;
}

}  // namespace cord
