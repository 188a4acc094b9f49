// SPDX-License-Identifier: MIT
// Both programs as real processes on a small tmpfs filled so that each of
// their writes in turn finds the disk full: the stop report names failure 61,
// the exit status is 0, and no file is left half written.
#include <gtest/gtest.h>

#include <set>

#include "fault_support.h"
#include "updater/board_fixture.h"

namespace cord::test {
namespace {

// Puts the files of a snapshot taken below `directory` back as they were.
void Restore(const std::string& directory, const std::map<std::string, std::string>& files) {
  for (const auto& [name, bytes] : files) WriteFile(directory + "/" + name, bytes);
}

TEST(DiskFullTest, UpdaterLeavesEveryFileAsItWasAtEachFailingWrite) {
  Board board;
  std::string reason;
  // The ProBoard directory, with the text-files directory in it, is the small disk.
  std::optional<Mount> disk = Mount::Tmpfs(board.c("PB"), "1m", &reason);
  if (!disk) GTEST_SKIP() << reason;
  // Screens of three and two blocks, a group file of two.
  OutputsThatChange(board, 1);
  const std::string pb = board.c("PB");
  const std::map<std::string, std::string> old_files = Snapshot(pb);

  // The new files, from a run with room to spare.
  ASSERT_EQ(board.Run().output, "");
  const std::map<std::string, std::string> new_files = Snapshot(pb);
  const std::size_t block = BlockSize(pb);
  std::size_t needed = 0;
  for (const char* name : {"FGROUPS.PB", "TXT/CORDVANE.ANS", "TXT/CORDVANE.ASC"}) {
    ASSERT_NE(new_files.at(name), old_files.at(name)) << name;
    needed += BlocksFor(new_files.at(name).size(), block);
  }

  // Every new file is written out beside its old one before any replaces it,
  // so each run with fewer free blocks than they take together fails.
  std::size_t failures = 0;
  for (std::size_t free = 0; free <= needed; ++free) {
    Restore(pb, old_files);
    FillLeaving(pb, free);
    ProcessResult result = board.Run();
    unlink((pb + "/filler").c_str());
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(HiddenFiles(pb).empty() && HiddenFiles(pb + "/TXT").empty()) << free;
    if (free < needed) {
      EXPECT_NE(result.output.find("\nDisk full in line 0 of module CORDVANE at address "),
                std::string::npos)
          << free << " free blocks: " << result.output;
      EXPECT_EQ(States(Snapshot(pb), old_files, new_files), AllOld(old_files))
          << free << " free blocks";
      ++failures;
    } else {
      EXPECT_EQ(result.output, "");
      EXPECT_EQ(States(Snapshot(pb), old_files, new_files), AllNew(new_files));
    }
  }
  Figure("disk full: updater runs stopped with 61, every file as it was",
         static_cast<long>(failures));
}

#ifdef CORDCFG_BIN
// The bytes of file `name` in a snapshot, nothing when it is not there.
std::optional<std::string> Entry(const std::map<std::string, std::string>& files,
                                 const std::string& name) {
  auto found = files.find(name);
  if (found == files.end()) return std::nullopt;
  return found->second;
}

// The keys of an editor session that changes all three files: the
// text-files directory, then group number 7 for the first slot, then quit
// (twice: C:\TXT does not exist, and the first Q only warns of it).
const char* const kChangeAll = "tc:\\txt\reg7\rrqq";

// The editor's files in the order it writes them.
const char* const kEditorFiles[] = {"CORDVANE.CFG", "DRIVES.CFG", "DISCS.DAT"};

TEST(DiskFullTest, EditorKeepsTheFileItCouldNotWriteAndEveryOneAfterIt) {
  if (!RunningAsRoot()) GTEST_SKIP() << "mounting a tmpfs needs root";
  struct Case {
    const char* name;
    std::map<std::string, std::string> before;  // files there before the start
    std::map<std::string, std::string> old;     // and as the start leaves them
  };
  const std::string catalogue = EncodeDisc(Board::Disc(3.0f, "on", "off", "DISC", "\\D.ID")) +
                                std::string(39 * kDiscRecordSize, '\0');
  const Case cases[] = {
      // The catalogue in the start directory (an empty program directory).
      {"saved before",
       {{"CORDVANE.CFG", std::string(240, ' ')}, {"DRIVES.CFG", "1\r\n"}, {"DISCS.DAT", catalogue}},
       {{"CORDVANE.CFG", std::string(240, ' ')},
        {"DRIVES.CFG", "1\r\n"},
        {"DISCS.DAT", catalogue}}},
      // The first start creates the settings and the catalogue empty.
      {"first start", {}, {{"CORDVANE.CFG", ""}, {"DISCS.DAT", ""}}},
  };
  std::set<std::string> failed_files;
  long failures = 0;
  for (const Case& c : cases) {
    // The new files, from a session on an ordinary disk.
    ScratchDir reference;
    Restore(reference.path(), c.before);
    ASSERT_EQ(RunProgram(CORDCFG_BIN, reference.path(), kChangeAll).exit_status, 0);
    const std::map<std::string, std::string> new_files = Snapshot(reference.path());
    for (const char* name : kEditorFiles)
      ASSERT_NE(Entry(c.old, name), Entry(new_files, name)) << name;

    ScratchDir dir;
    const std::string start = dir / "board";
    std::string reason;
    std::optional<Mount> disk = Mount::Tmpfs(start, "256k", &reason);
    if (!disk) GTEST_SKIP() << reason;
    for (std::size_t free = 0;; ++free) {
      ASSERT_LT(free, 16u) << c.name << ": the session never succeeded";
      for (const char* name : kEditorFiles) unlink((start + "/" + name).c_str());
      Restore(start, c.before);
      FillLeaving(start, free);
      ProcessResult result = RunProgram(CORDCFG_BIN, start, kChangeAll);
      unlink((start + "/filler").c_str());
      EXPECT_EQ(result.exit_status, 0);
      EXPECT_TRUE(HiddenFiles(start).empty());
      const std::map<std::string, std::string> files = Snapshot(start);
      if (result.output.find("\nDisk full in line 0 of module CORDCFG  at address ") ==
          std::string::npos) {
        EXPECT_EQ(States(files, c.old, new_files), AllNew(new_files))
            << c.name << ", " << free << " free blocks: " << result.output;
        break;
      }
      // Written in order: the files before the one that failed are new, it and
      // the ones after it keep what they held.
      std::size_t first_old = 0;
      while (first_old < 3 &&
             Entry(files, kEditorFiles[first_old]) == Entry(new_files, kEditorFiles[first_old])) {
        ++first_old;
      }
      ASSERT_LT(first_old, 3u) << c.name << ", " << free << " free blocks";
      for (std::size_t i = first_old; i < 3; ++i) {
        EXPECT_EQ(Entry(files, kEditorFiles[i]), Entry(c.old, kEditorFiles[i]))
            << c.name << ": " << kEditorFiles[i];
      }
      failed_files.insert(kEditorFiles[first_old]);
      ++failures;
    }
  }
  EXPECT_EQ(failed_files, (std::set<std::string>{"CORDVANE.CFG", "DRIVES.CFG", "DISCS.DAT"}));
  Figure("disk full: editor sessions stopped with 61, no file half written", failures);
}
#endif  // CORDCFG_BIN

}  // namespace
}  // namespace cord::test
