#!/bin/bash
# SPDX-License-Identifier: MIT
# Terminal traffic and idle load of the configuration editor, measured on a
# real terminal emulator (a private tmux server, 80 x 25): the bytes the
# editor sends for one typed character in a line entry and for a main-menu
# key that changes nothing, and its processor time while the drive letter
# toggler waits for a key. Each figure is checked against its budget.
#
# usage: bench/editor-traffic.sh PATH-TO-CORDCFG [IDLE_SECONDS]
# Exits 1 when a budget is exceeded.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 PATH-TO-CORDCFG [IDLE_SECONDS]" >&2
  exit 2
fi
cordcfg=$(realpath "$1")
idle_seconds=${2:-10}
command -v tmux >/dev/null || { echo "$0: needs tmux" >&2; exit 2; }

work=$(mktemp -d /tmp/cord-editor-XXXXXX)
socket="$work/tmux.socket"
tmux_() { tmux -S "$socket" "$@"; }
cleanup() {
  tmux_ kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# An interrupted run ends through the EXIT trap as well.
for signal in HUP INT PIPE TERM; do trap "exit $((128 + $(kill -l "$signal")))" "$signal"; done

# A first start in an empty directory; everything the pane shows is logged.
mkdir "$work/board"
printf '%s\n' "set -g status off" "set -g default-size 80x25" "set -g default-shell /bin/sh" \
  "set -g default-terminal tmux-256color" > "$work/tmux.conf"
tmux -u -S "$socket" -f "$work/tmux.conf" new-session -d -x 80 -y 25 -s cord \
  "cd '$work/board' && exec '$cordcfg'"
log="$work/pane.log"
: > "$log"
tmux_ pipe-pane -o -t cord "cat >> '$log'"

# Waits until the pane shows `text`.
wait_for() {
  for ((i = 0; i < 250; i++)); do
    if tmux_ capture-pane -p -t cord | grep -qF -- "$1"; then return 0; fi
    sleep 0.02
  done
  echo "$0: the editor never showed: $1" >&2
  exit 1
}
# Waits until the editor has sent nothing for 300 ms; prints the log's size.
settled() {
  local size last=-1 same=0
  while [ "$same" -lt 6 ]; do
    size=$(stat -c %s "$log")
    if [ "$size" = "$last" ]; then same=$((same + 1)); else same=0; last=$size; fi
    sleep 0.05
  done
  echo "$last"
}
# The bytes the editor sends for the keys given to tmux send-keys.
traffic() {
  local before after
  before=$(settled)
  tmux_ send-keys -t cord "$@"
  after=$(settled)
  echo $((after - before))
}

failed=0
verdict() {  # name measured budget holds(0/1)
  local mark=PASS
  if [ "$4" != 1 ]; then mark=OVER; failed=1; fi
  printf '  %-52s %12s   budget %-10s %s\n' "$1" "$2" "$3" "$mark"
}

wait_for "Select:"
echo "Editor terminal traffic (tmux pipe-pane, TERM=tmux-256color, 80 x 25):"

# The main menu drawn again after keys that change nothing, the worst of five.
menu=0
for key in x 1 z '?' m; do
  n=$(traffic -l "$key")
  [ "$n" -gt "$menu" ] && menu=$n
done
verdict "main menu redrawn after a key changing nothing" "$menu B" "0 B" \
  "$([ "$menu" -le 0 ] && echo 1 || echo 0)"

# One character typed in a line entry (the Cordvane directory), the worst of
# ten, typed one by one.
tmux_ send-keys -t cord -l c
wait_for "Cordvane Directory:"
typed=0
for key in C : '\' B B S '\' C V 1; do
  n=$(traffic -l "$key")
  [ "$n" -gt "$typed" ] && typed=$n
done
verdict "one character typed in a line entry" "$typed B" "<= 33 B" \
  "$([ "$typed" -le 33 ] && echo 1 || echo 0)"
tmux_ send-keys -t cord Enter
wait_for "Select:"

# The drive letter toggler waiting for a key.
tmux_ send-keys -t cord -l d
wait_for "Type Letter to Toggle, ESC when done"
settled >/dev/null
pid=$(tmux_ display-message -p -t cord '#{pane_pid}')
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
before=$(ticks)
sleep "$idle_seconds"
used=$(( $(ticks) - before ))
hz=$(getconf CLK_TCK)
percent=$(awk -v u="$used" -v hz="$hz" -v s="$idle_seconds" 'BEGIN { printf "%.2f", 100 * u / (hz * s) }')
verdict "toggler idle, share of one core over ${idle_seconds} s" "${percent}%" "< 0.5%" \
  "$(awk -v p="$percent" 'BEGIN { print (p < 0.5) ? 1 : 0 }')"

tmux_ send-keys -t cord Escape
sleep 0.2
wait_for "Select:"
tmux_ send-keys -t cord -l q
exit "$failed"
