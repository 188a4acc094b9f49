// SPDX-License-Identifier: MIT
#include "dos/dos_short_names.h"

#include <map>
#include <set>
#include <utility>

#include "base/text_rules.h"

namespace cord {
namespace {

constexpr std::size_t kNameBytes = 8;
constexpr std::size_t kExtensionBytes = 3;
// The bytes of the cut part an alias's number is counted by.
constexpr std::size_t kNumberedBytes = 6;

// Only ASCII a to z are folded, so bytes outside that range must be identical to match.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// The name DOS shows for a host name that is a valid 8.3 name, or empty.
std::string ShownAsItIs(std::string_view name) {
  // An empty result makes DosShortNames build an alias instead.
  if (name.empty() || name.front() == '.' || name.find(' ') != std::string_view::npos) return {};
  std::size_t dot = name.find('.');
  if (dot == std::string_view::npos)
    return name.size() <= kNameBytes ? UpperCase(name) : std::string();
  if (dot > kNameBytes || name.size() - dot - 1 > kExtensionBytes) return {};
  // A lone trailing dot is dropped: "readme." is shown as README, the form CutDosName also gives
  // for it.
  if (dot + 1 == name.size()) name.remove_suffix(1);
  return UpperCase(name);
}

// The parts an alias is made of: the part before the first dot and the
// extension after the last, blanks and leading dots removed, upper case.
std::pair<std::string, std::string> AliasParts(std::string_view name) {
  std::string clean;
  for (char c : name) {
    // Leading dots go, or ".profile" would have an empty base; it gives PROFILE with no extension.
    if (c == ' ' || (c == '.' && clean.empty())) continue;
    clean.push_back(c);
  }
  std::size_t first = clean.find('.');
  if (first == std::string::npos) return {UpperCase(clean), {}};
  std::size_t last = clean.rfind('.');
  // Whatever lies between the first and last dot is lost: "my.long file.text" gives MY and TEX.
  return {UpperCase(clean.substr(0, first)), UpperCase(clean.substr(last + 1, kExtensionBytes))};
}

// The base gives way as the number grows, so the part before the dot stays within eight bytes:
// LONGFILE becomes LONGFI~1, then LONGF~10.
std::string Alias(const std::string& base, const std::string& extension, unsigned number) {
  std::string tail = "~" + std::to_string(number);
  // The test keeps the unsigned subtraction from wrapping when the tail alone fills the eight
  // bytes.
  std::size_t room = tail.size() < kNameBytes ? kNameBytes - tail.size() : 0;
  std::string alias = base.substr(0, room) + tail;
  if (!extension.empty()) alias += "." + extension;
  return alias;
}

}  // namespace

// Element i of the result belongs to listing[i], which Find relies on. The order of the listing
// matters: earlier entries claim names and numbers first.
std::vector<std::string> DosShortNames(const std::vector<DirEntry>& listing) {
  std::vector<std::string> shown;
  shown.reserve(listing.size());
  std::set<std::string, std::less<>> taken;
  std::map<std::string, unsigned, std::less<>> numbers;  // aliases made, by their first 6 bytes
  for (const DirEntry& entry : listing) {
    std::string name = ShownAsItIs(entry.name);
    // Host names differing only in case collide here: after "Read.me" takes READ.ME, "READ.ME"
    // becomes READ~1.ME.
    if (name.empty() || taken.count(name) != 0) {
      auto [base, extension] = AliasParts(entry.name);
      // The count is shared across extensions: LONGFILE1.TXT and LONGFILE2.DOC get LONGFI~1.TXT
      // and LONGFI~2.DOC.
      unsigned& count = numbers[base.substr(0, kNumberedBytes)];
      // An earlier entry may already be shown under the alias, so numbers are used up until one is
      // free.
      do {
        name = Alias(base, extension, ++count);
      } while (taken.count(name) != 0);
    }
    taken.insert(name);
    shown.push_back(std::move(name));
  }
  return shown;
}

// Cuts rather than numbers: "longfilename.text" gives LONGFILE.TEX. Empty means the name can match
// no short name.
std::string CutDosName(std::string_view typed) {
  if (typed.find(' ') != std::string_view::npos) return {};
  std::size_t dot = typed.find('.');
  std::string_view name = typed.substr(0, dot);
  std::string_view extension;
  if (dot != std::string_view::npos) {
    extension = typed.substr(dot + 1);
    if (extension.find('.') != std::string_view::npos) return {};
  }
  if (name.empty()) return {};
  std::string cut = UpperCase(name.substr(0, kNameBytes));
  if (!extension.empty()) cut += "." + UpperCase(extension.substr(0, kExtensionBytes));
  return cut;
}

DosNameMatch::Kind DosDeviceName(std::string_view typed) {
  // The extension is ignored, so "nul.txt" is the device too.
  std::string name = UpperCase(typed.substr(0, typed.find('.')));
  if (name == "NUL") return DosNameMatch::kNul;
  static constexpr std::string_view kDevices[] = {"CON",  "AUX",  "PRN",  "COM1", "COM2",
                                                  "COM3", "COM4", "LPT1", "LPT2", "LPT3"};
  for (std::string_view device : kDevices) {
    if (name == device) return DosNameMatch::kReserved;
  }
  return DosNameMatch::kMissing;
}

// short_names_ is built from entries_ after the move, so entries_ must be declared first in the
// class.
DosDirectoryNames::DosDirectoryNames(std::vector<DirEntry> listing)
    : entries_(std::move(listing)), short_names_(DosShortNames(entries_)) {}

// Host spellings are tried before devices, so a real file named "nul" is found as an entry.
DosNameMatch DosDirectoryNames::Find(std::string_view typed) const {
  const std::string* best = nullptr;
  std::size_t best_index = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::string& name = entries_[i].name;
    if (name == typed) return {DosNameMatch::kEntry, i};
    // The scan goes on after a match, since a later entry may be the exact spelling or come
    // earlier in byte order.
    if (SameIgnoringCase(name, typed) && (best == nullptr || name < *best)) {
      best = &name;
      best_index = i;
    }
  }
  if (best != nullptr) return {DosNameMatch::kEntry, best_index};
  if (DosNameMatch::Kind device = DosDeviceName(typed); device != DosNameMatch::kMissing) {
    return {device, 0};
  }
  std::string cut = CutDosName(typed);
  if (cut.empty()) return {};
  for (std::size_t i = 0; i < short_names_.size(); ++i) {
    // Shown names are unique, so at most one entry can match.
    if (short_names_[i] == cut) return {DosNameMatch::kEntry, i};
  }
  return {};
}

}  // namespace cord
