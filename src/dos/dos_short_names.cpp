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

// `name` without its blanks: DOS drops every blank of a typed name.
std::string WithoutBlanks(std::string_view name) {
  std::string kept;
  kept.reserve(name.size());
  for (char c : name) {
    if (c != ' ') kept.push_back(c);
  }
  return kept;
}

// True for the shape DOSBox takes as an 8.3 name: no blank, at most 8 bytes
// before the first dot and at most 3 after it, dots among them included
// (`.3P`, `..ME`, `e.e.e`, `ab.cd.`).
bool Has83Shape(std::string_view name) {
  if (name.empty() || name.find(' ') != std::string_view::npos) return false;
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return name.size() <= kNameBytes;
  return dot <= kNameBytes && name.size() - dot - 1 <= kExtensionBytes;
}

// The name DOS shows for a host name of the 8.3 shape: upper case, one
// trailing dot dropped (`ab.cd.` is AB.CD); empty for any other name, and for
// one that would show as `.` or `..` (`...`).
std::string ShownAsItIs(std::string_view name) {
  if (!Has83Shape(name)) return {};
  if (name.back() == '.') name.remove_suffix(1);
  if (name.empty() || name == "." || name == "..") return {};
  return UpperCase(name);
}

// True for a name DOSBox neither lists nor reaches: one of the 8.3 shape
// that ends in two dots and is not dots only (`x..`, `ab.c..`).
bool NotShown(std::string_view name) {
  return Has83Shape(name) && name.size() >= 2 && name.substr(name.size() - 2) == ".." &&
         name.find_first_not_of('.') != std::string_view::npos;
}

// The parts an alias is made of: the blanks removed, then the leading dots
// too unless what is left has the 8.3 shape (`. a.b` is ~1.B, `.hidden`
// HIDDEN~1); the part before the first dot and the extension after the last,
// upper case.
std::pair<std::string, std::string> AliasParts(std::string_view name) {
  std::string clean = WithoutBlanks(name);
  if (!Has83Shape(clean)) clean.erase(0, clean.find_first_not_of('.'));
  std::size_t first = clean.find('.');
  if (first == std::string::npos) return {UpperCase(clean), {}};
  std::size_t last = clean.rfind('.');
  return {UpperCase(clean.substr(0, first)), UpperCase(clean.substr(last + 1, kExtensionBytes))};
}

std::string Alias(const std::string& base, const std::string& extension, unsigned number) {
  std::string tail = "~" + std::to_string(number);
  std::size_t room = tail.size() < kNameBytes ? kNameBytes - tail.size() : 0;
  std::string alias = base.substr(0, room) + tail;
  if (!extension.empty()) alias += "." + extension;
  return alias;
}

}  // namespace

std::vector<std::string> DosShortNames(const std::vector<DirEntry>& listing) {
  std::vector<std::string> shown;
  shown.reserve(listing.size());
  std::set<std::string, std::less<>> taken;
  std::map<std::string, unsigned, std::less<>> numbers;  // aliases made, by their first 6 bytes
  for (const DirEntry& entry : listing) {
    if (NotShown(entry.name)) {
      shown.emplace_back();
      continue;
    }
    std::string name = ShownAsItIs(entry.name);
    if (name.empty() || taken.count(name) != 0) {
      auto [base, extension] = AliasParts(entry.name);
      unsigned& count = numbers[base.substr(0, kNumberedBytes)];
      do {
        name = Alias(base, extension, ++count);
      } while (taken.count(name) != 0);
    }
    taken.insert(name);
    shown.push_back(std::move(name));
  }
  return shown;
}

std::string CutDosName(std::string_view typed) {
  const std::string kept = WithoutBlanks(typed);
  const std::string_view whole = kept;
  std::size_t dot = whole.find('.');
  std::string_view name = whole.substr(0, dot);
  std::string_view extension;
  if (dot != std::string_view::npos) {
    extension = whole.substr(dot + 1);
    if (extension.find('.') != std::string_view::npos) return {};
  }
  // `.3P` names a file; `.` alone and an empty name do not.
  if (name.empty() && extension.empty()) return {};
  std::string cut = UpperCase(name.substr(0, kNameBytes));
  if (!extension.empty()) cut += "." + UpperCase(extension.substr(0, kExtensionBytes));
  return cut;
}

int DotsPart(std::string_view part) {
  const std::string kept = WithoutBlanks(part);
  if (kept.empty() || kept.find_first_not_of('.') != std::string::npos) return 0;
  return kept.size() == 1 ? 1 : 2;
}

DosNameMatch::Kind DosDeviceName(std::string_view typed) {
  const std::string kept = WithoutBlanks(typed);
  const std::string name = UpperCase(std::string_view(kept).substr(0, kept.find('.')));
  if (name == "NUL") return DosNameMatch::kNul;
  static constexpr std::string_view kDevices[] = {"CON",  "AUX",  "PRN",  "COM1", "COM2",
                                                  "COM3", "COM4", "LPT1", "LPT2", "LPT3"};
  for (std::string_view device : kDevices) {
    if (name == device) return DosNameMatch::kReserved;
  }
  return DosNameMatch::kMissing;
}

}  // namespace cord
