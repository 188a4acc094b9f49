// SPDX-License-Identifier: MIT
// A board account racing a root run: a folder of the board swapped for a
// link to a root-owned folder outside the drives between any two calls of
// the run, and links, hard links and special files planted where the run
// reads and writes. Nothing outside may be created, replaced or left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/failure.h"
#include "kit/memory_fs.h"
#include "updater/board_fixture.h"
#include "updater/special_file_cases.h"

namespace cord::test {
namespace {

constexpr uid_t kAttacker = 1001;

// The first line of the updater's stop report for `failure`.
std::string StopReport(int failure) {
  return std::string("\n") + FailureMessage(failure) + " in line 0 of module CORDVANE";
}
constexpr const char* kOutside = "/outside";

// What a run trusts before it reads anything (the start directory and those
// above it, the drive map and its entries, the settings and drive table) made
// root's, as a root run wants them (dos/trust_anchor.h).
void GiveAnchorsToRoot(Board& board) {
  MemoryFs& fs = board.fs();
  const std::string start = board.c();
  fs.SetOwner("/", 0, 0);
  for (std::size_t slash = start.find('/', 1); slash != std::string::npos;
       slash = start.find('/', slash + 1)) {
    fs.SetOwner(start.substr(0, slash), 0, 0);
  }
  for (const char* name : {"dosdevices", "CORDVANE.CFG", "DRIVES.CFG"}) {
    if (board.Exists(name)) fs.SetOwner(board.c(name), 0, 0);
  }
  for (const std::string& entry : fs.List(board.c("dosdevices")))
    fs.SetOwner(board.c("dosdevices/" + entry), 0, 0);
}

// A board whose three outputs change, run by root, with C:\PB and its TXT
// folder owned by the board's account, and a root-owned folder outside
// holding a screen and a group file of its own.
void AttackedBoard(Board& board) {
  OutputsThatChange(board, 1);
  MemoryFs& fs = board.fs();
  fs.AddFile(std::string(kOutside) + "/CORDVANE.ANS", "root's ANSI screen");
  fs.AddFile(std::string(kOutside) + "/CORDVANE.ASC", "root's screen");
  fs.AddFile(std::string(kOutside) + "/FGROUPS.PB", "root's groups");
  fs.SetOwner(kOutside, 0, 0);
  for (const char* dir : {"PB", "PB/TXT"}) fs.SetOwner(board.c(dir), kAttacker, kAttacker);
  GiveAnchorsToRoot(board);
  fs.SetUser(0, 0);
}

// What lies outside, name by name with its bytes.
std::vector<std::string> Outside(MemoryFs& fs) {
  std::vector<std::string> seen;
  for (const std::string& name : fs.List(kOutside)) {
    seen.push_back(name + "=" + fs.Contents(std::string(kOutside) + "/" + name).value_or("?"));
  }
  return seen;
}

struct Swap {
  const char* folder;  // below C:, swapped for the attacker's link to outside
  bool unnamed_files;  // the host has O_TMPFILE
};

class SwapRaceTest : public ::testing::TestWithParam<Swap> {};

TEST_P(SwapRaceTest, NothingOutsideIsCreatedReplacedOrLeftAtAnyCall) {
  const Swap swap = GetParam();
  int calls = 0;
  std::vector<std::string> before;
  {
    Board clean(Board::Where::kMemory);
    AttackedBoard(clean);
    clean.fs().UnnamedFiles(swap.unnamed_files);
    before = Outside(clean.fs());
    const int from = clean.fs().AllCalls();
    EXPECT_EQ(clean.Run().output, "");
    calls = clean.fs().AllCalls() - from;
  }
  ASSERT_GT(calls, 20);
  for (int k = 1; k <= calls + 1; ++k) {
    Board board(Board::Where::kMemory);
    AttackedBoard(board);
    MemoryFs& fs = board.fs();
    fs.UnnamedFiles(swap.unnamed_files);
    const std::string folder = board.c(swap.folder);
    fs.AddLink(folder + ".swap", kOutside);
    fs.SetOwner(folder + ".swap", kAttacker, kAttacker);
    // renameat2(RENAME_EXCHANGE) of the folder and the link, just before call k.
    fs.BeforeCall(k, [&] { fs.Exchange(folder, folder + ".swap"); });
    board.Run();
    EXPECT_EQ(Outside(fs), before) << "swapped before call " << k << " of " << calls;
    EXPECT_EQ(fs.OpenFiles(), 0) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, SwapRaceTest,
                         ::testing::Values(Swap{"PB/TXT", true}, Swap{"PB/TXT", false},
                                           Swap{"PB", true}, Swap{"PB", false}),
                         [](const ::testing::TestParamInfo<Swap>& info) {
                           std::string name = info.param.folder;
                           for (char& c : name) c = c == '/' ? '_' : c;
                           return name + (info.param.unnamed_files ? "_Unnamed" : "_Named");
                         });

// The attacker, owning only C:\PB\TXT, links the screens to the board's own
// files inside the drives and to a file outside: a root run writes none of
// them and says which link it did not follow.
TEST(PlantedLinkTest, AnotherUsersLinksToTheBoardsFilesAreNotWrittenThrough) {
  struct Case {
    const char* screen;  // below C:\PB\TXT
    const char* target;  // the link's text
    const char* victim;  // host path below C: of what it leads to, or outside
  };
  const Case cases[] = {
      {"CORDVANE.ASC", "../../CV/DISCS.DAT", "CV/DISCS.DAT"},
      {"CORDVANE.ANS", "../../CV/CORDVANE.ANS", "CV/CORDVANE.ANS"},
      {"CORDVANE.ASC", "../../CORDVANE.CFG", "CORDVANE.CFG"},
      {"CORDVANE.ANS", "/outside/CORDVANE.ASC", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Board board(Board::Where::kMemory);
    AttackedBoard(board);
    MemoryFs& fs = board.fs();
    const std::string screen = board.c(std::string("PB/TXT/") + c.screen);
    board.Remove(std::string("PB/TXT/") + c.screen);
    fs.AddLink(screen, c.target);
    fs.SetOwner(screen, kAttacker, kAttacker);
    const std::string victim = *c.victim ? board.c(c.victim) : "/outside/CORDVANE.ASC";
    const std::string old = fs.Contents(victim).value();
    const ProcessResult result = board.Run();
    EXPECT_TRUE(result.output.starts_with(StopReport(kPathFileAccessError))) << result.output;
    EXPECT_NE(result.output.find("is a link to"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("in a folder uid 1001 may change"), std::string::npos)
        << result.output;
    EXPECT_EQ(fs.Contents(victim), old);
  }
}

// A hard link to a file outside, planted as a screen by the attacker: not
// written, in either way of putting a new screen in place.
TEST(PlantedLinkTest, AnotherUsersHardLinkIsNotWritten) {
  for (bool closed_folder : {false, true}) {
    SCOPED_TRACE(closed_folder ? "in place" : "replaced");
    Board board(Board::Where::kMemory);
    AttackedBoard(board);
    MemoryFs& fs = board.fs();
    board.Remove("PB/TXT/CORDVANE.ASC");
    fs.SetOwner("/outside/CORDVANE.ASC", kAttacker, kAttacker);
    fs.AddHardLink("/outside/CORDVANE.ASC", board.c("PB/TXT/CORDVANE.ASC"));
    if (closed_folder) fs.AddDirectory(board.c("PB/TXT"), 0555);
    const ProcessResult result = board.Run();
    EXPECT_TRUE(result.output.starts_with(StopReport(kPathFileAccessError))) << result.output;
    EXPECT_NE(result.output.find("hard links"), std::string::npos) << result.output;
    EXPECT_EQ(fs.Contents("/outside/CORDVANE.ASC"), "root's screen");
  }
}

// Root's own link given a second name in the attacker's folder (possible
// with fs.protected_hardlinks off): its text now reads from there, so it is
// not root's link to follow.
TEST(PlantedLinkTest, HardLinkToRootsSymbolicLinkIsNotFollowed) {
  Board board(Board::Where::kMemory);
  AttackedBoard(board);
  MemoryFs& fs = board.fs();
  fs.AddLink("/etc/cordvane-screen", "/outside/CORDVANE.ASC");
  fs.SetOwner("/etc/cordvane-screen", 0, 0);
  board.Remove("PB/TXT/CORDVANE.ASC");
  fs.AddHardLink("/etc/cordvane-screen", board.c("PB/TXT/CORDVANE.ASC"));
  const ProcessResult result = board.Run();
  EXPECT_TRUE(result.output.starts_with(StopReport(kPathFileAccessError))) << result.output;
  EXPECT_NE(result.output.find("names (hard links)"), std::string::npos) << result.output;
  EXPECT_EQ(fs.Contents("/outside/CORDVANE.ASC"), "root's screen");
}

// FIFOs, sockets and devices where the run wants a file, and links on a disc
// to a device: none is ever opened, and each reads as the run's rules say.
TEST(SpecialFileTest, NoneIsOpenedAndEachIsAbsentOrRefused) {
  for (mode_t type : {S_IFIFO, S_IFSOCK, S_IFCHR, S_IFBLK}) {
    for (const SpecialFileCase& c : kSpecialFileCases) {
      SCOPED_TRACE(std::string(c.where) + " of type " + std::to_string(type));
      Board board(Board::Where::kMemory);
      OutputsThatChange(board, 1);
      MemoryFs& fs = board.fs();
      if (board.Exists(c.where)) board.Remove(c.where);
      fs.AddSpecial(board.c(c.where), type);
      const ProcessResult result = board.Run();
      EXPECT_TRUE(result.output.starts_with(c.outcome)) << result.output;
      EXPECT_EQ(fs.SpecialOpens(), 0);
      EXPECT_EQ(fs.OpenFiles(), 0);
    }
  }
}

TEST(SpecialFileTest, RootsLinkOnADiscToADeviceIsNotFollowed) {
  Board board(Board::Where::kMemory);
  OutputsThatChange(board, 1);
  MemoryFs& fs = board.fs();
  GiveAnchorsToRoot(board);
  fs.SetUser(0, 0);
  fs.AddSpecial("/dev/watchdog", S_IFCHR, 0600);
  const std::string disc = board.MapDrive('D');
  board.tree().Remove(disc + "/GAMES.ID");
  fs.AddLink(disc + "/GAMES.ID", "/dev/watchdog");
  fs.SetOwner(disc + "/GAMES.ID", 0, 0);
  fs.AddSpecial(disc + "/NODE.ID", S_IFCHR);  // a device on the disc itself
  fs.AddLink(disc + "/TOOLS.ID", "NODE.ID");
  fs.SetOwner(disc + "/TOOLS.ID", 0, 0);
  EXPECT_EQ(board.Run().output, "");
  EXPECT_EQ(fs.SpecialOpens(), 0);
  EXPECT_NE(board.Read("PB/TXT/CORDVANE.ASC").find("Unrecognized CD!"), std::string::npos);
}

}  // namespace
}  // namespace cord::test
