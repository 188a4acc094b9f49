// SPDX-License-Identifier: MIT
// A terminal type's clear sequence and cursor addressing from its compiled
// terminfo entry, read and taken apart without a terminal library.
#include "platform/terminfo.h"

#include <fcntl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/posix_fs.h"

namespace cord {
namespace {

constexpr int kLegacyMagic = 0432;
constexpr int kWideNumbersMagic = 01036;
// The largest entry the terminal libraries read.
constexpr std::size_t kMaxEntry = 32768;
constexpr int kClearScreen = 5;
constexpr int kCursorAddress = 10;

// The 16-bit little-endian number at `at`, sign extended.
int Short(std::string_view bytes, std::size_t at) {
  // Going through uint8_t keeps a byte of 0x80 or more from spreading its sign over the other
  // half. Bytes FF FF give -1, the mark of an absent string. The caller must have checked that at
  // + 1 lies within the bytes.
  auto low = static_cast<uint8_t>(bytes[at]);
  auto high = static_cast<uint8_t>(bytes[at + 1]);
  return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
}

// `text` without its padding: "$<5>", "$<20*/>" and the like ask the
// terminal library for a delay and are never sent.
std::string WithoutPadding(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
      // Only a closed "$<...>" holding nothing but digits, '.', '*' and '/' is dropped; anything
      // else stays as literal text. For "AB$<5>C", i jumps to the '>' and the loop steps past it,
      // giving "ABC".
      std::size_t end = text.find('>', i + 2);
      if (end != std::string_view::npos &&
          text.substr(i + 2, end - i - 2).find_first_not_of("0123456789.*/") ==
              std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Reads at most `limit` bytes of the file at `path`; nothing when it cannot be opened.
std::optional<std::string> ReadSmallFile(HostFs& fs, const std::string& path, std::size_t limit) {
  // O_NONBLOCK keeps the open from hanging should the path be a FIFO with no writer.
  int fd = fs.Open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  // The extra byte tells a file of exactly `limit` bytes, which is returned, from a longer one,
  // which is refused whole rather than cut.
  std::string bytes(limit + 1, '\0');
  std::size_t have = 0;
  while (have < bytes.size()) {
    ssize_t n = fs.Read(fd, bytes.data() + have, bytes.size() - have);
    // A read error ends the loop as the end of the file does. An entry cut short of its string
    // table is then refused by ParseTerminfo's size check.
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
  }
  fs.Close(fd);
  if (have > limit) return std::nullopt;
  bytes.resize(have);
  return bytes;
}

}  // namespace

std::optional<TerminalType> ParseTerminfo(std::string_view bytes) {
  // The six header numbers take 12 bytes, so the Short calls below stay in range.
  if (bytes.size() < 12) return std::nullopt;
  const int magic = Short(bytes, 0);
  if (magic != kLegacyMagic && magic != kWideNumbersMagic) return std::nullopt;
  const int names = Short(bytes, 2), booleans = Short(bytes, 4), numbers = Short(bytes, 6);
  const int strings = Short(bytes, 8), table_size = Short(bytes, 10);
  // Negative lengths must go before the casts to size_t, which would make them huge.
  if (names < 0 || booleans < 0 || numbers < 0 || strings < 0 || table_size < 0)
    return std::nullopt;
  std::size_t at = 12 + static_cast<std::size_t>(names) + static_cast<std::size_t>(booleans);
  // For example, 21 name bytes and 38 booleans end at 71, padded to 72. With 15 two-byte numbers
  // the offsets begin at 102, and with 413 strings the table begins at 928.
  if (at % 2 != 0) ++at;
  at += static_cast<std::size_t>(numbers) * (magic == kWideNumbersMagic ? 4 : 2);
  const std::size_t offsets = at;
  const std::size_t table = offsets + 2 * static_cast<std::size_t>(strings);
  // The sections lie one after another, so this one check also bounds the reads of the offsets.
  // Bytes beyond the table are allowed and ignored.
  if (table + static_cast<std::size_t>(table_size) > bytes.size()) return std::nullopt;
  const std::string_view string_table = bytes.substr(table, static_cast<std::size_t>(table_size));

  // String `index`, or nothing when absent, cancelled or out of the table.
  auto string_cap = [&](int index) -> std::optional<std::string_view> {
    // An entry may hold fewer strings than the index asked for; those beyond its count are absent.
    if (index >= strings) return std::nullopt;
    int offset = Short(bytes, offsets + 2 * static_cast<std::size_t>(index));
    if (offset < 0 || static_cast<std::size_t>(offset) >= string_table.size()) return std::nullopt;
    std::string_view rest = string_table.substr(static_cast<std::size_t>(offset));
    std::size_t end = rest.find('\0');
    // A string must end inside the table, so one without its NUL counts as absent.
    if (end == std::string_view::npos) return std::nullopt;
    return rest.substr(0, end);
  };
  TerminalType type;
  // A missing clear string does not make the entry invalid: `clear` just stays empty.
  if (std::optional<std::string_view> clear = string_cap(kClearScreen))
    type.clear = WithoutPadding(*clear);
  type.cursor_addressing = string_cap(kCursorAddress).has_value();
  return type;
}

std::vector<std::string> TerminfoDirectories() {
  static const char* const kSystem[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
  std::vector<std::string> directories;
  if (const char* own = std::getenv("TERMINFO"); own != nullptr && *own != '\0')
    directories.emplace_back(own);
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    directories.push_back(std::string(home) + "/.terminfo");
  }
  bool system_added = false;
  if (const char* list = std::getenv("TERMINFO_DIRS"); list != nullptr && *list != '\0') {
    std::string_view rest = list;
    // "/a::/b" gives /a, the three system directories, then /b. A second empty element adds
    // nothing, so the system's are listed once.
    for (;;) {
      std::size_t colon = rest.find(':');
      std::string_view one = rest.substr(0, colon);
      if (one.empty() && !system_added) {
        directories.insert(directories.end(), std::begin(kSystem), std::end(kSystem));
        system_added = true;
      } else if (!one.empty()) {
        directories.emplace_back(one);
      }
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  // Without an empty element in the list, the system's directories come last.
  if (!system_added) directories.insert(directories.end(), std::begin(kSystem), std::end(kSystem));
  return directories;
}

std::optional<TerminalType> LookUpTerminal(HostFs& fs, std::string_view name,
                                           const std::vector<std::string>& directories) {
  // A name is one file name: TERM must not lead a run to another file.
  if (name.empty() || name.front() == '.' || name.find('/') != std::string_view::npos)
    return std::nullopt;
  char hex[3];
  // The cast keeps a name byte above 0x7F from being sign extended, so there are two digits and
  // the NUL fits.
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(name.front()));
  for (const std::string& directory : directories) {
    for (const std::string& sub : {std::string(1, name.front()), std::string(hex)}) {
      std::optional<std::string> bytes =
          ReadSmallFile(fs, directory + "/" + sub + "/" + std::string(name), kMaxEntry);
      if (!bytes) continue;
      // A file that does not parse is passed over, and the search goes on.
      if (std::optional<TerminalType> type = ParseTerminfo(*bytes)) return type;
    }
  }
  return std::nullopt;
}

std::optional<TerminalType> CurrentTerminal() {
  const char* term = std::getenv("TERM");
  // An unset TERM must stop here, since a string_view cannot be made from null; an empty one is
  // refused by LookUpTerminal.
  if (term == nullptr) return std::nullopt;
  return LookUpTerminal(RealFs(), term, TerminfoDirectories());
}

}  // namespace cord
