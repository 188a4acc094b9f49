// SPDX-License-Identifier: MIT
// The presence probe's cost by the size of the folder it asks: a catalogue's
// 40 unique files (39 missing, one there) probed in a folder of 40, 400 and
// 4000 entries (one in four a long name DOS shows by an alias), with the
// folder's listing kept as within a run. Prints one line per size:
//   entries NANOSECONDS-PER-PROBE
// the median of several rounds, for bench/run-board.sh to set beside its budget.
//
//   cord_probe_scale
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/console.h"
#include "bench_board.h"
#include "dos/dos_drives.h"
#include "platform/posix_fs.h"
#include "records/probe.h"

namespace cord::bench {
namespace {

constexpr int kRounds = 7;
constexpr int kProbesPerRound = 200000;

// Nanoseconds per probe in a folder of `entries`, the median of the rounds.
double PerProbe(int entries) {
  ScratchDir dir{ScratchDir::Place::kMemory};
  const std::string folder = dir.path() + "/d/DATA";
  for (int e = 0; e < entries; ++e) {
    char name[40];
    if (e % 4 == 3) {
      std::snprintf(name, sizeof name, "a long file name %05d.text", e);
    } else {
      std::snprintf(name, sizeof name, "FILE%04d.TXT", e);
    }
    WriteFile(folder + "/" + name, "");
  }
  WriteFile(folder + "/DISC40.ID", "");
  WriteFile(dir.path() + "/dosdevices/.keep", "");
  if (symlink((dir.path() + "/d").c_str(), (dir.path() + "/dosdevices/d:").c_str()) != 0) return -1;
  std::string error;
  std::optional<DosDrives> drives = DosDrives::Open(RealFs(), dir.path(), &error);
  if (!drives) return -1;
  Console console;
  Prober prober(*drives, console, UpdaterRules());
  std::vector<std::string> names;
  for (int k = 1; k <= 40; ++k) {
    char name[40];
    std::snprintf(name, sizeof name, "D:\\DATA\\DISC%02d.ID", k);
    names.push_back(name);
  }
  // The first probes list the folder; the rounds then take what a run's
  // later probes take.
  for (const std::string& name : names) prober.FileExists(name);
  std::vector<double> rounds;
  int found = 0;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kProbesPerRound; ++i) found += prober.FileExists(names[i % 40]) ? 1 : 0;
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    rounds.push_back(took.count() / kProbesPerRound);
  }
  if (found != kRounds * kProbesPerRound / 40) return -1;  // only DISC40.ID is there
  std::sort(rounds.begin(), rounds.end());
  return rounds[rounds.size() / 2];
}

}  // namespace
}  // namespace cord::bench

int main() {
  for (int entries : {40, 400, 4000}) {
    const double ns = cord::bench::PerProbe(entries);
    if (ns < 0) {
      std::fprintf(stderr, "cord_probe_scale: the drive of %d entries could not be probed\n",
                   entries);
      return 1;
    }
    std::printf("%d %.1f\n", entries, ns);
  }
  return 0;
}
