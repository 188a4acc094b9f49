#!/bin/bash
# SPDX-License-Identifier: MIT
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

# ctest's JUnit reports: a number of the test suite (tests, failures,
# skipped), the names of the test cases of one status (run, fail, notrun),
# and the lines of the tests' output that start with `$2`.
junit_count() {
  tr '\n\t' '  ' < "$1" | grep -o '<testsuite [^>]*>' | grep -o " $2=\"[0-9]*\"" | tr -dc '0-9'
}
junit_cases() {
  tr '\n\t' '  ' < "$1" | grep -o '<testcase [^>]*>' | grep "status=\"$2\"" |
    sed 's/.* name="\([^"]*\)".*/\1/' | junit_text
}
junit_output() {
  sed 's/.*<system-out>//' "$1" | grep "^$2" | junit_text
}
junit_text() {
  sed "s/&lt;/</g; s/&gt;/>/g; s/&quot;/\"/g; s/&apos;/'/g; s/&amp;/\&/g"
}

# Fuzzers still running and the trial program go when the script ends or is
# interrupted.
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  rm -f "$logs/probe"
}
trap cleanup EXIT
# An interrupted run ends through the EXIT trap as well.
for signal in HUP INT PIPE TERM; do trap "exit $((128 + $(kill -l "$signal")))" "$signal"; done

# 1. The test suite under the sanitizers.
started=$SECONDS
report=$PWD/$logs/asan.xml
if { cmake --preset asan && cmake --build --preset asan &&
     ctest --preset asan --output-junit "$report"; } >"$logs/asan.log" 2>&1; then
  total=$(junit_count "$report" tests) skipped=$(junit_count "$report" skipped)
  echo "sanitizers: $((total - skipped)) of the suite's $total tests pass under AddressSanitizer and UndefinedBehaviorSanitizer, $skipped skipped ($((SECONDS - started)) s)"
  [ "$skipped" -eq 0 ] || junit_cases "$report" notrun | sed 's/^/  skipped: /'
elif [ -s "$report" ]; then
  echo "sanitizers: FAILED: $(junit_count "$report" failures) of $(junit_count "$report" tests) tests failed:"
  junit_cases "$report" fail | sed 's/^/  /'
  show_log "$logs/asan.log"
  status=1
else
  echo "sanitizers: FAILED: the build or the test run did not finish"
  show_log "$logs/asan.log"
  status=1
fi

# 2. Every fuzz target for a bounded time, side by side, built with clang 16
# and its libFuzzer and sanitizer runtimes (clang-16, libclang-rt-16-dev).
started=$SECONDS
fuzz_probe() {
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
    clang++-16 -x c++ -fsanitize=fuzzer,address,undefined -o "$logs/probe" - >"$logs/fuzz-build.log" 2>&1
}
if ! command -v clang++-16 >/dev/null || ! fuzz_probe; then
  echo "fuzzing: FAILED: clang++-16 cannot build a fuzz target (install clang-16 and libclang-rt-16-dev, as .ci/run does)"
  [ -s "$logs/fuzz-build.log" ] && show_log "$logs/fuzz-build.log"
  status=1
elif cmake --workflow --preset fuzz >"$logs/fuzz-build.log" 2>&1; then
  targets=()
  for binary in build/fuzz/fuzz_*; do
    [ -x "$binary" ] && [ -f "$binary" ] && targets+=("$(basename "$binary")")
  done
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

# 3. The fault tests (labels faults and root), with the long kill loop, on
# the normal build; their figures come from the output the JUnit report keeps.
started=$SECONDS
{ cmake --preset default && cmake --build --preset default; } >"$logs/default-build.log" 2>&1 ||
  show_log "$logs/default-build.log"
report=$PWD/$logs/faults.xml
fault_result=FAILED
# The kill and bad-input tier, the real mounts (root only), and the
# in-memory fault table of every write-path call.
memory_report=$PWD/$logs/write-faults.xml
if CORD_KILL_RUNS=$kill_runs ctest --test-dir build/default -L '^(faults|root)$' \
      --output-junit "$report" >"$logs/faults.log" 2>&1 &&
   ctest --test-dir build/default -R '^WriteFaultTest\.' --output-junit "$memory_report" \
      >>"$logs/faults.log" 2>&1 &&
   [ "$(junit_count "$report" tests)" -gt 0 ] && [ "$(junit_count "$memory_report" tests)" -gt 0 ]; then
  fault_result=ok
fi
[ "$fault_result" = ok ] || status=1
[ -s "$report" ] && junit_output "$report" 'figure: ' > "$logs/figures.txt" || : > "$logs/figures.txt"
sed 's/^figure: /  /' "$logs/figures.txt"
# Sums of the figures whose names start with `$1`.
figure_sum() {
  awk -v want="$1" 'index($0, "figure: " want) == 1 { n = split($0, f, ": "); sum += f[n] } END { print sum + 0 }' "$logs/figures.txt"
}
full=$(figure_sum "disk full:")
read_only=$(figure_sum "read-only medium:")
killed=$(figure_sum "killed: updater runs killed")
bad_stopped=$(figure_sum "bad input: updater runs stopped")
bad_finished=$(figure_sum "bad input: updater runs finished")
bad_other=$(( $(figure_sum "bad input: 100 MB") + $(figure_sum "bad input: editor") ))
skipped=$( ([ -s "$report" ] && junit_count "$report" skipped) || echo 0)
written=$( ([ -s "$memory_report" ] && junit_output "$memory_report" 'figure: write faults: ') |
          sed -n 's/^figure: write faults: \([0-9]*\) injected.*/\1/p' | tail -n 1)
echo "faults: $((full + read_only + killed + ${written:-0})) injected (disk full $full, read-only $read_only, killed $killed, write-path calls failed in memory ${written:-0}), every file whole afterwards: $fault_result ($((SECONDS - started)) s)"
echo "bad input: $((bad_stopped + bad_finished + bad_other)) inputs tried ($bad_stopped stopped with the documented failure, $((bad_finished + bad_other)) finished with the documented result): $fault_result"
if [ "${skipped:-0}" -gt 0 ]; then
  echo "faults: $skipped tests skipped:"
  junit_cases "$report" notrun | sed 's/^/  /'
fi
if [ "$fault_result" = FAILED ]; then
  [ -s "$report" ] && junit_cases "$report" fail | sed 's/^/  failed: /'
  show_log "$logs/faults.log"
fi

exit $status
