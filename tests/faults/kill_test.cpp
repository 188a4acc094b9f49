// The updater as a real process killed with SIGKILL at random moments of a
// run over large templates and a large group file: afterwards each of the
// group file and the two screens holds exactly its old or exactly its new
// bytes, and the next run succeeds. CORD_KILL_RUNS sets the number of kills.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "fault_support.h"
#include "updater/board_fixture.h"

namespace cord::test {
namespace {

// A template of about `bytes` bytes with the fields of C and D spread over it.
std::string LargeTemplate(std::size_t bytes, const std::string& colour) {
  std::string line = colour + std::string(70, '=') + "\r\n";
  std::string text;
  while (text.size() < bytes / 2) text += line;
  text += "C: " + Placeholder('C', 30) + "\r\n";
  while (text.size() < bytes) text += line;
  return text + "D: " + Placeholder('D', 30) + "\r\n" + line;
}

// Starts `binary` in `directory` with no input and its output thrown away.
pid_t Start(const std::string& binary, const std::string& directory) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    if (null < 0 || chdir(directory.c_str()) != 0) _exit(127);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Removes the new files a killed run left in `directory`; returns how many.
long RemoveLeftovers(const std::string& directory) {
  std::vector<std::string> hidden = HiddenFiles(directory);
  for (const std::string& name : hidden) unlink((directory + "/" + name).c_str());
  return static_cast<long>(hidden.size());
}

TEST(KillTest, EveryFileIsOldOrNewWheneverTheUpdaterIsKilled) {
  Board board;
  board.StandardSettings();
  board.Drives("CD");
  std::vector<DiscRecord> discs;
  for (int k = 1; k <= 40; ++k) {
    discs.push_back(Board::Disc(static_cast<float>(k * 200), "Disc " + std::to_string(k) + " (online)",
                                "Disc " + std::to_string(k) + " (offline)", "DISC " + std::to_string(k),
                                "\\DISC" + std::to_string(k) + ".ID"));
  }
  board.Catalogue(discs);
  board.GroupFile(Board::Groups(10000));
  board.Templates(LargeTemplate(1 << 20, "\x1b[1;34m"), LargeTemplate(1 << 20, ""));
  WriteFile(board.c("DISC7.ID"), "");
  WriteFile(board.MapDrive('D') + "/DISC30.ID", "");
  WriteFile(board.c("PB/TXT/CORDVANE.ANS"), "old ansi");
  WriteFile(board.c("PB/TXT/CORDVANE.ASC"), "old ascii");
  const std::string pb = board.c("PB");
  const std::map<std::string, std::string> old_files = Snapshot(pb);

  // One whole run gives the new files and the span to kill in.
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(board.Run().output, "");
  auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  const std::map<std::string, std::string> new_files = Snapshot(pb);
  for (const auto& [name, bytes] : new_files) ASSERT_NE(bytes, old_files.at(name)) << name;

  const long runs = EnvCount("CORD_KILL_RUNS", 30);
  std::mt19937 random(6);
  std::uniform_int_distribution<long> delay(0, span.count());
  long killed = 0, finished = 0, partly_new = 0, leftovers = 0;
  for (long run = 0; run < runs; ++run) {
    // Each run starts from the old files.
    for (const auto& [name, bytes] : old_files) WriteFile(pb + "/" + name, bytes);
    pid_t pid = Start(CORDVANE_BIN, board.c());
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
      ++killed;
    } else {
      ++finished;
    }

    const std::string states = States(Snapshot(pb), old_files, new_files);
    for (const auto& [name, bytes] : old_files) {
      bool whole = states.find(name + ": old\n") != std::string::npos ||
                   states.find(name + ": new\n") != std::string::npos;
      EXPECT_TRUE(whole) << "run " << run << ":\n" << states;
    }
    if (states.find(": new\n") != std::string::npos && states.find(": old\n") != std::string::npos) ++partly_new;
    leftovers += RemoveLeftovers(pb) + RemoveLeftovers(pb + "/TXT");

    // The next run succeeds and makes every file new.
    ProcessResult next = board.Run();
    EXPECT_EQ(next.output, "") << "run " << run;
    EXPECT_EQ(States(Snapshot(pb), old_files, new_files), AllNew(new_files)) << "run " << run;
    if (::testing::Test::HasFailure()) break;
  }
  Figure("killed: updater runs killed at random moments, every file whole", killed);
  Figure("killed: runs that finished before the kill", finished);
  Figure("killed: runs stopped between replacing one file and the next", partly_new);
  Figure("killed: new files left behind by a killed run", leftovers);
}

}  // namespace
}  // namespace cord::test
