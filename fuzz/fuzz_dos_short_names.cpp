// SPDX-License-Identifier: MIT
// Fuzzes the DOS names of a host folder: the input is a listing, one name a
// line, a leading "/" marking a folder. Whatever the names, each entry's DOS
// name is 8.3, upper case and its own (or none, for a name DOS does not show); every one DOS can
// type finds, looked up as the walk looks it up in a kept listing (which works out only
// the names it needs), an entry that is spelled so or shows that name; a cut typed name is
// 8.3 itself.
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
  const std::vector<std::string> short_names = DosShortNames(listing);
  MemoryFs fs;
  ListingCache cache(fs);
  cache.KeepListing("/folder", listing);
  ListingCache::Directory& folder = *cache.Find("/folder");
  std::set<std::string> shown;
  for (std::size_t i = 0; i < listing.size(); ++i) {
    const std::string& name = short_names[i];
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
    bool nul = false;
    const ListingCache::Entry* entry = ListingCache::Match(folder, name);
    if (entry == nullptr) entry = ListingCache::MatchDosForm(folder, name, &nul);
    if (entry == nullptr) {
      // Only a device name finds no entry.
      FUZZ_CHECK(DosDeviceName(name) != DosNameMatch::kMissing);
      FUZZ_CHECK(nul == (DosDeviceName(name) == DosNameMatch::kNul));
      continue;
    }
    const std::string_view found = ListingCache::NameOf(folder, *entry);
    const auto at = std::find_if(listing.begin(), listing.end(),
                                 [&](const DirEntry& e) { return e.name == found; });
    FUZZ_CHECK(at != listing.end());
    FUZZ_CHECK(SameIgnoringCase(found, name) ||
               short_names[static_cast<std::size_t>(at - listing.begin())] == name);
  }
  // Any line typed: its cut form is 8.3, and what it finds says why.
  for (const DirEntry& entry : listing) {
    std::string cut = CutDosName(entry.name);
    FUZZ_CHECK(cut.empty() || Is83(cut));
  }
  return 0;
}
