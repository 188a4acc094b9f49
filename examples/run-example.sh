#!/bin/bash
# SPDX-License-Identifier: MIT
# Copies the bundled example board to a scratch directory, runs the updater
# there and shows what changed: the ASCII caller screen and the group names.
# Usage: run-example.sh PATH-TO-CORDVANE [SCRATCH-DIR]
# A scratch directory of its own is removed at the end (also when the script
# is interrupted); one given as SCRATCH-DIR is kept for a look at the files.
set -euo pipefail

cordvane=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -ge 2 ]; then
  work=$2
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/cordvane-example.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  # An interrupted run ends through the EXIT trap as well.
  for signal in HUP INT PIPE TERM; do trap "exit $((128 + $(kill -l "$signal")))" "$signal"; done
fi
mkdir -p "$work"
cp -a "$here/board/." "$work/"
mkdir -p "$work/cdrom3"   # drive F: a CD drive with no disc in it

groups() {
  local file=$1 count k
  count=$(( $(stat -c %s "$file") / 100 ))
  for ((k = 1; k <= count; k++)); do
    printf '  %2d  %s\n' "$k" "$(dd if="$file" bs=100 skip=$((k - 1)) count=1 status=none |
      head -c 80 | iconv -f CP437 -t UTF-8 | sed 's/ *$//')"
  done
}

echo "Example board in $work"
echo "Drive map (c/CORDVANE/dosdevices):"
for link in "$work"/c/CORDVANE/dosdevices/*; do
  printf '  %s -> %s\n' "$(basename "$link")" "$(readlink "$link")"
done
echo
echo "File groups before the run:"
groups "$work/c/PB/FGROUPS.PB" | tee "$work/groups.before"

(cd "$work/c/CORDVANE" && "$cordvane")
status=$?

echo
echo "cordvane exited with status $status"
echo
echo "ASCII screen written to C:\\PB\\TXT\\CORDVANE.ASC:"
iconv -f CP437 -t UTF-8 "$work/c/PB/TXT/CORDVANE.ASC" | tr -d '\r'
echo
echo "File groups after the run (changed ones marked *):"
groups "$work/c/PB/FGROUPS.PB" > "$work/groups.after"
paste -d '\n' "$work/groups.before" "$work/groups.after" | awk 'NR % 2 == 1 { before = $0; next }
  { print (before == $0 ? "  " : "* ") $0 }'
