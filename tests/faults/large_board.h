// SPDX-License-Identifier: MIT
// A large board for the tests that stop the updater at random moments (kills,
// termination signals): 1 MB templates, a 1 MB group file, a full catalogue,
// and the loop that starts a run, signals it after a random delay within one
// run's length, and looks at what it left.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "fault_support.h"
#include "updater/board_fixture.h"

namespace cord::test {

// A template of about `bytes` bytes with the fields of C and D spread over it.
inline std::string LargeTemplate(std::size_t bytes, const std::string& colour) {
  std::string line = colour + std::string(70, '=') + "\r\n";
  std::string text;
  while (text.size() < bytes / 2) text += line;
  text += "C: " + Placeholder('C', 30) + "\r\n";
  while (text.size() < bytes) text += line;
  return text + "D: " + Placeholder('D', 30) + "\r\n" + line;
}

// Sets up the large board with old screens in C:\PB\TXT.
inline void LargeBoard(Board& board) {
  board.StandardSettings();
  board.Drives("CD");
  std::vector<DiscRecord> discs;
  for (int k = 1; k <= 40; ++k) {
    discs.push_back(Board::Disc(static_cast<float>(k * 200),
                                "Disc " + std::to_string(k) + " (online)",
                                "Disc " + std::to_string(k) + " (offline)",
                                "DISC " + std::to_string(k), "\\DISC" + std::to_string(k) + ".ID"));
  }
  board.Catalogue(discs);
  board.GroupFile(Board::Groups(10000));
  board.Templates(LargeTemplate(1 << 20, "\x1b[1;34m"), LargeTemplate(1 << 20, ""));
  WriteFile(board.c("DISC7.ID"), "");
  WriteFile(board.MapDrive('D') + "/DISC30.ID", "");
  WriteFile(board.c("PB/TXT/CORDVANE.ANS"), "old ansi");
  WriteFile(board.c("PB/TXT/CORDVANE.ASC"), "old ascii");
}

// The hidden names in the two directories the updater writes: new files a
// run left behind.
inline std::vector<std::string> Leftovers(const Board& board) {
  std::vector<std::string> names;
  for (const char* directory : {"PB", "PB/TXT"}) {
    for (const std::string& name : HiddenFiles(board.c(directory)))
      names.push_back(std::string(directory) + "/" + name);
  }
  return names;
}

// Waits until process `pid` catches `signal` (its handler is installed), or
// has ended; false when it never did within a few seconds.
inline bool WaitUntilCaught(pid_t pid, int signal) {
  const uint64_t bit = uint64_t{1} << (signal - 1);
  for (int i = 0; i < 100000; ++i) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    bool zombie = false;
    while (std::getline(status, line)) {
      if (line.rfind("State:", 0) == 0 && line.find('Z') != std::string::npos) zombie = true;
      if (line.rfind("SigCgt:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) & bit) != 0)
        return true;
    }
    if (zombie || !status.eof()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
  return false;
}

// What one signalled run left.
struct SignalledRun {
  long run = 0;
  int status = 0;      // its wait status
  std::string states;  // each file of C:\PB old or new (States)
  std::vector<std::string> leftovers;
  // Every leftover ".NAME.cordvane-XXXXXXXX" holds exactly the new bytes of NAME: it
  // was being committed.
  bool leftovers_whole = true;
};

// Runs the updater `runs` times on the large `board`, each from the old
// files, sending `signal` after a random delay within one run's length (for a
// signal the program catches, counted from when it catches it: before, the
// program has not begun); `check` looks at each. Then the next whole run must
// make every file new and, with `next_run_removes`, leave no leftover of its
// own accord (otherwise the leftovers are removed before it). Stops at the
// first failure.
inline void SignalRandomly(Board& board, int signal, const Launch& launch, long runs, unsigned seed,
                           bool next_run_removes,
                           const std::function<void(const SignalledRun&)>& check) {
  const std::string pb = board.c("PB");
  const std::map<std::string, std::string> old_files = Snapshot(pb);
  // One whole run gives the new files and the span to signal in.
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(RunAs(CORDVANE_BIN, board.c(), launch).output, "");
  auto span = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  const std::map<std::string, std::string> new_files = Snapshot(pb);
  for (const auto& [name, bytes] : new_files) {
    ASSERT_NE(ShortDiff(bytes, old_files.at(name)), "") << name << " is the same after a whole run";
  }

  std::mt19937 random(seed);
  std::uniform_int_distribution<long> delay(0, span.count());
  for (long run = 0; run < runs; ++run) {
    for (const auto& [name, bytes] : old_files) WriteFile(pb + "/" + name, bytes);
    pid_t pid = Start(CORDVANE_BIN, board.c(), launch);
    ASSERT_GT(pid, 0);
    if (signal != SIGKILL) {
      ASSERT_TRUE(WaitUntilCaught(pid, signal)) << "run " << run;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    kill(pid, signal);
    SignalledRun result;
    result.run = run;
    result.status = Wait(pid);
    result.states = States(Snapshot(pb), old_files, new_files);
    result.leftovers = Leftovers(board);
    for (const std::string& name : result.leftovers) {
      // "PB/TXT/.CORDVANE.ANS.cordvane-a1B2c3d4" holds the new bytes of "TXT/CORDVANE.ANS".
      std::size_t slash = name.rfind('/');
      std::size_t tag = name.rfind(".cordvane-");
      std::string file = name.substr(3, slash - 2) +
                         name.substr(slash + 2, tag == std::string::npos ? 0 : tag - slash - 2);
      auto it = new_files.find(file);
      if (it == new_files.end() || ReadFile(board.c(name)) != it->second)
        result.leftovers_whole = false;
    }
    check(result);
    if (!next_run_removes) {
      for (const std::string& name : result.leftovers) unlink(board.c(name).c_str());
    }

    ProcessResult next = RunAs(CORDVANE_BIN, board.c(), launch);
    EXPECT_EQ(next.output, "") << "run " << run;
    EXPECT_EQ(States(Snapshot(pb), old_files, new_files), AllNew(new_files)) << "run " << run;
    EXPECT_EQ(Leftovers(board), std::vector<std::string>{}) << "after run " << run;
    if (::testing::Test::HasFailure()) return;
  }
}

// True when each of the group file and the two screens in `states` is
// exactly its old or exactly its new file.
inline bool EveryOutputWhole(const std::string& states) {
  for (const char* name : {"FGROUPS.PB", "TXT/CORDVANE.ANS", "TXT/CORDVANE.ASC"}) {
    if (states.find(std::string(name) + ": old\n") == std::string::npos &&
        states.find(std::string(name) + ": new\n") == std::string::npos) {
      return false;
    }
  }
  return true;
}

// True when every file of `states` is old, or every one is new.
inline bool AllOldOrAllNew(const std::string& states) {
  return states.find(": new\n") == std::string::npos || states.find(": old\n") == std::string::npos;
}

}  // namespace cord::test
