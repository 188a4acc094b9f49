// SPDX-License-Identifier: MIT
// Throughput of the screen merge: a 1 MB template with a placeholder for each
// of the 26 drives, copied into a new screen with every field filled.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "bench_board.h"
#include "dos/dos_drives.h"
#include "platform/posix_fs.h"
#include "updater/screen_merge.h"

namespace cord::bench {
namespace {

void BM_ScreenMerge1MB(benchmark::State& state) {
  constexpr std::size_t kSize = 1 << 20;
  ScratchDir dir(ScratchDir::Place::kMemory);
  WriteFile(dir.path() + "/CV/CORDVANE.ANS", MakeTemplate(kSize, true));
  WriteFile(dir.path() + "/TXT/.keep", "");
  std::string error;
  std::optional<DosDrives> drives = DosDrives::Open(RealFs(), dir.path(), &error);
  if (!drives) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    // Not committed: the new screen is removed when the merge goes.
    ScreenMerge merge(*drives, "C:\\TXT\\CORDVANE.ANS");
    merge.OpenTemplate(*drives, "C:\\CV\\CORDVANE.ANS");
    for (int i = 1; i <= 26; ++i) {
      merge.AdvanceToDrive(i);
      merge.WriteField("Shareware collection volume 07");
    }
    merge.CopyRest();
    merge.WriteFooter(kAnsiFooter);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
}
BENCHMARK(BM_ScreenMerge1MB)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cord::bench
