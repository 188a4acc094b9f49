# SPDX-License-Identifier: MIT
# Shell functions shared by the shipping tests: runs an installed cordvane and
# cordcfg in scratch directories and checks what a sysop's first steps give.
# shellcheck shell=bash
# Sourced; each function prints what went wrong and returns non-zero.

# Scratch directories of the test: all removed when it ends, fails or is
# interrupted (an interrupted test ends through the EXIT trap as well).
cord_scratch=()
cord_restore=()
remove_scratch() {
  local command
  for command in "${cord_restore[@]}"; do eval "$command"; done
  rm -rf "${cord_scratch[@]}"
}
trap remove_scratch EXIT
for signal in HUP INT PIPE TERM; do trap "exit $((128 + $(kill -l "$signal")))" "$signal"; done
# Makes a scratch directory whose name starts with `$2` and puts its path in
# the variable named `$1`.
new_scratch() {
  local made
  made=$(mktemp -d "${TMPDIR:-/tmp}/$2.XXXXXX")
  cord_scratch+=("$made")
  printf -v "$1" '%s' "$made"
}

# Puts the build directory `$1`'s install_manifest.txt back when the test
# ends: the test's own installs overwrite it, and a sysop's uninstall reads it.
keep_install_manifest() {
  local manifest=$1/install_manifest.txt saved
  new_scratch saved cordvane-manifest
  if [ -e "$manifest" ]; then
    cp -p "$manifest" "$saved/"
    cord_restore+=("cp -p '$saved/install_manifest.txt' '$manifest'")
  else
    cord_restore+=("rm -f '$manifest'")
  fi
}

# The size of a file in bytes.
file_size() { stat -c %s "$1"; }

# Fails the test with a message.
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Skips the test (status 77) saying why, and notes the reason where the test
# run lists its skips (CORD_SKIP_LOG).
skip() {
  echo "$*: skipped"
  [ -z "${CORD_SKIP_LOG:-}" ] || echo "$(basename "$0"): $*" >> "$CORD_SKIP_LOG"
  exit 77
}

# cordvane in an empty directory: the error line and where it looked, status 0,
# nothing created.
check_cordvane_empty_dir() {
  local cordvane=$1 dir status out
  new_scratch dir cordvane-empty
  out=$(cd "$dir" && "$cordvane" < /dev/null) && status=0 || status=$?
  [ "$status" -eq 0 ] || fail "cordvane exited with $status in an empty directory"
  [ "$out" = "ERROR: CORDVANE.CFG not found in current directory! Run CORDCFG!
C:\CORDVANE.CFG ($(cd "$dir" && pwd -P)/CORDVANE.CFG): No such file or directory" ] ||
    fail "cordvane in an empty directory printed: $out"
  [ -z "$(ls -A "$dir")" ] || fail "cordvane created files in an empty directory: $(ls -A "$dir")"
}

# cordcfg quitting at once in an empty directory: the three files at their
# sizes, then cordvane there stops at the clash of its two directories.
check_cordcfg_first_start() {
  local cordcfg=$1 cordvane=$2 dir status out
  new_scratch dir cordcfg-first
  (cd "$dir" && printf q | "$cordcfg" > screen.txt) && status=0 || status=$?
  [ "$status" -eq 0 ] || fail "cordcfg exited with $status"
  grep -q '^<Q>uit to DOS' "$dir/screen.txt" || fail "cordcfg showed no main menu: $(cat "$dir/screen.txt")"
  [ -f "$dir/CORDVANE.CFG" ] && [ "$(file_size "$dir/CORDVANE.CFG")" -eq 240 ] ||
    fail "CORDVANE.CFG missing or not 240 bytes"
  [ -f "$dir/DRIVES.CFG" ] && [ "$(file_size "$dir/DRIVES.CFG")" -eq 130 ] ||
    fail "DRIVES.CFG missing or not 130 bytes"
  [ "$(tr -d '\r' < "$dir/DRIVES.CFG" | grep -c '^ 0 $')" -eq 26 ] ||
    fail "DRIVES.CFG is not 26 lines of drives switched off"
  [ -f "$dir/DISCS.DAT" ] && [ "$(file_size "$dir/DISCS.DAT")" -eq 9760 ] ||
    fail "DISCS.DAT missing or not 9760 bytes"
  out=$(cd "$dir" && "$cordvane" < /dev/null)
  [ "$out" = "ERROR: Textfiles directory is the Cordvane directory! Run CORDCFG!" ] ||
    fail "cordvane after a first cordcfg printed: $out"
}

# cordvane on the bundled example board: the disc in D: is found.
check_cordvane_example() {
  local cordvane=$1 source_dir=$2 dir out
  new_scratch dir cordvane-board
  out=$("$source_dir/examples/run-example.sh" "$cordvane" "$dir/board") ||
    fail "the example run failed: $out"
  grep -q 'Drive D:  Ultimate Shareware Games' "$dir/board/c/PB/TXT/CORDVANE.ASC" ||
    fail "the example board's screen does not show the disc in D:"
  grep -q 'Drive F:  Unrecognized CD!' "$dir/board/c/PB/TXT/CORDVANE.ASC" ||
    fail "the example board's empty drive F: is not shown as unrecognized"
}
