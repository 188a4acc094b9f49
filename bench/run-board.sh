#!/bin/bash
# SPDX-License-Identifier: MIT
# Whole-run benchmark of the updater on a generated large board in memory,
# each figure printed beside its anchor and its budget, PASS or OVER:
#   wall time against cp of the same six input files and against the floor
#   program (cord_floor: only the calls a run cannot do without), measured
#   side by side in the same rounds (hyperfine, JSON kept),
#   system calls per probe and per run (strace -c -f),
#   a run on a slow share: 2 ms added to every file-system call (strace inject),
#   the same for a run after discs were changed, which replaces the group file,
#   peak memory with 64 KB and with 64 MB templates (GNU time),
#   the probe's cost in folders of 40, 400 and 4000 entries (cord_probe_scale),
#   a folder of 100,000 names: the run's time and peak memory against ls -f
#   of the same folder, and the memory per listed name,
#   the same board with CD images as drives.
# cord_floor and cord_probe_scale are taken from beside cord_make_board.
#
# usage: bench/run-board.sh PATH-TO-CORDVANE PATH-TO-CORD_MAKE_BOARD [RESULTS-DIR]
#
# The board: 26 enabled drives where C: is the board itself, 40 catalogue
# entries whose unique files lie in one folder per drive (\DATA\DISCnn.ID),
# the disc in each drive found at a different catalogue slot (1 in A: to 40 in
# Z:), 1,000 group records and two 64 KB templates. It lies on a tmpfs mounted
# for the purpose when run as root (else in /dev/shm), so that the figures
# measure the program, not a disk. Results (hyperfine's JSON, the strace
# summaries, figures.txt) go to RESULTS-DIR (default ./bench-results).
# Exits 1 when a budget is exceeded, 2 when a tool is missing.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 PATH-TO-CORDVANE PATH-TO-CORD_MAKE_BOARD [RESULTS-DIR]" >&2
  exit 2
fi
cordvane=$(realpath "$1")
make_board=$(realpath "$2")
floor=$(dirname "$make_board")/cord_floor
probe_scale=$(dirname "$make_board")/cord_probe_scale
results=$(realpath -m "${3:-bench-results}")
mkdir -p "$results"
for tool in hyperfine strace /usr/bin/time awk; do
  command -v "$tool" >/dev/null || { echo "$0: needs $tool (apt-get install hyperfine strace time)" >&2; exit 2; }
done
for tool in "$floor" "$probe_scale"; do
  [ -x "$tool" ] || { echo "$0: needs $tool (cmake --build build/bench)" >&2; exit 2; }
done

# A tmpfs of our own when allowed, else the shared one.
work=$(mktemp -d /tmp/cord-board-XXXXXX)
mounted=0
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=512m cord-bench "$work" 2>/dev/null; then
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

# The boards: the one measured, the same in lower case on the host, one
# where each drive's first probe finds its file, one without probes (what a
# run costs besides its probes), and one with 64 MB templates.
declare -A probes found
for layout in exact lower hits blank; do
  mkdir "$work/$layout"
  read -r _ p _ f < <("$make_board" "$work/$layout" "$layout")
  probes[$layout]=$p
  found[$layout]=$f
done
mkdir "$work/large" "$work/wide"
"$make_board" "$work/large" exact $((64 << 20)) >/dev/null
"$make_board" "$work/wide" wide >/dev/null
wide_folder="$work/wide/drives/d/DATA"
wide_names=$(( $(ls -f "$wide_folder" | wc -l) - 2 ))  # less "." and ".."
# The group file as made, before any run renamed its groups.
first_groups="$work/first-groups.pb"
cp "$work/exact/c/PB/FGROUPS.PB" "$first_groups"

start() { echo "$work/$1/c/CORDVANE"; }

failed=0
figures="$results/figures.txt"
: >"$figures"
# Prints one budget line (and keeps it in figures.txt), remembering a failure.
verdict() {  # name measured budget holds(0/1)
  local mark=PASS
  if [ "$4" != 1 ]; then mark=OVER; failed=1; fi
  printf '  %-48s %14s   budget %-9s %s\n' "$1" "$2" "$3" "$mark" | tee -a "$figures"
}
# Prints one figure without a budget.
figure() { printf '  %-48s %14s\n' "$1" "$2" | tee -a "$figures"; }
le() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; }
holds() { le "$1" "$2" && echo 1 || echo 0; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The check of a run: no output, both screens and the group file written.
for layout in exact large wide; do
  out=$(cd "$(start "$layout")" && "$cordvane")
  if [ -n "$out" ] || [ ! -s "$work/$layout/c/PB/TXT/CORDVANE.ANS" ] || [ ! -s "$work/$layout/c/PB/TXT/CORDVANE.ASC" ]; then
    echo "$0: the run on the generated board ($layout) failed: $out" >&2
    exit 1
  fi
done

echo "Board: $where"
echo "  26 drives (C: the board), 40 catalogue entries, 1000 group records, 64 KB templates;"
echo "  ${probes[exact]} unique-file probes a run, ${found[exact]} of them finding their file"
echo

# Wall time: hyperfine runs the updater, cp of the same six input files and
# the floor program side by side, warm, without a shell: five rounds, the
# order of the commands turned each round, so that a change in the
# machine's load between them evens out; each ratio is the median of the
# rounds' ratios of medians.
cd "$(start exact)"
mkdir -p ../COPY
inputs=(CORDVANE.CFG DRIVES.CFG DISCS.DAT CORDVANE.ANS CORDVANE.ASC ../PB/FGROUPS.PB)
: >"$results/hyperfine.txt"
cp_ratios=()
floor_ratios=()
cord_all=()
cp_all=()
floor_all=()
for round in 1 2 3 4 5; do
  run=(-n cordvane "$cordvane")
  copy=(-n cp "cp ${inputs[*]} ../COPY/")
  least=(-n floor "$floor")
  case $((round % 3)) in
    0) commands=("${run[@]}" "${copy[@]}" "${least[@]}") ;;
    1) commands=("${copy[@]}" "${least[@]}" "${run[@]}") ;;
    2) commands=("${least[@]}" "${run[@]}" "${copy[@]}") ;;
  esac
  hyperfine -N --style basic --warmup 20 --runs 200 --export-json "$results/hyperfine-$round.json" \
    "${commands[@]}" >>"$results/hyperfine.txt" 2>&1
  # The median of each command, in seconds, from the JSON.
  read -r cord_s cp_s floor_s < <(awk -F': ' '/"command"/ { gsub(/[",]/, "", $2); name = $2 }
    /"median"/ { gsub(/[ ,]/, "", $2); median[name] = $2 }
    END { print median["cordvane"], median["cp"], median["floor"] }' "$results/hyperfine-$round.json")
  cp_ratios+=("$(awk -v a="$cord_s" -v b="$cp_s" 'BEGIN { printf "%.3f", a / b }')")
  floor_ratios+=("$(awk -v a="$cord_s" -v b="$floor_s" 'BEGIN { printf "%.3f", a / b }')")
  cord_all+=("$cord_s")
  cp_all+=("$cp_s")
  floor_all+=("$floor_s")
done
ms() { printf '%s\n' "$@" | median | awk '{ printf "%.3f", $1 * 1000 }'; }
two() { printf '%s\n' "$@" | median | awk '{ printf "%.2f", $1 }'; }
cp_ratio=$(two "${cp_ratios[@]}")
floor_ratio=$(two "${floor_ratios[@]}")
cord_ms=$(ms "${cord_all[@]}")
echo "Wall time (hyperfine, 5 rounds of 200 runs each; the median of the rounds' ratios):" | tee -a "$figures"
figure "cordvane, the run measured" "${cord_ms} ms"
figure "cp of the same six input files (anchor)" "$(ms "${cp_all[@]}") ms"
verdict "run time / cp time" "$cp_ratio" "<= 1.0" "$(holds "$cp_ratio" 1.0)"
figure "  the rounds' ratios" "${cp_ratios[*]}"
figure "the floor program (anchor)" "$(ms "${floor_all[@]}") ms"
verdict "run time / floor time" "$floor_ratio" "<= 1.3" "$(holds "$floor_ratio" 1.3)"
figure "  the rounds' ratios" "${floor_ratios[*]}"
(strace -c -f -o "$results/strace-floor.txt" "$floor" >/dev/null) || true
figure "system calls of the floor program" "$(awk '$NF == "total" { print $4 }' "$results/strace-floor.txt")"
echo

# System calls of a whole run, every kind counted.
calls() {  # layout -> system calls of one run, after a first that made its outputs
  (cd "$(start "$1")" && "$cordvane" >/dev/null && strace -c -f -o "$results/strace-$1.txt" "$cordvane" >/dev/null)
  awk '$NF == "total" { print $4 }' "$results/strace-$1.txt"
}
declare -A total
for layout in exact lower hits blank; do total[$layout]=$(calls "$layout"); done
per() { awk -v a="$1" -v b="$2" -v n="$3" 'BEGIN { printf "%.2f", (a - b) / n }'; }
per_probe=$(per "${total[exact]}" "${total[blank]}" "${probes[exact]}")
echo "System calls (strace -c -f; a probe's share is the run's count less that of the same board without probes):" | tee -a "$figures"
verdict "per run" "${total[exact]}" "<= 262" "$(holds "${total[exact]}" 262)"
verdict "per probe" "$per_probe" "<= 0.5" "$(holds "$per_probe" 0.5)"
figure "per run without probes" "${total[blank]}"
figure "per probe, every drive finding disc 1 at once" "$(per "${total[hits]}" "${total[blank]}" "${probes[hits]}")"
figure "per probe, every host name in lower case" "$(per "${total[lower]}" "${total[blank]}" "${probes[lower]}")"

# Each directory is listed once a run, whatever the spelling.
(cd "$(start lower)" && strace -f -e trace=openat,openat2,getdents64,close -o "$work/lower.trace" "$cordvane" >/dev/null)
most=$(awk '
  / (openat|openat2)\(/ && / = [0-9]+$/ { match($0, /"[^"]*"/); fd = $NF; path[fd] = substr($0, RSTART + 1, RLENGTH - 2); read_[fd] = 0 }
  / getdents64\(/ { split($0, a, /[(,]/); fd = a[2]; if (fd in path && !read_[fd]) { read_[fd] = 1; count[path[fd]]++ } }
  / close\(/ { split($0, a, /[()]/); delete path[a[2]] }
  END { m = 0; for (p in count) if (count[p] > m) m = count[p]; print m }' "$work/lower.trace")
verdict "listings of one directory in a run, at most" "$most" "<= 1" "$(holds "$most" 1)"
echo

# A slow share: 2 ms added before every file-system call of the run (the
# loader's opens of the C library too), the median of three runs.
fs_calls=access,faccessat,faccessat2,openat,openat2,close,read,pread64,write,pwrite64,pwritev2,newfstatat,fstat,statx,readlink,readlinkat,getdents64,fsync,fdatasync,flock,fcntl,ftruncate,rename,renameat,renameat2,unlink,unlinkat,fchmod,fchown,linkat,getcwd,lseek
# The delayed calls of one run, from its strace -c summary.
delayed() {
  awk -v list="$fs_calls" 'BEGIN { n = split(list, k, ","); for (i = 1; i <= n; i++) want[k[i]] = 1 }
    $NF in want && $4 ~ /^[0-9]+$/ { s += $4 } END { print s }' "$1"
}
# The median wall time in seconds of three runs of `program` in the board's
# start directory with the delay, each after `prepare` (untimed).
slow_run() {  # prepare-command program
  local slow=() t0 t1
  for _ in 1 2 3; do
    eval "$1"
    t0=$EPOCHREALTIME
    (cd "$(start exact)" && strace -f -o /dev/null -e inject="$fs_calls":delay_enter=2000 "$2" >/dev/null)
    t1=$EPOCHREALTIME
    slow+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')")
  done
  printf '%s\n' "${slow[@]}" | median
}
slow_s=$(printf '%.3f' "$(slow_run ":" "$cordvane")")
# What one delayed call costs here, strace's own part included: /bin/true
# makes only the loader's calls, so the run's extra time over its extra calls.
true_med=$(slow_run ":" /bin/true)
strace -c -f -o "$results/strace-true.txt" /bin/true
# A run after the discs were changed, which replaces all three outputs: the
# group file put back as the board was made, before the runs above renamed
# its groups, and each screen one byte other than it is (the same length,
# so that the run reads it to tell).
text="$work/exact/c/PB/TXT"
for screen in CORDVANE.ANS CORDVANE.ASC; do
  { printf 'X'; tail -c +2 "$text/$screen"; } >"$work/stale-$screen"
done
restore="cp '$first_groups' '$work/exact/c/PB/FGROUPS.PB'; cp '$work/stale-CORDVANE.ANS' '$text/CORDVANE.ANS'; cp '$work/stale-CORDVANE.ASC' '$text/CORDVANE.ASC'"
changed_s=$(printf '%.3f' "$(slow_run "$restore" "$cordvane")")
eval "$restore"
(cd "$(start exact)" && strace -c -f -o "$results/strace-changed.txt" "$cordvane" >/dev/null)
echo "A slow share (strace -e inject=...:delay_enter=2000 on the $(delayed "$results/strace-exact.txt") file-system calls):" | tee -a "$figures"
verdict "run with 2 ms per file-system call" "${slow_s} s" "<= 0.5 s" "$(holds "$slow_s" 0.5)"
per_call=$(awk -v s="$slow_s" -v t="$true_med" -v n="$(delayed "$results/strace-exact.txt")" -v m="$(delayed "$results/strace-true.txt")" \
  'BEGIN { printf "%.2f ms", (s - t) / (n - m) * 1000 }')
figure "one delayed call, strace's own time included" "$per_call"
# The run above finds every disc where the run before it did and leaves the
# outputs as they are, as most runs on a board do; this one is shown beside it.
echo "For comparison, a run after the discs were changed, which replaces all three outputs:" | tee -a "$figures"
figure "run with 2 ms per file-system call" "${changed_s} s"
figure "file-system calls delayed" "$(delayed "$results/strace-changed.txt")"
figure "system calls of that run" "$(awk '$NF == "total" { print $4 }' "$results/strace-changed.txt")"
echo

# Peak memory, with 64 KB and with 64 MB templates.
# Peak memory of a run on board $1, the median of 5 runs (it moves by some
# 100 KB from run to run).
rss() {
  (cd "$(start "$1")" && for _ in 1 2 3 4 5; do
    /usr/bin/time -f '%M' "$cordvane" 2>&1 >/dev/null | tail -n 1
  done | median)
}
small_kb=$(rss exact)
large_kb=$(rss large)
apart=$(( large_kb > small_kb ? large_kb - small_kb : small_kb - large_kb ))
most_kb=$(( large_kb > small_kb ? large_kb : small_kb ))
echo "Peak memory (GNU time, maximum resident set size): ${small_kb} KB with 64 KB templates, ${large_kb} KB with 64 MB" | tee -a "$figures"
verdict "64 MB templates against 64 KB" "${apart} KB" "<= 1024 KB" "$(holds "$apart" 1024)"
verdict "the larger of the two" "${most_kb} KB" "<= 4096 KB" "$(holds "$most_kb" 4096)"

echo
# The probe's cost by the size of the folder it asks, the listing kept as
# within a run: the 40-entry figure is the anchor.
scale=$("$probe_scale")
p40=$(awk '$1 == 40 { print $2 }' <<<"$scale")
p400=$(awk '$1 == 400 { print $2 }' <<<"$scale")
p4000=$(awk '$1 == 4000 { print $2 }' <<<"$scale")
echo "The probe's cost by folder size (cord_probe_scale; 40 unique files probed, 39 missing):" | tee -a "$figures"
figure "per probe, 40 entries (anchor)" "${p40} ns"
limit=$(awk -v a="$p40" 'BEGIN { printf "%.1f", a * 1.1 }')
verdict "per probe, 400 entries" "${p400} ns" "<= ${limit}" "$(holds "$p400" "$limit")"
verdict "per probe, 4000 entries" "${p4000} ns" "<= ${limit}" "$(holds "$p4000" "$limit")"
echo

# A folder of many names: D:'s \DATA holds $wide_names, which D:'s probes
# miss in before they find their own. Its run against ls -f of the folder
# plus the usual run (the exact board's, from the rounds above), and peak memory.
cd "$(start wide)"
hyperfine -N --style basic --warmup 3 --runs 20 --export-json "$results/hyperfine-wide.json" \
  -n wide "$cordvane" -n ls "ls -f $wide_folder" >>"$results/hyperfine.txt" 2>&1
read -r wide_s ls_s < <(awk -F': ' '/"command"/ { gsub(/[",]/, "", $2); name = $2 }
  /"median"/ { gsub(/[ ,]/, "", $2); median[name] = $2 }
  END { print median["wide"], median["ls"] }' "$results/hyperfine-wide.json")
usual_s=$(printf '%s\n' "${cord_all[@]}" | median)
wide_ratio=$(awk -v w="$wide_s" -v l="$ls_s" -v u="$usual_s" 'BEGIN { printf "%.2f", w / (l + u) }')
wide_kb=$(rss wide)
ls_kb=$(/usr/bin/time -f '%M' ls -f "$wide_folder" 2>&1 >/dev/null | tail -n 1)
memory_limit=$(( 4096 + 60 * wide_names / 1024 ))
per_name=$(awk -v w="$wide_kb" -v s="$small_kb" -v n="$wide_names" 'BEGIN { printf "%.0f", (w - s) * 1024 / n }')
# A run keeps no more than the first 65,536 names of a folder (HostFs::kMostListed).
kept_names=$(( wide_names < 65536 ? wide_names : 65536 ))
per_kept=$(awk -v w="$wide_kb" -v s="$small_kb" -v n="$kept_names" 'BEGIN { printf "%.0f", (w - s) * 1024 / n }')
echo "A folder of $wide_names names (D:'s \\DATA on the same board):" | tee -a "$figures"
figure "ls -f of the folder (anchor)" "$(awk -v s="$ls_s" 'BEGIN { printf "%.1f ms", s * 1000 }'), ${ls_kb} KB"
figure "the usual run (anchor)" "$(awk -v s="$usual_s" 'BEGIN { printf "%.1f ms", s * 1000 }')"
figure "the run" "$(awk -v s="$wide_s" 'BEGIN { printf "%.1f ms", s * 1000 }')"
verdict "run / (ls -f + the usual run)" "$wide_ratio" "<= 1.5" "$(holds "$wide_ratio" 1.5)"
verdict "peak memory (4 MB + 60 B a name)" "${wide_kb} KB" "<= ${memory_limit} KB" "$(holds "$wide_kb" "$memory_limit")"
verdict "memory per listed name (over the usual run)" "${per_name} B" "<= 60 B" "$(holds "$per_name" 60)"
verdict "the same per name kept ($kept_names kept)" "${per_kept} B" "<= 60 B" "$(holds "$per_kept" 60)"

echo
# CD images as drives: every drive of the board but C: made into an image
# (genisoimage with Joliet and Rock Ridge, as most images are), D:'s holding
# a 700 MB file besides, whose data the run must not read; the same run over
# the images. The images lie in /dev/shm, which holds 700 MB more than the
# board's tmpfs.
if command -v genisoimage >/dev/null; then
  images=$(mktemp -d /dev/shm/cord-images-XXXXXX)
  cp -a "$work/exact" "$images/board"
  ln -sfn "$images/board/c" "$images/board/c/CORDVANE/dosdevices/c:"
  for entry in "$images/board/c/CORDVANE/dosdevices/"?:; do
    letter=$(basename "$entry")
    [ "$letter" = "c:" ] && continue
    folder=$(readlink "$entry")
    if [ "$letter" = "d:" ]; then
      cp -a "$folder" "$images/d-folder"
      truncate -s 700M "$images/d-folder/LARGE.BIN"
      folder="$images/d-folder"
    fi
    genisoimage -quiet -J -R -o "$images/${letter%:}.iso" "$folder" 2>/dev/null
    ln -sfn "$images/${letter%:}.iso" "$entry"
  done
  rm -rf "$images/d-folder"
  (cd "$images/board/c/CORDVANE" && "$cordvane" >/dev/null)  # the first run replaces the outputs
  (cd "$images/board/c/CORDVANE" && strace -c -f -o "$results/strace-images.txt" "$cordvane" >/dev/null)
  image_calls=$(awk '$NF == "total" { print $4 }' "$results/strace-images.txt")
  (cd "$images/board/c/CORDVANE" && strace -f -y -e trace=pread64,read -o "$work/images.trace" "$cordvane" >/dev/null)
  d_bytes=$(awk '/d\.iso>/ && / = [0-9]+$/ { n += $NF } END { print n + 0 }' "$work/images.trace")
  ratio_calls=$(awk -v a="$image_calls" -v b="${total[exact]}" 'BEGIN { printf "%.2f", a / b }')
  echo "CD images as drives ($(du -sh --apparent-size "$images/d.iso" | cut -f1) image for D:, 25 images, genisoimage -J -R):" | tee -a "$figures"
  verdict "bytes read of D:'s image" "$d_bytes" "<= 1048576" "$(holds "$d_bytes" 1048576)"
  verdict "system calls, images against directories" "$ratio_calls ($image_calls)" "<= 2" "$(holds "$ratio_calls" 2)"
  rm -rf "$images"
else
  echo "CD images as drives: not measured, genisoimage is not installed (apt-get install genisoimage)" | tee -a "$figures"
fi

exit "$failed"
