#!/bin/bash
# Whole-run benchmark of the updater on a generated large board in memory:
# wall time against cp of the same inputs, system calls per probe, directory
# listings per run and peak memory, each checked against its budget.
#
# usage: bench/run-board.sh PATH-TO-CORDVANE PATH-TO-CORD_MAKE_BOARD [RUNS]
#
# The board: 26 enabled drives, 40 catalogue entries whose unique files are
# spread over the drives, 1,000 group records and two 64 KB templates. It lies
# on a tmpfs mounted for the purpose when run as root (else in /dev/shm), so
# that flushing to disk costs nothing and the figures measure the program.
# Exits 1 when a budget is exceeded.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 PATH-TO-CORDVANE PATH-TO-CORD_MAKE_BOARD [RUNS]" >&2
  exit 2
fi
cordvane=$(realpath "$1")
make_board=$(realpath "$2")
runs=${3:-15}
for tool in strace /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$0: needs $tool" >&2; exit 2; }
done

# A tmpfs of our own when allowed, else the shared one.
work=$(mktemp -d /tmp/cord-board-XXXXXX)
mounted=0
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=256m cord-bench "$work" 2>/dev/null; then
  mounted=1
  where="tmpfs mounted at $work"
else
  rmdir "$work"
  work=$(mktemp -d /dev/shm/cord-board-XXXXXX)
  where="$work (/dev/shm)"
fi
cleanup() {
  cd /
  if [ "$mounted" = 1 ]; then umount "$work" && rmdir "$work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
# An interrupted run ends through the EXIT trap as well.
for signal in HUP INT PIPE TERM; do trap "exit $((128 + $(kill -l "$signal")))" "$signal"; done

# The boards: host names as catalogued, the same in lower case, one where each
# drive's first probe finds its file, and one without probes.
declare -A probes found
for layout in exact lower hits blank; do
  mkdir "$work/$layout"
  read -r _ p _ f < <("$make_board" "$work/$layout" "$layout")
  probes[$layout]=$p
  found[$layout]=$f
done
start() { echo "$work/$1/c/CORDVANE"; }

failed=0
# Prints one budget line and remembers a failure.
verdict() {  # name measured budget holds(0/1)
  local mark=ok
  if [ "$4" != 1 ]; then mark="OVER BUDGET"; failed=1; fi
  printf '  %-52s %12s   budget %-10s %s\n' "$1" "$2" "$3" "$mark"
}
# a <= b for decimal numbers
le() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The check of a run: no output, both screens and the group file written.
cd "$(start exact)"
out=$("$cordvane")
if [ -n "$out" ] || [ ! -s ../PB/TXT/CORDVANE.ANS ] || [ ! -s ../PB/TXT/CORDVANE.ASC ]; then
  echo "$0: the run on the generated board failed: $out" >&2
  exit 1
fi

echo "Board: $where"
echo "  26 drives, 40 catalogue entries, 1000 group records, 64 KB templates;"
echo "  ${probes[exact]} unique-file probes a run, ${found[exact]} of them finding their file"
echo

# Wall time, cordvane and cp alternating; cp copies the run's six input files
# to the directory the screens go to, in one process.
inputs=(CORDVANE.CFG DRIVES.CFG DISCS.DAT CORDVANE.ANS CORDVANE.ASC ../PB/FGROUPS.PB)
copy_dir=../PB/TXT
cord_times=()
cp_times=()
for ((i = 0; i < runs; i++)); do
  t0=$EPOCHREALTIME
  "$cordvane" >/dev/null
  t1=$EPOCHREALTIME
  cp "${inputs[@]}" "$copy_dir/"
  t2=$EPOCHREALTIME
  cord_times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", (b - a) * 1000 }')")
  cp_times+=("$(awk -v a="$t1" -v b="$t2" 'BEGIN { printf "%.6f", (b - a) * 1000 }')")
done
cord_ms=$(printf '%s\n' "${cord_times[@]}" | median)
cp_ms=$(printf '%s\n' "${cp_times[@]}" | median)
ratio=$(awk -v a="$cord_ms" -v b="$cp_ms" 'BEGIN { printf "%.2f", a / b }')
echo "Wall time, median of $runs runs each, alternating:"
printf '  cordvane %.3f ms, cp %.3f ms\n' "$cord_ms" "$cp_ms"
verdict "run time / cp time" "$ratio" "<= 1.5" "$(le "$ratio" 1.5 && echo 1 || echo 0)"
echo

# System calls of a whole run, from strace -c -f. Memory management calls
# are left out: their number moves with the address layout from run to run.
calls() {  # layout -> system calls of one run
  (cd "$(start "$1")" && strace -c -f -o "$work/$1.strace" "$cordvane" >/dev/null)
  awk '$4 ~ /^[0-9]+$/ && $NF != "total" && $NF !~ /^(brk|mmap|munmap|mprotect|mremap|madvise)$/ { n += $4 }
       END { print n }' "$work/$1.strace"
}
declare -A total
for layout in exact lower hits blank; do total[$layout]=$(calls "$layout"); done
per() { awk -v a="$1" -v b="$2" -v n="$3" 'BEGIN { printf "%.2f", (a - b) / n }'; }
hit=$(per "${total[hits]}" "${total[blank]}" "${probes[hits]}")
exact=$(per "${total[exact]}" "${total[blank]}" "${probes[exact]}")
miss=$(awk -v a="${total[exact]}" -v b="${total[blank]}" -v h="$hit" -v n="${probes[exact]}" \
  -v f="${found[exact]}" 'BEGIN { printf "%.2f", (a - b - h * f) / (n - f) }')
lower=$(per "${total[lower]}" "${total[blank]}" "${probes[lower]}")
echo "System calls (strace -c -f, memory calls left out; a run's count less that of the same board without probes):"
printf '  whole run: %s (exact spelling), %s (lower case on the host), %s (no probes)\n' \
  "${total[exact]}" "${total[lower]}" "${total[blank]}"
verdict "per probe finding its file, exact spelling" "$hit" "<= 3" "$(le "$hit" 3 && echo 1 || echo 0)"
verdict "per probe of the run, exact spelling" "$exact" "<= 3" "$(le "$exact" 3 && echo 1 || echo 0)"
printf '  %-52s %12s\n' "per probe not finding its file, exact spelling" "$miss"
printf '  %-52s %12s\n' "per probe of the run, lower case on the host" "$lower"

# Directory listings with the case-insensitive fallback: every directory
# read with getdents64, counted per opening, from a traced run.
(cd "$(start lower)" && strace -f -e trace=openat,getdents64,close -o "$work/lower.trace" "$cordvane" >/dev/null)
read -r listed most < <(awk '
  / openat\(/ && / = [0-9]+$/ { match($0, /"[^"]*"/); fd = $NF; path[fd] = substr($0, RSTART + 1, RLENGTH - 2); read_[fd] = 0 }
  / getdents64\(/ { split($0, a, /[(,]/); fd = a[2]; if (fd in path && !read_[fd]) { read_[fd] = 1; count[path[fd]]++ } }
  / close\(/ { split($0, a, /[()]/); delete path[a[2]] }
  END { n = 0; m = 0; for (p in count) { n++; if (count[p] > m) m = count[p] } print n, m }' "$work/lower.trace")
echo "  directories listed in a lower-case run: $listed"
verdict "listings of one directory in a run, at most" "$most" "<= 1" "$([ "$most" -le 1 ] && echo 1 || echo 0)"
echo

# Peak memory against the largest input file.
cd "$(start exact)"
rss_kb=$(/usr/bin/time -f '%M' "$cordvane" 2>&1 >/dev/null | tail -n 1)
largest=$(stat -c %s "${inputs[@]}" | sort -n | tail -n 1)
above_kb=$(( rss_kb - largest / 1024 ))
echo "Peak memory (maximum resident set size):"
printf '  cordvane %d KB, largest input file %d KB\n' "$rss_kb" "$((largest / 1024))"
verdict "above the largest input file" "${above_kb} KB" "<= 4096 KB" "$([ "$above_kb" -le 4096 ] && echo 1 || echo 0)"

exit "$failed"
