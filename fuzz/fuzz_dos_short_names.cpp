// SPDX-License-Identifier: MIT
// Fuzzes the DOS names of a host folder: the input is a listing, one name a
// line, a leading "/" marking a folder. Whatever the names, each entry's DOS
// name is 8.3, upper case and its own (or none, for a name DOS does not show); every one DOS can
// type finds an entry that is spelled so or shows that name; a cut typed name is 8.3 itself;
// a kept listing (ListingCache, which works out only the names it needs) finds what the
// whole listing's names find.
#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_rules.h"
#include "dos/dos_short_names.h"
#include "dos/listing_cache.h"
#include "fuzz_support.h"
#include "kit/memory_fs.h"

using namespace cord;

namespace {

bool Is83(std::string_view name) {
  std::size_t dot = name.find('.');
  if ((dot == std::string_view::npos ? name.size() : dot) > 8) return false;
  if (dot != std::string_view::npos && name.size() - dot - 1 > 3) return false;
  for (char c : name) {
    if (c >= 'a' && c <= 'z') return false;
  }
  return true;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && UpperCase(a) == UpperCase(b);
}

// The kept listing finds for `typed` what `names` finds (devices but NUL aside).
void CheckKeptListing(const std::vector<DirEntry>& listing, const DosDirectoryNames& names,
                      ListingCache::Directory& directory, std::string_view typed) {
  const DosNameMatch want = names.Find(typed);
  bool nul = false;
  ListingCache::Entry* entry = ListingCache::Match(directory, typed);
  if (entry == nullptr) entry = ListingCache::MatchDosForm(directory, typed, &nul);
  if (want.kind == DosNameMatch::kEntry) {
    FUZZ_CHECK(entry != nullptr &&
               ListingCache::NameOf(directory, *entry) == listing[want.index].name);
  } else {
    FUZZ_CHECK(entry == nullptr && nul == (want.kind == DosNameMatch::kNul));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<DirEntry> listing;
  std::set<std::string> host;
  while (!input.empty() && listing.size() < 4000) {
    std::string_view line = input.substr(0, input.find('\n'));
    input.remove_prefix(std::min(input.size(), line.size() + 1));
    unsigned char type = DT_REG;
    if (!line.empty() && line.front() == '/') {
      type = DT_DIR;
      line.remove_prefix(1);
    }
    // A folder holds each name once, and never "", "." or "..".
    if (line.empty() || line == "." || line == ".." || !host.insert(std::string(line)).second)
      continue;
    listing.push_back(DirEntry{std::string(line), type});
  }
  DosDirectoryNames names(listing);
  std::set<std::string> shown;
  for (std::size_t i = 0; i < listing.size(); ++i) {
    const std::string& name = names.ShortName(i);
    if (name.empty()) {
      // Shown by no name: one of the 8.3 shape ending in two dots (`x..`).
      const std::string& host_name = listing[i].name;
      FUZZ_CHECK(host_name.size() >= 2 && host_name.ends_with("..") &&
                 host_name.find_first_not_of('.') != std::string::npos);
      continue;
    }
    FUZZ_CHECK(Is83(name));
    FUZZ_CHECK(shown.insert(name).second);
    std::string cut = CutDosName(name);
    if (cut.empty()) continue;  // DOS cannot type it (`E.E.E`)
    FUZZ_CHECK(cut == name);
    DosNameMatch match = names.Find(name);
    if (match.kind != DosNameMatch::kEntry) {
      FUZZ_CHECK(match.kind == DosDeviceName(name));
      continue;
    }
    FUZZ_CHECK(match.index < listing.size());
    FUZZ_CHECK(SameIgnoringCase(listing[match.index].name, name) ||
               names.ShortName(match.index) == name);
  }
  // Any line typed: its cut form is 8.3, and what it finds says why.
  for (const DirEntry& entry : listing) {
    std::string cut = CutDosName(entry.name);
    FUZZ_CHECK(cut.empty() || Is83(cut));
  }
  MemoryFs fs;
  ListingCache cache(fs);
  cache.KeepListing("/d", listing);
  ListingCache::Directory& kept = *cache.Find("/d");
  for (std::size_t i = 0; i < listing.size(); ++i) {
    CheckKeptListing(listing, names, kept, listing[i].name);
    CheckKeptListing(listing, names, kept, names.ShortName(i));
  }
  return 0;
}
