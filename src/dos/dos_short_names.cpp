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

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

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

std::vector<std::string> DosShortNames(const std::vector<DirEntry>& listing) {
  std::vector<std::string> shown;
  shown.reserve(listing.size());
  std::set<std::string, std::less<>> taken;
  DosAliasNumbers numbers;
  const DosNameTaken is_taken = [&](std::string_view name) { return taken.count(name) != 0; };
  for (const DirEntry& entry : listing) {
    std::string name = DosShortName(entry.name, is_taken, numbers);
    if (!name.empty()) taken.insert(name);
    shown.push_back(std::move(name));
  }
  return shown;
}

bool ShowsAsUpperCase(std::string_view name) { return Has83Shape(name) && name.back() != '.'; }

unsigned DosAliasNumbers::Next(std::string_view start) {
  auto known = counts_.find(start);
  if (known == counts_.end()) known = counts_.emplace(std::string(start), 0).first;
  return ++known->second;
}

std::string DosShortName(std::string_view name, const DosNameTaken& taken,
                         DosAliasNumbers& numbers) {
  if (NotShown(name)) return {};
  std::string shown = ShownAsItIs(name);
  if (shown.empty() || taken(shown)) {
    auto [base, extension] = AliasParts(name);
    const std::string_view start = std::string_view(base).substr(0, kNumberedBytes);
    do {
      shown = Alias(base, extension, numbers.Next(start));
    } while (taken(shown));
  }
  return shown;
}

std::string CutDosName(std::string_view typed) {
  char cut[kMostCutBytes];
  return std::string(cut, CutDosName(typed, cut));
}

std::size_t CutDosName(std::string_view typed, char (&cut)[kMostCutBytes]) {
  // Blanks dropped, 8 bytes before the dot and 3 after it kept; a second dot
  // names nothing, and `.3P` names a file where `.` alone does not.
  std::size_t length = 0, name = 0, extension = 0;
  bool dotted = false;
  for (char c : typed) {
    if (c == ' ') continue;
    if (c == '.') {
      if (dotted) return 0;
      dotted = true;
    } else if (!dotted) {
      if (name++ < kNameBytes) cut[length++] = Upper(c);
    } else {
      if (extension == 0) cut[length++] = '.';
      if (extension++ < kExtensionBytes) cut[length++] = Upper(c);
    }
  }
  return name == 0 && extension == 0 ? 0 : length;
}

bool IsCutName(std::string_view typed, std::size_t* base_bytes) {
  std::size_t dot = std::string_view::npos;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const char c = typed[i];
    if (c == ' ') return false;
    if (c == '.') {
      if (dot != std::string_view::npos) return false;
      dot = i;
    }
  }
  *base_bytes = dot == std::string_view::npos ? typed.size() : dot;
  return IsCutShape(typed.size(), dot);
}

bool IsCutShape(std::size_t size, std::size_t dot) {
  if (dot == std::string_view::npos) return size != 0 && size <= kNameBytes;
  const std::size_t extension = size - dot - 1;
  return dot <= kNameBytes && extension >= 1 && extension <= kExtensionBytes;
}

int DotsPart(std::string_view part) {
  std::size_t dots = 0;
  for (char c : part) {
    if (c == ' ') continue;
    if (c != '.') return 0;
    ++dots;
  }
  return dots == 0 ? 0 : (dots == 1 ? 1 : 2);
}

DosNameMatch::Kind DosDeviceName(std::string_view typed) {
  // The part before the dot, blanks dropped and upper-cased: no device name
  // is longer than 4 bytes.
  char name[4];
  std::size_t length = 0;
  for (char c : typed) {
    if (c == '.') break;
    if (c == ' ') continue;
    if (length == sizeof name) return DosNameMatch::kMissing;
    name[length++] = Upper(c);
  }
  const std::string_view part(name, length);
  if (part == "NUL") return DosNameMatch::kNul;
  static constexpr std::string_view kDevices[] = {"CON",  "AUX",  "PRN",  "COM1", "COM2",
                                                  "COM3", "COM4", "LPT1", "LPT2", "LPT3"};
  for (std::string_view device : kDevices) {
    if (part == device) return DosNameMatch::kReserved;
  }
  return DosNameMatch::kMissing;
}

}  // namespace cord
