// SPDX-License-Identifier: MIT
// The kept listing's lookup of typed names (its whole host names, then the
// names DOS shows, worked out only for the entries that need it) against the
// lookup written out here over every entry's name (DosShortNames).
#include <dirent.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/text_rules.h"
#include "dos/dos_short_names.h"
#include "dos/listing_cache.h"
#include "kit/memory_fs.h"

namespace cord {
namespace {

// The lookup of a typed name as the name rules give it, over the names DOS
// shows for the whole listing: the whole host name (the exact spelling, else
// the first case-insensitive match in byte order), then a device name, then
// the name as DOS cuts it among the names shown, the first in listing order.
class ReferenceNames {
 public:
  explicit ReferenceNames(const std::vector<DirEntry>& listing)
      : entries_(listing), short_names_(DosShortNames(listing)) {}
  const std::string& ShortName(std::size_t k) const { return short_names_[k]; }
  DosNameMatch Find(std::string_view typed) const {
    const std::string* best = nullptr;
    std::size_t best_index = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const std::string& name = entries_[i].name;
      if (name == typed) return {DosNameMatch::kEntry, i};
      if (UpperCase(name) == UpperCase(typed) && (best == nullptr || name < *best)) {
        best = &name;
        best_index = i;
      }
    }
    if (best != nullptr) return {DosNameMatch::kEntry, best_index};
    if (DosNameMatch::Kind device = DosDeviceName(typed); device != DosNameMatch::kMissing) {
      return {device, 0};
    }
    const std::string cut = CutDosName(typed);
    if (cut.empty()) return {};
    for (std::size_t i = 0; i < short_names_.size(); ++i) {
      if (short_names_[i] == cut) return {DosNameMatch::kEntry, i};
    }
    return {};
  }

 private:
  std::vector<DirEntry> entries_;
  std::vector<std::string> short_names_;
};

// What the listing cache finds for `typed`, as ReferenceNames says it:
// the entry's place in `listing`, the device NUL, or nothing.
DosNameMatch CacheFinds(ListingCache::Directory& directory, const std::vector<DirEntry>& listing,
                        std::string_view typed) {
  bool nul = false;
  ListingCache::Entry* entry = ListingCache::Match(directory, typed);
  if (entry == nullptr) entry = ListingCache::MatchDosForm(directory, typed, &nul);
  if (entry == nullptr) return {nul ? DosNameMatch::kNul : DosNameMatch::kMissing, 0};
  const std::string_view name = ListingCache::NameOf(directory, *entry);
  for (std::size_t k = 0; k < listing.size(); ++k) {
    if (listing[k].name == name) return {DosNameMatch::kEntry, k};
  }
  ADD_FAILURE() << "found " << name << ", which is not listed";
  return {};
}

// Every host name, every name DOS shows and each of them in other cases and
// cut otherwise finds what ReferenceNames finds.
void ExpectSameAnswers(const std::vector<std::string>& names) {
  std::vector<DirEntry> listing;
  for (const std::string& name : names) listing.push_back(DirEntry{name, DT_REG});
  MemoryFs fs;
  ListingCache cache(fs);
  cache.KeepListing("/d", listing);
  ListingCache::Directory& directory = *cache.Find("/d");
  const ReferenceNames reference(listing);
  std::vector<std::string> typed;
  for (std::size_t k = 0; k < listing.size(); ++k) {
    typed.push_back(listing[k].name);
    typed.push_back(reference.ShortName(k));
    std::string lower = reference.ShortName(k);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    typed.push_back(lower);
    typed.push_back(reference.ShortName(k) + ".");
    typed.push_back(" " + listing[k].name + "X");
  }
  typed.insert(typed.end(), {"NUL", "con.txt", "~1", "A~1", "A~2.B", "nothing.here"});
  for (const std::string& name : typed) {
    const DosNameMatch want = reference.Find(name);
    const DosNameMatch got = CacheFinds(directory, listing, name);
    const bool same =
        want.kind == got.kind && (want.kind != DosNameMatch::kEntry || want.index == got.index);
    // kReserved: the cache leaves other devices to its callers.
    if (want.kind == DosNameMatch::kReserved && got.kind == DosNameMatch::kMissing) continue;
    EXPECT_TRUE(same) << "typed \"" << name << "\": want kind " << want.kind << " entry "
                      << want.index << ", got kind " << got.kind << " entry " << got.index;
  }
}

TEST(ListingDosIndex, FindsWhatEveryEntrysNameFinds) {
  const std::vector<std::vector<std::string>> cases = {
      // aliases numbered in listing order, case twins, a long name
      {"longfilea.txt", "README.TXT", "readme.txt", "LongFileName.txt", "Readme.txt"},
      // a trailing dot takes the name of an entry listed after it, and before
      {"trail.", "TRAIL", "trail", "ab.cd.", "AB.CD"},
      {"TRAIL", "trail.", "Trail"},
      // a host name spelled as an alias, listed after and before the long name
      {"LongFileName.txt", "LONGFI~1.TXT", "longfi~1.txt", "LongFileName2.txt"},
      {"longfi~1.txt", "LongFileName.txt", "LONGFI~2.TXT", "LongFileNameB.txt"},
      // dots, blanks, names DOS does not show, a name cut to 8.3
      {".3P", "..ME", "x..", "X..", "...", "two words.txt", "TWOWOR~1.TXT", "ABCDEFGHIJ.TXT",
       "abcdefgh.ijk", ". a.b", "e.e.e"},
  };
  for (const auto& names : cases) ExpectSameAnswers(names);
}

TEST(ListingDosIndex, FindsWhatEveryEntrysNameFindsInGeneratedFolders) {
  // Names from few bytes, so that case twins, aliases spelled as host
  // names, trailing dots and numbers past 9 meet often.
  static constexpr char kBytes[] = "aAbB~1.  ";
  std::mt19937 random(30);
  for (int folder = 0; folder < 300; ++folder) {
    std::vector<std::string> names;
    const int count = 1 + static_cast<int>(random() % 40);
    while (static_cast<int>(names.size()) < count) {
      std::string name;
      const int length = 1 + static_cast<int>(random() % 11);
      for (int i = 0; i < length; ++i) name += kBytes[random() % (sizeof kBytes - 1)];
      if (name == "." || name == ".." || name.find('/') != std::string::npos) continue;
      bool listed = false;
      for (const std::string& other : names) listed = listed || other == name;
      if (!listed) names.push_back(name);
    }
    SCOPED_TRACE("folder " + std::to_string(folder));
    ExpectSameAnswers(names);
  }
}

}  // namespace
}  // namespace cord
