#!/bin/bash
# SPDX-License-Identifier: MIT
# The manual pages' example scripts and the README's quick start work as
# printed in a fresh directory: the drive map of cordvane(1), the editor runs
# of cordcfg(1) and the quick start's steps, each taken from its source and
# run with /srv/bbs, /media and /usr/local inside a scratch directory.
# Usage: examples_test.sh SOURCE-DIR BIN-DIR [cordcfg]
set -euo pipefail
source_dir=$1 bin_dir=$2 with_cordcfg=${3:-}
. "$(dirname "$0")/programs_check.sh"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/cordvane-examples.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export PATH="$bin_dir:$PATH"

# The example blocks (.nf to .fi) of section `section` of page `page`, as
# shell text, one block after another separated by a line "#--".
blocks() {
  local page=$1 section=$2
  awk -v section="$section" '
    /^\.SH / { inside = ($0 == ".SH " section) }
    inside && /^\.nf/ { block = 1; next }
    inside && /^\.fi/ { if (block) print "#--"; block = 0; next }
    block { print }
  ' "$page" | sed -e 's/\\e/\\/g' -e 's/\\-/-/g' -e "s/\\\\(aq/'/g"
}

# Runs every block of `text` in order, each in a shell of its own started in
# ROOT/work, with /srv/bbs and /media inside ROOT: a fresh directory, or the
# one given as `root`. Prints ROOT; ROOT/out collects what the blocks printed.
run_blocks() {
  local text=$1 name=$2 root=${3:-} block=""
  [ -n "$root" ] || root=$(mktemp -d "$scratch/$name.XXXXXX")
  mkdir -p "$root/media/cdrom0" "$root/media/cdrom1" "$root/work"
  while IFS= read -r line; do
    if [ "$line" = "#--" ]; then
      block=${block//\/srv\/bbs/$root/srv/bbs}
      block=${block//\/media\//$root/media/}
      block=${block//\/usr\/local\/share\/cordvane\/templates/$source_dir/examples/templates}
      (cd "$root/work" && bash -euo pipefail -c "$block") >> "$root/out" 2>&1 ||
        fail "$name: the example failed: $block
$(cat "$root/out")"
      block=""
    else
      block+="$line"$'\n'
    fi
  done <<< "$text"
  echo "$root"
}

# cordvane(1): the drive map of a DOSBox board, made from nothing.
# Its check ends the block: no CORDVANE.CFG yet, so it fails with status 1.
root=$(run_blocks "$(blocks "$source_dir/man/cordvane.1.in" "DRIVE MAP" |
                     sed 's/^cordvane --check$/cordvane --check || echo "status $?"/')" drive-map)
[ "$(readlink "$root/srv/bbs/CORDVANE/dosdevices/c:")" = "$root/srv/bbs" ] || fail "drive map: no c: entry"
[ "$(readlink "$root/srv/bbs/CORDVANE/dosdevices/e:")" = "$root/media/cdrom1" ] || fail "drive map: no e: entry"
grep -q "ERROR: CORDVANE.CFG not found in current directory! Run CORDCFG!" "$root/out" &&
  grep -qx "status 1" "$root/out" || fail "drive map: cordvane --check printed: $(cat "$root/out")"

if [ -n "$with_cordcfg" ]; then
  # cordcfg(1): its examples, the scripted set-up last, in one fresh directory.
  root=$(run_blocks "$(blocks "$source_dir/man/cordcfg.1.in" "EXAMPLES" | grep -v '^cordcfg$')" editor)
  [ -d "$root/srv/bbs/CORDVANE" ] || fail "cordcfg example: the program directory was not made"
  [ "$(file_size "$root/work/CORDVANE.CFG")" -eq 240 ] || fail "cordcfg example: no settings written"
  [ "$(head -c 10 "$root/work/CORDVANE.CFG")" = 'C:\PB\TXT\' ] || fail "cordcfg example: the text-files directory is not set"
  [ "$(file_size "$root/work/CORDVANE/DISCS.DAT")" -eq 9760 ] || fail "cordcfg example: no catalogue in C:\\CORDVANE"
  [ "$(tr -d '\r' < "$root/work/DRIVES.CFG" | sed -n 4,6p | tr -d '\n')" = "-1 -1 -1 " ] ||
    fail "cordcfg example: drives D to F are not on"
fi
# The README's quick start on a board that has ProBoard in C:\PB and a disc
# in its CD drive; the editor's keys are those the second step names.
quick_start=$(awk '/^### Quick start/ { inside = 1; next } /^### / { inside = 0 }
                   inside && /^       / { sub(/^       /, ""); print; block = 1; next }
                   inside && block && /^$/ { print "#--"; block = 0 }' "$source_dir/README.md")
[ -n "$quick_start" ] || fail "README.md has no quick start"
keys='cC:\CORDVANE\rpC:\PB\rtC:\PB\TXT\rdd\033'
keys+='eg2\roGames CD  [online]\rfGames CD  [offline]\rcUltimate Games\ru\GAMES\SETUP.EXE\rrq'
quick_start=${quick_start//$'\n'cordcfg$'\n'/$'\n'"{ printf '%b' '${keys%%e*}'; sleep 0.3; printf '%b' 'e${keys#*e}'; } | cordcfg > /dev/null"$'\n'}
# One shell session, as a sysop types it, without the steps that need root.
quick_start="$(grep -v -e '^sudo' -e '^#--$' <<< "$quick_start")"$'\n#--'
if [ -n "$with_cordcfg" ]; then
  board=$(mktemp -d "$scratch/quick-start.XXXXXX")
  mkdir -p "$board/srv/bbs/PB/TXT" "$board/media/cdrom0/GAMES"
  : > "$board/media/cdrom0/GAMES/SETUP.EXE"
  for k in 1 2 3; do printf '%-80s%020d' "Group $k" 0; done > "$board/srv/bbs/PB/FGROUPS.PB"
  root=$(run_blocks "$quick_start" quick "$board")
  grep -q "^Drive D: ($board/media/cdrom0, directory) Ultimate Games$" "$root/out" ||
    fail "quick start: the check did not find the disc: $(cat "$root/out")"
  grep -q '|  Drive D:  Ultimate Games  ' "$board/srv/bbs/PB/TXT/CORDVANE.ASC" ||
    fail "quick start: the ASCII screen does not show the disc"
  ! grep -q $'\x01' "$board/srv/bbs/PB/TXT/CORDVANE.ANS" || fail "quick start: a placeholder is left on the ANSI screen"
  [ "$(head -c 180 "$board/srv/bbs/PB/FGROUPS.PB" | tail -c 80 | sed 's/ *$//')" = "Games CD  [online]" ] ||
    fail "quick start: group 2 is not online"
fi
echo "the manual pages' examples and the README's quick start ran in fresh directories"
