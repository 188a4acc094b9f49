// SPDX-License-Identifier: MIT
// The presence probe's cost by the size of the folder it asks: a catalogue's
// 40 unique files (39 missing, one there) probed in a folder of 40, 400 and
// 4000 entries (one in four a long name DOS shows by an alias), with the
// folder's listing kept as within a run; the first probes, which list the
// folder, are left out. Prints one line per size:
//   entries NANOSECONDS-PER-PROBE
// the median of several rounds, for bench/run-board.sh to set beside its budget.
//
//   cord_probe_scale
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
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

constexpr int kRounds = 9;
constexpr int kProbesPerRound = 200000;

// A drive D: whose \DATA folder holds `entries` names and disc 40's file,
// with a prober whose listings are kept between probes as within a run.
class ScaleDrive {
 public:
  explicit ScaleDrive(int entries) {
    const std::string folder = dir_.path() + "/d/DATA";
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
    WriteFile(dir_.path() + "/dosdevices/.keep", "");
    if (symlink((dir_.path() + "/d").c_str(), (dir_.path() + "/dosdevices/d:").c_str()) != 0)
      return;
    std::string error;
    drives_ = DosDrives::Open(RealFs(), dir_.path(), &error);
    if (drives_) prober_.emplace(*drives_, console_, UpdaterRules());
    for (int k = 1; k <= 40; ++k) {
      char name[40];
      std::snprintf(name, sizeof name, "D:\\DATA\\DISC%02d.ID", k);
      names_.push_back(name);
    }
  }
  bool ready() const { return prober_.has_value(); }

  // Nanoseconds per probe over one round of the catalogue's names; -1 when a
  // probe answered wrong (only DISC40.ID is there).
  double Round() {
    int found = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kProbesPerRound; ++i) found += prober_->FileExists(names_[i % 40]) ? 1 : 0;
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    return found == kProbesPerRound / 40 ? took.count() / kProbesPerRound : -1;
  }

 private:
  ScratchDir dir_{ScratchDir::Place::kMemory};
  std::optional<DosDrives> drives_;
  Console console_;
  std::optional<Prober> prober_;
  std::vector<std::string> names_;
};

}  // namespace
}  // namespace cord::bench

int main() {
  constexpr int kSizes[] = {40, 400, 4000};
  std::vector<std::unique_ptr<cord::bench::ScaleDrive>> drives;
  for (int entries : kSizes) {
    drives.push_back(std::make_unique<cord::bench::ScaleDrive>(entries));
    if (!drives.back()->ready() || drives.back()->Round() < 0) {
      std::fprintf(stderr, "cord_probe_scale: the drive of %d entries could not be probed\n",
                   entries);
      return 1;
    }
  }
  // The sizes in turn within each round, so that the machine's load falls
  // on all of them alike; the median of the rounds.
  std::vector<std::vector<double>> rounds(drives.size());
  for (int round = 0; round < cord::bench::kRounds; ++round) {
    for (std::size_t d = 0; d < drives.size(); ++d) rounds[d].push_back(drives[d]->Round());
  }
  for (std::size_t d = 0; d < drives.size(); ++d) {
    std::sort(rounds[d].begin(), rounds[d].end());
    std::printf("%d %.1f\n", kSizes[d], rounds[d][rounds[d].size() / 2]);
  }
  return 0;
}
