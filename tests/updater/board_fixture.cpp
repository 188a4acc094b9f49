// SPDX-License-Identifier: MIT
#include "updater/board_fixture.h"

#include <stdexcept>

#include "base/console.h"
#include "kit/memory_tree.h"
#include "kit/recording_view.h"
#include "updater/updater_main.h"

namespace cord::test {

Board::Board(Where where) : where_(where) {
  if (where == Where::kDisk) {
    // The scratch directory must exist before base_ is taken from it, and c() below depends on
    // base_.
    dir_.emplace();
    base_ = dir_->path();
    tree_ = std::make_unique<DiskTree>();
  } else {
    fs_ = std::make_unique<MemoryFs>();
    base_ = "/board";
    tree_ = std::make_unique<MemoryTree>(*fs_);
  }
  // MapDrive puts its links in this directory.
  tree_->MakeDirectory(c("dosdevices"));
}

Board::~Board() = default;

std::string Board::MapDrive(char letter) {
  if (letter == 'C' || letter == 'c')
    throw std::invalid_argument("drive C: is the board's own tree");
  const std::string root = base_ + "/drive_" + letter;
  tree_->MakeDirectory(root);
  // The link name is in lower case while the folder keeps the letter as given: 'D' | 0x20 is 'd',
  // so dosdevices/d: leads to drive_D.
  tree_->Link(c(std::string("dosdevices/") + static_cast<char>(letter | 0x20) + ":"), root);
  return root;
}

void Board::Settings(const std::string& text_dir, const std::string& cv_dir,
                     const std::string& pb_dir) {
  Write("CORDVANE.CFG", SettingsBytes(text_dir, cv_dir, pb_dir));
}

void Board::Drives(const std::string& letters) { Write("DRIVES.CFG", DriveTableBytes(letters)); }

void Board::Catalogue(const std::vector<DiscRecord>& discs, std::size_t slots) {
  Write("CV/DISCS.DAT", CatalogueBytes(discs, slots));
}

void Board::Templates(const std::string& ansi, const std::string& ascii) {
  Write("CV/CORDVANE.ANS", ansi);
  Write("CV/CORDVANE.ASC", ascii);
  tree_->MakeDirectory(c("PB/TXT"));
}

ProcessResult Board::Run() {
  if (where_ == Where::kDisk) return RunProgram(CORDVANE_BIN, c());
  // Stands in for the start directory that RunProgram gives the real process. In this branch
  // `errors` stays empty.
  fs_->SetCurrentDirectory(base_ + "/c");
  Console console;
  RecordingView view;
  console.SetView(&view);
  ProcessResult result;
  result.exit_status = RunUpdater(*fs_, console, nullptr);
  result.output = view.text;
  return result;
}

MemoryFs& Board::fs() {
  // fs_ is set for memory boards alone.
  if (!fs_) throw std::logic_error("a board on disk has no MemoryFs");
  return *fs_;
}

namespace {

// Printable coloured lines of about `bytes` bytes, different for each `seed`.
std::string Lines(std::size_t bytes, char seed) {
  // A line has 7 bytes of colour code, 60 letters and 2 of line end, 69 in all. Whole lines are
  // added until the size is reached, so 4000 bytes give 58 lines, or 4002 bytes.
  std::string text;
  for (int row = 0; text.size() < bytes; ++row) {
    text += "\x1b[1;3" + std::to_string(row % 8) + "m" +
            std::string(60, static_cast<char>('A' + (seed + row) % 26)) + "\r\n";
  }
  return text;
}

}  // namespace

void OutputsThatChange(Board& board, std::size_t scale) {
  board.StandardSettings();
  board.Drives("CD");
  board.Catalogue({Board::Disc(2.0f, "Games (online)", "Games (offline)", "GAMES", "\\GAMES.ID"),
                   Board::Disc(5.0f, "Tools (online)", "Tools (offline)", "TOOLS", "\\TOOLS.ID")});
  board.GroupFile(Board::Groups(60));
  // The ANSI blocks add up to 4000 + 4000 + 2000 bytes times `scale`, the ASCII one to 5000.
  // Different seeds shift the starting letter, so the blocks differ from one another.
  board.Templates(Lines(4000 * scale, 0) + "C: " + Placeholder('C', 20) + "\r\n" +
                      Lines(4000 * scale, 1) + "D: " + Placeholder('D', 20) + "\r\n" +
                      Lines(2000 * scale, 2),
                  "C: " + Placeholder('C', 20) + "\r\n" + Lines(5000 * scale, 3) +
                      "D: " + Placeholder('D', 20) + "\r\n");
  board.Write("TOOLS.ID", "");
  // MapDrive makes the drive and returns its root in one step. The file lies outside C:, so it
  // goes through tree() instead of Write().
  board.tree().Write(board.MapDrive('D') + "/GAMES.ID", "");
  // Old contents unlike the new screens make both files count as changed. Templates() has already
  // made their directory.
  board.Write("PB/TXT/CORDVANE.ANS", "old ansi");
  board.Write("PB/TXT/CORDVANE.ASC", "old ascii");
}

}  // namespace cord::test
