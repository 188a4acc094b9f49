// SPDX-License-Identifier: MIT
// Generated data for the benchmarks: templates and large boards written with
// the programs' own record encoders, so the files are what the editor writes.
#include "bench_board.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "records/catalogue.h"
#include "records/drive_table.h"
#include "records/settings.h"
#include "updater/group_file.h"

namespace cord::bench {
namespace {

namespace fs = std::filesystem;

// The catalogue's size, as the editor keeps it.
constexpr int kDiscs = 40;
// Group records in the generated "FGROUPS.PB".
constexpr int kGroups = 1000;
// Entries in each drive root besides the discs' own folders.
constexpr int kOtherEntries = 12;

void Write(const fs::path& path, const std::string& bytes) { WriteFile(path.string(), bytes); }

// Disc k's two-digit number, as in its names.
std::string Number(int k) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", k);
  return text;
}

// Disc k's unique file as catalogued, and as a relative host path in `lower` case:
// every disc keeps it in the same folder, so a drive's probes all ask one directory.
std::string UniqueFile(int k) { return "\\DATA\\DISC" + Number(k) + ".ID"; }
std::string HostUniqueFile(int k, bool lower) {
  std::string path = "DATA/DISC" + Number(k) + ".ID";
  if (lower) {
    for (char& c : path) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  return path;
}

// The catalogue slot of the disc in drive i (1 = A): spread from slot 1 in A:
// to slot 40 in Z:, a different one in every drive.
int DiscInDrive(int i) { return 1 + ((i - 1) * (kDiscs - 1) + 12) / 25; }

// One filler row of about 80 bytes; ANSI rows carry colour codes.
std::string FillerRow(int n, bool ansi) {
  std::string row;
  if (ansi)
    row += "\x1b[0;" + std::to_string(30 + n % 8) + ";" + std::to_string(40 + (n / 8) % 8) + "m";
  for (int i = 0; i < 70; ++i)
    row += static_cast<char>(0xB0 + (n + i) % 48);  // CP437 blocks and lines
  row += "\r\n";
  return row;
}

}  // namespace

std::string MakeTemplate(std::size_t size, bool ansi) {
  std::string placeholders[26];
  std::size_t fixed = 0;
  for (int i = 0; i < 26; ++i) {
    placeholders[i] = (ansi ? "\x1b[1;37mDrive " : "Drive ") +
                      std::string(1, static_cast<char>('A' + i)) + ": \x01" +
                      static_cast<char>('A' + i) +
                      std::string(static_cast<std::size_t>(kFieldWidth - 2), '.') + "\x02\r\n";
    fixed += placeholders[i].size();
  }
  if (size < fixed) throw std::runtime_error("template size too small for 26 placeholders");
  // 27 stretches of filler: before A, between the letters, after Z.
  const std::size_t filler = size - fixed;
  std::string text;
  text.reserve(size);
  std::size_t written = 0;  // filler bytes so far
  int row = 0;
  for (int stretch = 0; stretch < 27; ++stretch) {
    const std::size_t goal = filler * static_cast<std::size_t>(stretch + 1) / 27;
    while (written < goal) {
      std::string line = FillerRow(row++, ansi);
      line.resize(std::min(line.size(), goal - written));
      text += line;
      written += line.size();
    }
    if (stretch < 26) text += placeholders[stretch];
  }
  return text;
}

BoardFacts WriteBoard(const std::string& dir, Layout layout, std::size_t template_size) {
  const fs::path base(dir);
  const fs::path c = base / "c";
  const fs::path program = c / "CORDVANE";
  BoardFacts facts;

  SettingsRecord settings;
  settings.TextFilesDir.Assign("C:\\PB\\TXT\\");
  settings.CordvaneDir.Assign("C:\\CORDVANE\\");
  settings.ProBoardDir.Assign("C:\\PB\\");
  Write(program / kSettingsName, EncodeSettings(settings));

  DriveTable table;
  for (int i = 1; i <= 26; ++i) table[i] = -1.0f;
  Write(program / kDriveTableName, FormatDriveTable(table));

  std::string discs;
  for (int k = 1; k <= kDiscs; ++k) {
    DiscRecord disc;
    disc.GroupNumber = static_cast<float>(k * 25);
    disc.OnlineName.Assign("Disc " + Number(k) + " shareware collection");
    disc.OfflineName.Assign("Disc " + Number(k) + " shareware collection (offline)");
    disc.DiscName.Assign("Shareware collection volume " + Number(k));
    disc.UniqueFile.Assign(layout == Layout::kBlank ? "" : UniqueFile(k));
    discs += EncodeDisc(disc);
  }
  Write(program / kCatalogueName, discs);

  std::string groups;
  for (int k = 1; k <= kGroups; ++k) {
    std::string name = "Group " + std::to_string(k);
    name.resize(80, ' ');
    groups += name;
    for (int b = 1; b <= 20; ++b) groups += static_cast<char>((k + b) & 0x7F);
  }
  Write(c / "PB" / kGroupFileName, groups);
  fs::create_directories(c / "PB" / "TXT");

  Write(program / "CORDVANE.ANS", MakeTemplate(template_size, true));
  Write(program / "CORDVANE.ASC", MakeTemplate(template_size, false));

  // Drive roots: C: is the board's own tree, the others folders beside it.
  const fs::path map = program / "dosdevices";
  fs::create_directories(map);
  fs::path roots[26];
  for (int i = 0; i < 26; ++i) {
    const char letter = static_cast<char>('a' + i);
    roots[i] = i == 2 ? c : base / "drives" / std::string(1, letter);
    fs::create_directories(roots[i]);
    fs::create_symlink(roots[i], map / (std::string(1, letter) + ":"));
    for (int e = 0; e < kOtherEntries; ++e) {
      std::string name = e % 3 == 0 ? "SETUP" + Number(e) : "FILE" + Number(e) + ".TXT";
      if (layout == Layout::kLower) name = "x" + name;  // lower-case boards have other names too
      if (e % 3 == 0) {
        fs::create_directories(roots[i] / name);
      } else {
        Write(roots[i] / name, "other file\r\n");
      }
    }
  }
  // Each drive holds one disc; probes of the catalogue's earlier entries miss.
  for (int i = 1; i <= 26; ++i) {
    const int k = layout == Layout::kHits ? 1 : DiscInDrive(i);
    Write(roots[i - 1] / HostUniqueFile(k, layout == Layout::kLower), "disc " + Number(k) + "\r\n");
    if (layout == Layout::kExact || layout == Layout::kLower) facts.probes += k;
    if (layout != Layout::kBlank) ++facts.found;
  }
  if (layout == Layout::kWide) {
    // D:'s probes miss in a folder of many names before they find their own.
    const fs::path folder = roots[3] / "DATA";
    char name[40];
    for (int n = 0; n < kWideNames; ++n) {
      if (n % 4 == 3) {
        std::snprintf(name, sizeof name, "a long file name %06d.text", n);
      } else {
        std::snprintf(name, sizeof name, "F%06d.DAT", n);
      }
      std::ofstream(folder / name);
    }
    facts.probes = 0;
    for (int i = 1; i <= 26; ++i) facts.probes += DiscInDrive(i);
  }
  if (layout == Layout::kHits) facts.probes = 26;
  if (layout == Layout::kBlank) facts.found = 0;
  return facts;
}

}  // namespace cord::bench
