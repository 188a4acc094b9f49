#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs every benchmark of the bench build directory: the micro benchmarks,
# the whole updater run on a large board and the editor's terminal traffic.
# Each part runs even when an earlier one exceeds a budget; exits 1 if any did.
# The whole run's results (hyperfine's JSON, strace summaries, the figures)
# are kept in BUILD-DIRECTORY/bench-results.
#
# usage: bench/run-all.sh [BUILD-DIRECTORY]   (default: build/bench)
set -uo pipefail

here=$(dirname "$(realpath "$0")")
build=$(realpath "${1:-$here/../build/bench}")
status=0
"$build/cord_bench" || status=1
echo
"$here/run-board.sh" "$build/cordvane" "$build/cord_make_board" "$build/bench-results" || status=1
echo
if [ -x "$build/cordcfg" ]; then
  "$here/editor-traffic.sh" "$build/cordcfg" || status=1
fi
exit "$status"
