// A small board on disk for running the real updater: drive C: is the
// scratch directory's "c" folder (the start directory), other drives are
// folders mapped through dosdevices.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "records/catalogue.h"
#include "records/drive_table.h"
#include "records/settings.h"
#include <gtest/gtest.h>

#include "test_support.h"

namespace cord::test {

class Board {
 public:
  Board() { WriteFile(c("dosdevices/.keep"), ""); }

  // Host path of a name below drive C:'s root.
  std::string c(const std::string& relative = "") const { return dir_ / ("c/" + relative); }
  // Host root of another drive than C:, mapped as `letter`: in dosdevices.
  std::string MapDrive(char letter) {
    EXPECT_NE(letter, 'C') << "drive C: is the board's own tree";
    std::string root = dir_ / (std::string("drive_") + letter);
    WriteFile(root + "/.keep", "");
    unlink((root + "/.keep").c_str());
    std::string link = c(std::string("dosdevices/") + static_cast<char>(letter | 0x20) + ":");
    unlink(link.c_str());
    if (symlink(root.c_str(), link.c_str()) != 0) ADD_FAILURE() << "symlink " << link;
    return root;
  }

  void Settings(const std::string& text_dir, const std::string& cv_dir, const std::string& pb_dir) {
    SettingsRecord record;
    record.TextFilesDir.Assign(text_dir);
    record.CordvaneDir.Assign(cv_dir);
    record.ProBoardDir.Assign(pb_dir);
    WriteFile(c("CORDVANE.CFG"), EncodeSettings(record));
  }
  // The usual layout: C:\PB\TXT\, C:\CV\, C:\PB\.
  void StandardSettings() { Settings("C:\\PB\\TXT\\", "C:\\CV\\", "C:\\PB\\"); }

  void Drives(const std::string& letters) {
    DriveTable table;
    for (char letter : letters) table[letter - 'A' + 1] = -1.0f;
    WriteFile(c("DRIVES.CFG"), FormatDriveTable(table));
  }

  static DiscRecord Disc(float group, const std::string& online, const std::string& offline,
                         const std::string& name, const std::string& unique) {
    DiscRecord record;
    record.GroupNumber = group;
    record.OnlineName.Assign(online);
    record.OfflineName.Assign(offline);
    record.DiscName.Assign(name);
    record.UniqueFile.Assign(unique);
    return record;
  }
  // Writes the catalogue with `discs` first and fresh slots up to `slots`.
  void Catalogue(const std::vector<DiscRecord>& discs, std::size_t slots = 40) {
    std::string bytes;
    for (const DiscRecord& disc : discs) bytes += EncodeDisc(disc);
    while (bytes.size() < slots * kDiscRecordSize) bytes += std::string(kDiscRecordSize, '\0');
    WriteFile(c("CV/DISCS.DAT"), bytes);
  }

  // n group records: name "Group k" padded, ProBoard data bytes k+1 .. k+20.
  static std::string Groups(int n) {
    std::string bytes;
    for (int k = 1; k <= n; ++k) {
      std::string name = "Group " + std::to_string(k);
      name.resize(80, ' ');
      bytes += name;
      for (int b = 1; b <= 20; ++b) bytes += static_cast<char>(k + b);
    }
    return bytes;
  }
  void GroupFile(const std::string& bytes) { WriteFile(c("PB/FGROUPS.PB"), bytes); }

  // A template placeholder for `letter` whose field is `width` wide.
  static std::string Placeholder(char letter, int width) {
    return "\x01" + std::string(1, letter) + std::string(static_cast<std::size_t>(width - 2), '.') + "\x02";
  }

  void Templates(const std::string& ansi, const std::string& ascii) {
    WriteFile(c("CV/CORDVANE.ANS"), ansi);
    WriteFile(c("CV/CORDVANE.ASC"), ascii);
    mkdir(c("PB/TXT").c_str(), 0755);
  }

  ProcessResult Run() const { return RunProgram(CORDVANE_BIN, c()); }

  std::string Read(const std::string& relative) const { return ReadFile(c(relative)); }

 private:
  ScratchDir dir_;
};

}  // namespace cord::test
