// SPDX-License-Identifier: MIT
// The floor of an updater run, for the benchmark's ratio: only the calls a
// run cannot do without, on a board whose names are spelled as catalogued.
// It reads the six inputs once each (open, read, close), lists each folder a
// unique file is looked for in once, looks every probed name up in that
// listing in memory, merges the screens in memory and reads the old screens
// to compare, as a run on a board whose discs stayed (the benchmark's):
// that run writes nothing, nor does the floor. No checks of links, kinds or
// owners, no DOS names: what is left is what any run must pay.
//
//   cord_floor            (in the board's start directory)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "records/catalogue.h"
#include "records/settings.h"

namespace {

// A whole file's bytes: one open, reads to the end, one close.
std::string ReadWhole(const std::string& path) {
  std::string bytes;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char buffer[1 << 16];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return bytes;
}

// The host path of a DOS name through the drive map ("C:\PB\X" is
// "dosdevices/c:/PB/X"); the kernel follows the map's link.
std::string HostPath(std::string_view dos) {
  std::string path = "dosdevices/";
  path += static_cast<char>(dos[0] | 0x20);
  path += ':';
  for (char c : dos.substr(2)) path += c == '\\' ? '/' : c;
  return path;
}

// The names of one folder: one open, getdents64 to the end, one close.
std::set<std::string> List(const std::string& path) {
  std::set<std::string> names;
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  alignas(8) char buffer[1 << 15];
  for (long n; (n = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0;) {
    for (long at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      names.insert(entry->d_name);
      at += entry->d_reclen;
    }
  }
  close(fd);
  return names;
}

// The template with each placeholder (01h, letter, filler, 02h) replaced by
// `names[letter]` cut or padded to the placeholder's width, and the footer.
std::string Merge(std::string_view text, const std::map<char, std::string>& names,
                  std::string_view footer) {
  std::string out;
  out.reserve(text.size() + footer.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = text.find('\x01', at);
    if (start == std::string_view::npos || start + 1 >= text.size()) {
      out.append(text.substr(at));
      break;
    }
    out.append(text.substr(at, start - at));
    const std::size_t end = text.find('\x02', start);
    const std::size_t width = (end == std::string_view::npos ? text.size() : end) - start - 1;
    auto it = names.find(static_cast<char>(text[start + 1] & ~0x20));
    std::string field = it == names.end() ? std::string() : it->second;
    field.resize(width, ' ');
    out += field;
    at = end == std::string_view::npos ? text.size() : end + 1;
  }
  out.append(footer);
  return out;
}

}  // namespace

int main() {
  using namespace cord;
  SettingsRecord settings = DecodeSettings(ReadWhole("CORDVANE.CFG"));
  const std::string drive_table = ReadWhole("DRIVES.CFG");
  const std::vector<DiscRecord> catalogue = CatalogueFromBytes(ReadWhole("DISCS.DAT"));
  const std::string groups = ReadWhole(HostPath(DirPrefix(settings.ProBoardDir) + "FGROUPS.PB"));
  const std::string ansi = ReadWhole("CORDVANE.ANS");
  const std::string ascii = ReadWhole("CORDVANE.ASC");

  // Each drive: the catalogue's unique files in order until one is there,
  // each folder listed once.
  std::map<std::string, std::set<std::string>> listings;
  std::map<char, std::string> names;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string shown = "Unrecognized CD!";
    for (const DiscRecord& disc : catalogue) {
      std::string unique = disc.UniqueFile.Text();
      unique.erase(unique.find_last_not_of(" \0", std::string::npos, 2) + 1);
      if (unique.empty()) continue;
      const std::string path = HostPath(std::string(1, letter) + ":" + unique);
      const std::size_t slash = path.rfind('/');
      const std::string folder = path.substr(0, slash);
      auto listed = listings.find(folder);
      if (listed == listings.end()) listed = listings.emplace(folder, List(folder)).first;
      if (listed->second.count(path.substr(slash + 1)) != 0) {
        shown = disc.DiscName.Text();
        break;
      }
    }
    names[letter] = shown;
  }

  // The screens, compared with the old ones (the exit status depends on it,
  // so that none of the work can be left out).
  const std::string text_dir = HostPath(DirPrefix(settings.TextFilesDir));
  int differ = 0;
  for (const auto& [name, text] : {std::pair{"CORDVANE.ANS", &ansi}, {"CORDVANE.ASC", &ascii}}) {
    const std::string screen = Merge(*text, names, "Disc status\r\n");
    if (ReadWhole(text_dir + name) != screen) ++differ;
  }
  return drive_table.empty() || groups.empty() || differ > 2 ? 1 : 0;
}
