#!/bin/bash
# SPDX-License-Identifier: MIT
# The manual pages, as the build fills them in, render without a single groff
# warning and pass mandoc's lint where mandoc is installed, and together they
# name every message the programs print, so a new message cannot go out
# undocumented. Usage: manpages_test.sh SOURCE-DIR MAN-DIR (the build's man/).
# Exits 77 without groff.
set -euo pipefail
source_dir=$1 man_dir=$2
. "$(dirname "$0")/programs_check.sh"

if ! command -v groff >/dev/null; then
  skip "groff is not installed (Debian package groff-base)"
fi

pages=("$man_dir/cordvane.1" "$man_dir/cordcfg.1")
for page in "${pages[@]}"; do
  warnings=$(groff -ww -man -Tutf8 "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$page") renders with warnings: $warnings"
  if command -v mandoc >/dev/null; then
    # Every message, down to style hints, is a complaint.
    warnings=$(mandoc -Tlint "$page" 2>&1) || true
    [ -z "$warnings" ] || fail "mandoc -Tlint $(basename "$page"): $warnings"
  fi
  if command -v man >/dev/null; then
    warnings=$(MANWIDTH=80 man --warnings=w -l "$page" 2>&1 >/dev/null) || true
    [ -z "$warnings" ] || fail "man -l $(basename "$page") warns: $warnings"
  fi
  grep -q '^\.SH EXIT STATUS' "$page" || fail "$(basename "$page") has no EXIT STATUS section"
  ! grep -n '@[A-Z_]*@' "$page" || fail "$(basename "$page") keeps a placeholder CMake did not fill in"
done

# The rendered text of a page on one very long line per paragraph, without
# overstriking, blanks run together: messages are never broken across lines.
rendered() {
  groff -man -Tascii -rLL=2000n -P-bcu "$1" 2>/dev/null | sed 's/.\x08//g' | tr -s ' \n' '  '
}
updater_text=$(rendered "${pages[0]}")
editor_text=$(rendered "${pages[1]}")

# The texts of the program's own messages, as the sources spell them.
messages_of() {
  sed -n 's/.*"\(ERROR: [^"]*\)".*/\1/p' "$@"
}
mapfile -t updater_messages < <(messages_of "$source_dir/src/updater/update_run.h")
[ ${#updater_messages[@]} -ge 4 ] || fail "found only ${#updater_messages[@]} ERROR lines in update_run.h"
mapfile -t failure_messages < <(sed -n 's/.*case [0-9]*: return "\([^"]*\)";.*/\1/p' \
  "$source_dir/src/base/failure.cpp"; echo "Unprintable error")
[ ${#failure_messages[@]} -ge 19 ] || fail "found only ${#failure_messages[@]} failure messages"
editor_messages=("Redo from start" "Overflow" "*Break*" "Hit any key to return to system" STOP)

missing=()
for message in "${updater_messages[@]}" "${failure_messages[@]}" "Unrecognized CD!" \
               "Hit any key to return to system"; do
  [[ $updater_text == *"$message"* ]] || missing+=("cordvane.1: $message")
done
for message in "${failure_messages[@]}" "${editor_messages[@]}"; do
  [[ $editor_text == *"$message"* ]] || missing+=("cordcfg.1: $message")
done
# The start-up lines of the drive map, as both pages give them.
for message in "lies outside drive C:" "cannot open the start directory" "which does not exist" \
               "cannot read the drive map" "the current directory cannot be read"; do
  [[ $updater_text == *"$message"* ]] || missing+=("cordvane.1: $message")
  [[ $editor_text == *"$message"* ]] || missing+=("cordcfg.1: $message")
done
# Every failure number in the updater's list.
for number in $(sed -n 's/.*case \([0-9]*\): return.*/\1/p' "$source_dir/src/base/failure.cpp"); do
  [[ $updater_text == *" $number "* ]] || missing+=("cordvane.1: failure $number")
done
if [ ${#missing[@]} -gt 0 ]; then
  printf 'not in the manual: %s\n' "${missing[@]}" >&2
  exit 1
fi
echo "both pages render cleanly and name all $(( ${#updater_messages[@]} + ${#failure_messages[@]} )) messages"
