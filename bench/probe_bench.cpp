// SPDX-License-Identifier: MIT
// Cost of the presence probe: an existing and a missing file, spelled as on
// the host and in a case that needs the case-insensitive lookup. Listings
// are kept between calls as within one run, so a missing name costs no system
// call; each probe's heap allocations are counted, and one system call is
// timed beside them for scale.
#include <benchmark/benchmark.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>

#include "base/console.h"
#include "base/failure.h"
#include "bench_board.h"
#include "dos/dos_drives.h"
#include "dos/probed_file.h"
#include "platform/posix_fs.h"
#include "records/probe.h"

// Every heap allocation of the benchmark program, counted.
namespace {
std::atomic<long> allocations{0};
}  // namespace

// The replacements pair malloc with free, which the compiler cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace cord::bench {
namespace {

// The names probed on drive D:, by benchmark argument.
constexpr const char* kNames[] = {
    "D:\\GAMES\\SETUP.EXE",    // exists, spelled exactly
    "D:\\GAMES\\MISSING.EXE",  // missing, in a directory spelled exactly
    "D:\\TOOLS\\UNZIP.EXE",    // exists as tools/unzip.exe
    "D:\\TOOLS\\MISSING.EXE",  // missing, in a directory found by its case
};
constexpr const char* kLabels[] = {"exists exact", "missing exact", "exists other case",
                                   "missing other case"};

// A drive D: with a few dozen entries in its root and in each folder.
struct ProbeDrive {
  ScratchDir dir{ScratchDir::Place::kMemory};
  std::optional<DosDrives> drives;

  ProbeDrive() {
    const std::string d = dir.path() + "/d";
    WriteFile(d + "/GAMES/SETUP.EXE", "x");
    WriteFile(d + "/tools/unzip.exe", "x");
    for (int i = 0; i < 30; ++i) {
      WriteFile(d + "/FILE" + std::to_string(i) + ".TXT", "x");
      WriteFile(d + "/GAMES/GAME" + std::to_string(i) + ".EXE", "x");
      WriteFile(d + "/tools/tool" + std::to_string(i) + ".exe", "x");
    }
    WriteFile(dir.path() + "/dosdevices/.keep", "");
    if (symlink(d.c_str(), (dir.path() + "/dosdevices/d:").c_str()) != 0) return;
    std::string error;
    drives = DosDrives::Open(RealFs(), dir.path(), &error);
  }
};

void BM_Prober(benchmark::State& state) {
  ProbeDrive drive;
  if (!drive.drives) {
    state.SkipWithError("no drive map");
    return;
  }
  Console console;
  Prober prober(*drive.drives, console, UpdaterRules());
  const std::string name = kNames[state.range(0)];
  const bool expected = state.range(0) % 2 == 0;
  if (prober.FileExists(name) != expected) {
    state.SkipWithError("probe gave the wrong answer");
    return;
  }
  const long before = allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(prober.FileExists(name));
  state.counters["allocs/probe"] = benchmark::Counter(
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
  state.SetLabel(kLabels[state.range(0)]);
}
BENCHMARK(BM_Prober)->DenseRange(0, 3);

// One system call that does no work, for scale: what a probe costs beyond it.
void BM_OneSystemCall(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(syscall(SYS_getppid));
}
BENCHMARK(BM_OneSystemCall);

void BM_OpenAndClose(benchmark::State& state) {
  ProbeDrive drive;
  if (!drive.drives) {
    state.SkipWithError("no drive map");
    return;
  }
  const std::string name = kNames[state.range(0)];
  for (auto _ : state) {
    try {
      OpenAndClose(*drive.drives, name);
    } catch (const Failure&) {
      // A missing file: the probe's handler would take it as absent.
    }
  }
  state.SetLabel(kLabels[state.range(0)]);
}
BENCHMARK(BM_OpenAndClose)->DenseRange(0, 3);

}  // namespace
}  // namespace cord::bench
