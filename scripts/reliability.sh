#!/bin/bash
# Reliability checks with figures: the whole test suite under AddressSanitizer
# and UndefinedBehaviorSanitizer, every fuzz target for a bounded time, and the
# fault tests (full disk, read-only medium, kills, bad input) with a long kill
# loop. Prints one summary line for each part; logs go to build/reliability.
#
#   CORD_FUZZ_SECONDS  seconds each fuzz target runs (30)
#   CORD_KILL_RUNS     updater runs killed at random moments (300)
set -uo pipefail
cd "$(dirname "$0")/.."

fuzz_seconds=${CORD_FUZZ_SECONDS:-30}
kill_runs=${CORD_KILL_RUNS:-300}
logs=build/reliability
rm -rf "$logs"
mkdir -p "$logs"
status=0

# Prints the last lines of a log after a part failed.
show_log() {
  echo "---- last lines of $1 ----"
  tail -n 40 "$1"
  echo "----"
}

# clang with the libFuzzer and sanitizer runtimes, installed when a trial build fails.
fuzz_probe() {
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
    clang++ -x c++ -fsanitize=fuzzer,address,undefined -o "$logs/probe" - >/dev/null 2>&1
}
if ! command -v clang++ >/dev/null || ! fuzz_probe; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >"$logs/apt.log" 2>&1
  apt-get install -y -q clang libclang-rt-14-dev >>"$logs/apt.log" 2>&1 || show_log "$logs/apt.log"
fi

# 1. The test suite under the sanitizers.
started=$SECONDS
if cmake --workflow --preset asan >"$logs/asan.log" 2>&1; then
  total=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$logs/asan.log" | tail -n 1)
  echo "sanitizers: all ${total:-?} tests of the suite pass under AddressSanitizer and UndefinedBehaviorSanitizer ($((SECONDS - started)) s)"
else
  summary=$(grep -E 'tests passed, [0-9]+ tests failed out of' "$logs/asan.log" | tail -n 1)
  echo "sanitizers: FAILED: ${summary:-the build or the test run did not finish}"
  sed -n '/The following tests FAILED/,$p' "$logs/asan.log" | head -n 30
  show_log "$logs/asan.log"
  status=1
fi

# 2. Every fuzz target for a bounded time, side by side.
started=$SECONDS
if cmake --workflow --preset fuzz >"$logs/fuzz-build.log" 2>&1; then
  targets=()
  for binary in build/fuzz/fuzz_*; do
    [ -x "$binary" ] && [ -f "$binary" ] && targets+=("$(basename "$binary")")
  done
  pids=()
  for target in "${targets[@]}"; do
    mkdir -p "$logs/$target.corpus"
    build/fuzz/"$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$logs/$target-" \
      "$logs/$target.corpus" "fuzz/corpus/$target" >"$logs/$target.log" 2>&1 &
    pids+=($!)
  done
  executions=0
  failures=0
  for i in "${!targets[@]}"; do
    target=${targets[$i]}
    if wait "${pids[$i]}"; then result="no failing input"; else result="FAILED"; failures=$((failures + 1)); fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$logs/$target.log" | tail -n 1)
    coverage=$(grep -oE 'cov: [0-9]+' "$logs/$target.log" | tail -n 1 | cut -d' ' -f2)
    executions=$((executions + ${runs:-0}))
    echo "  $target: ${runs:-0} executions, ${coverage:-0} coverage points, $result"
    if [ "$result" = FAILED ]; then
      grep -m 5 -E 'property failed|ERROR:|SUMMARY:' "$logs/$target.log"
      ls "$logs/$target-"* 2>/dev/null
    fi
  done
  if [ "$failures" -eq 0 ]; then
    echo "fuzzing: ${#targets[@]} targets, $executions executions in ${fuzz_seconds} s each, no failing input ($((SECONDS - started)) s)"
  else
    echo "fuzzing: FAILED: $failures of ${#targets[@]} targets found a failing input (saved in $logs)"
    status=1
  fi
else
  echo "fuzzing: FAILED: the fuzz targets did not build"
  show_log "$logs/fuzz-build.log"
  status=1
fi

# 3. The fault tests, with the long kill loop, on the normal build.
started=$SECONDS
{ cmake --preset default && cmake --build --preset default; } >"$logs/default-build.log" 2>&1 ||
  show_log "$logs/default-build.log"
filter='DiskFullTest.*:ReadOnlyTest.*:KillTest.*:BadInputTest.*'
fault_result=FAILED
# The kill and bad-input tiers, the real mounts (root only) and the in-memory
# fault table, one log.
if { CORD_KILL_RUNS=$kill_runs build/default/cord_fault_tests --gtest_filter="$filter" &&
     build/default/cord_root_tests --gtest_filter="$filter" &&
     build/default/cord_unit_tests --gtest_filter='WriteFaultTest.*'; } >"$logs/faults.log" 2>&1; then
  # A filter that matches nothing also ends well: count what ran.
  ran=$(sed -n 's/^\[==========\] \([0-9]*\) tests\{0,1\} from .* ran\..*/\1/p' "$logs/faults.log" |
        awk '{ sum += $1 } END { print sum + 0 }')
  [ "${ran:-0}" -gt 0 ] && fault_result=ok
fi
[ "$fault_result" = ok ] || status=1
sed -n 's/^figure: /  /p' "$logs/faults.log"
# Sums of the figures whose names start with `$1`.
figure_sum() {
  awk -v want="$1" 'index($0, "figure: " want) == 1 { n = split($0, f, ": "); sum += f[n] } END { print sum + 0 }' "$logs/faults.log"
}
full=$(figure_sum "disk full:")
read_only=$(figure_sum "read-only medium:")
killed=$(figure_sum "killed: updater runs killed")
bad_stopped=$(figure_sum "bad input: updater runs stopped")
bad_finished=$(figure_sum "bad input: updater runs finished")
bad_other=$(( $(figure_sum "bad input: 100 MB") + $(figure_sum "bad input: editor") ))
skipped=$(grep -c '^\[  SKIPPED \]' "$logs/faults.log")
written=$(sed -n 's/^figure: write faults: \([0-9]*\) injected.*/\1/p' "$logs/faults.log" | tail -n 1)
echo "faults: $((full + read_only + killed + ${written:-0})) injected (disk full $full, read-only $read_only, killed $killed, write-path calls failed in memory ${written:-0}), every file whole afterwards: $fault_result ($((SECONDS - started)) s)"
echo "bad input: $((bad_stopped + bad_finished + bad_other)) inputs tried ($bad_stopped stopped with the documented failure, $((bad_finished + bad_other)) finished with the documented result): $fault_result"
if [ "$skipped" -gt 0 ]; then
  echo "faults: $skipped tests skipped:"
  grep -A1 'Skipped$' "$logs/faults.log" | grep -v -e '^--$' -e 'Skipped$' | sed 's/^/  /'
fi
if [ "$fault_result" = FAILED ]; then
  grep -E '^\[  FAILED  \]' "$logs/faults.log" | sort -u
  show_log "$logs/faults.log"
fi

exit $status
