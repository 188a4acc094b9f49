// SPDX-License-Identifier: MIT
// A small board for running the updater: drive C: is the board's "c" folder
// (the start directory), other drives are folders mapped through dosdevices.
// On disk the real program runs as a process; in memory it runs in this
// process over a MemoryFs.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/board_files.h"
#include "kit/file_tree.h"
#include "kit/memory_fs.h"
#include "kit/process.h"
#include "kit/scratch_dir.h"
#include "records/catalogue.h"

namespace cord::test {

class Board {
 public:
  // Where the board's files are.
  enum class Where { kDisk, kMemory };

  explicit Board(Where where = Where::kDisk);
  ~Board();

  Where where() const { return where_; }

  // Host path of a name below drive C:'s root (on disk a real path).
  std::string c(const std::string& relative = "") const { return base_ + "/c/" + relative; }
  // Host root of another drive than C:, mapped as `letter`: in dosdevices.
  std::string MapDrive(char letter);

  void Settings(const std::string& text_dir, const std::string& cv_dir, const std::string& pb_dir);
  // The usual layout: C:\PB\TXT\, C:\CV\, C:\PB\.
  void StandardSettings() { Settings("C:\\PB\\TXT\\", "C:\\CV\\", "C:\\PB\\"); }
  // The drive table with `letters` (upper case) enabled.
  void Drives(const std::string& letters);
  static DiscRecord Disc(float group, const std::string& online, const std::string& offline,
                         const std::string& name, const std::string& unique) {
    return test::Disc(group, online, offline, name, unique);
  }
  // Writes the catalogue with `discs` first and fresh slots up to `slots`.
  void Catalogue(const std::vector<DiscRecord>& discs, std::size_t slots = 40);
  // n group records, as GroupRecords makes them.
  static std::string Groups(int n) { return GroupRecords(n); }
  void GroupFile(const std::string& bytes) { Write("PB/FGROUPS.PB", bytes); }
  // Both templates, and the empty text-files directory.
  void Templates(const std::string& ansi, const std::string& ascii);

  // Files below C:, named relative to its root.
  void Write(const std::string& relative, const std::string& bytes) {
    tree_->Write(c(relative), bytes);
  }
  std::string Read(const std::string& relative) const { return tree_->Read(c(relative)); }
  bool Exists(const std::string& relative) const { return tree_->Exists(c(relative)); }
  std::vector<std::string> List(const std::string& relative = "") const {
    return tree_->List(c(relative));
  }
  void Remove(const std::string& relative) { tree_->Remove(c(relative)); }
  // A symbolic link below C: with the link text `target`.
  void Link(const std::string& relative, const std::string& target) {
    tree_->Link(c(relative), target);
  }
  // The whole tree, for what lies outside C: (other drives' roots).
  FileTree& tree() { return *tree_; }

  // One run of the updater in the start directory. Its exit status and what
  // it printed (in memory: the characters and line ends the console wrote).
  ProcessResult Run();

  // The board's MemoryFs (a memory board only), to count or fail its calls.
  MemoryFs& fs();

 private:
  Where where_;
  std::optional<ScratchDir> dir_;  // on disk
  std::unique_ptr<MemoryFs> fs_;   // in memory
  std::unique_ptr<FileTree> tree_;
  std::string base_;  // host path holding "c" and the other drives' roots
};

// A board whose three outputs all change when it is updated: two screens of
// about 10 and 5 KB times `scale` (with C:'s and D:'s fields), a group file of
// 60 records; C: holds the disc of the second catalogue entry, D: the first's.
void OutputsThatChange(Board& board, std::size_t scale);

}  // namespace cord::test
