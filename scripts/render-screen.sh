#!/bin/bash
# SPDX-License-Identifier: MIT
# Renders the bundled example board's ANSI caller screen to a PNG with
# ansilove: the board is updated in a scratch directory first, so the picture
# shows what a fresh run writes to C:\PB\TXT\CORDVANE.ANS.
# Usage: render-screen.sh [PATH-TO-CORDVANE [OUTPUT.png]]
#   defaults: build/default/cordvane and docs/cordvane-ans.png
# Exits 77 when ansilove is not installed (Debian package ansilove).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
cordvane=${1:-$here/build/default/cordvane}
output=${2:-$here/docs/cordvane-ans.png}

if ! command -v ansilove >/dev/null; then
  echo "render-screen.sh: ansilove is not installed (apt-get install ansilove)" >&2
  # Noted where a test run lists its skips.
  [ -z "${CORD_SKIP_LOG:-}" ] || echo "render-screen.sh: ansilove is not installed" >> "$CORD_SKIP_LOG"
  exit 77
fi
if [ ! -x "$cordvane" ]; then
  echo "render-screen.sh: no cordvane at $cordvane; build it first" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/cordvane-render.XXXXXX")
trap 'rm -rf "$work"' EXIT
# An interrupted run ends through the EXIT trap as well.
for signal in HUP INT PIPE TERM; do trap "exit $((128 + $(kill -l "$signal")))" "$signal"; done

"$here/examples/run-example.sh" "$cordvane" "$work/board" > "$work/run.log"
screen="$work/board/c/PB/TXT/CORDVANE.ANS"
if [ ! -s "$screen" ]; then
  cat "$work/run.log" >&2
  echo "render-screen.sh: the run wrote no ANSI screen" >&2
  exit 1
fi

mkdir -p "$(dirname "$output")"
# ansilove names the output itself unless told; -q keeps it quiet.
ansilove -q -o "$work/screen.png" "$screen"
# A PNG starts with 89 50 4E 47.
if [ "$(head -c 4 "$work/screen.png" | od -An -tx1 | tr -d ' \n')" != 89504e47 ]; then
  echo "render-screen.sh: ansilove wrote no PNG" >&2
  exit 1
fi
cp "$work/screen.png" "$output"
echo "Rendered $output"
