#!/bin/bash
# SPDX-License-Identifier: MIT
# The scheduling files in contrib/ are read the way their programs read them:
# the systemd units by systemd-analyze verify (where it is installed, else by
# a parse check), the cron file and the udev rule by parse checks. Broken
# copies of each must be refused, so the checks cannot pass by accident.
# Usage: contrib_test.sh SOURCE-DIR PATH-TO-CORDVANE
set -euo pipefail
source_dir=$1 cordvane=$2
here=$(dirname "$0")
. "$here/programs_check.sh"
. "$here/contrib_checks.sh"
contrib=$source_dir/contrib

new_scratch work cordvane-contrib

# The units as shipped, but with the program this build made, which
# systemd-analyze insists on finding.
units() {
  local dir=$1
  mkdir -p "$dir"
  sed "s|^ExecStart=cordvane |ExecStart=$cordvane |" "$contrib/cordvane.service" > "$dir/cordvane.service"
  cp "$contrib/cordvane.timer" "$dir/cordvane.timer"
}
# Every word from systemd-analyze is a complaint.
verify_units() {
  local dir=$1 out
  if command -v systemd-analyze >/dev/null; then
    out=$(systemd-analyze verify --man=no "$dir/cordvane.service" "$dir/cordvane.timer" 2>&1) &&
      [ -z "$out" ] || { echo "$out"; return 1; }
  else
    check_unit "$dir/cordvane.service" && check_unit "$dir/cordvane.timer"
  fi
}

grep -q '^ExecStart=cordvane --exit-status$' "$contrib/cordvane.service" ||
  fail "the service does not run cordvane --exit-status"
grep -q '^WorkingDirectory=/' "$contrib/cordvane.service" || fail "the service sets no WorkingDirectory"
grep -q '^Type=oneshot$' "$contrib/cordvane.service" || fail "the service is not a oneshot"
grep -q '^OnCalendar=\*:0/5$' "$contrib/cordvane.timer" || fail "the timer does not fire every 5 minutes"
grep -q 'systemctl --no-block start cordvane.service' "$contrib/99-cordvane-cdrom.rules" ||
  fail "the udev rule does not start cordvane.service"

units "$work/good"
out=$(verify_units "$work/good") || fail "the shipped units do not verify: $out"
# The sandbox: run as a named user, never as root, with the rest of the
# system out of reach.
service=$contrib/cordvane.service
grep -q '^User=' "$service" && fail "the service names a user itself (the sysop's drop-in does)"
for setting in ProtectSystem=strict ProtectHome=read-only PrivateNetwork=yes DevicePolicy=closed \
               PrivateTmp=yes NoNewPrivileges=yes CapabilityBoundingSet= SystemCallFilter=@system-service \
               'DeviceAllow=block-sr r' 'DeviceAllow=block-loop r' SupplementaryGroups=cdrom; do
  grep -qx "$setting" "$service" || fail "the service lacks $setting"
done
# A CD drive or loop device the map names is read: no private /dev without
# them, no user namespace that unmaps the cdrom group.
grep -Eq '^(PrivateDevices|PrivateUsers)=(yes|true|on|1)' "$service" &&
  fail "the service hides the CD devices or unmaps the cdrom group"
# No lock another user could hold: runs at once are safe, and a lock on a
# directory or file anyone may read lets anyone stop the updates.
grep -q '^[^#]*CORDVANE && cordvane --exit-status$' "$contrib/cordvane.cron" ||
  fail "the cron job is not the plain run asking for the exit status"
grep -q '^[^#]*flock' "$contrib/cordvane.cron" && fail "the cron job takes a lock another user could hold"

# The service's own check of its user, as systemd runs it ($$ is a $): it
# refuses root with a message and lets another user by.
refuse=$(sed -n 's/^ExecStartPre=\/bin\/sh -c //p' "$service" | sed "s/^'//; s/'\$//; s/\\$\\$/\$/g")
[ -n "$refuse" ] || fail "the service does not check its user before the run"
if [ "$(id -u)" -eq 0 ]; then
  out=$(sh -c "$refuse" 2>&1) && fail "the user check let root by"
  [[ $out == *"User="* ]] || fail "the user check refused root without saying why: $out"
  if command -v setpriv >/dev/null; then
    setpriv --reuid=65534 --regid=65534 --clear-groups sh -c "$refuse" ||
      fail "the user check refused a user other than root"
  fi
else
  sh -c "$refuse" || fail "the user check refused a user other than root"
fi

# The README's drop-in applied, the service's exposure is at most 2.0.
dropin=$(awk '/^and in the editor, with your own user and paths:$/ {take = 1; next}
              take && /^    / {sub(/^    /, ""); print; next}
              take && NF {exit}' "$source_dir/README.md")
[[ $dropin == "[Service]"* && $dropin == *"User="* && $dropin == *"ReadWritePaths="* &&
   $dropin == *"WorkingDirectory="* ]] || fail "the README shows no whole drop-in: $dropin"
if command -v systemd-analyze >/dev/null; then
  units "$work/sandboxed"
  printf '\n%s\n' "$dropin" >> "$work/sandboxed/cordvane.service"
  out=$(systemd-analyze verify --man=no "$work/sandboxed/cordvane.service" 2>&1) && [ -z "$out" ] ||
    fail "the service with the README's drop-in does not verify: $out"
  exposure=$(systemd-analyze security --offline=yes --no-pager "$work/sandboxed/cordvane.service" 2>&1 |
             sed -n 's/.*Overall exposure level for cordvane.service: \([0-9.]*\).*/\1/p')
  [ -n "$exposure" ] || fail "systemd-analyze security gave no exposure"
  awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }' || fail "the service's exposure is $exposure, above 2.0"
  echo "exposure of the service with the README's drop-in: $exposure"
  # A copy without the sandbox is rated worse, so the figure is the sandbox's.
  units "$work/open"
  sed -i '/^ProtectSystem=/,$d' "$work/open/cordvane.service"
  open=$(systemd-analyze security --offline=yes --no-pager "$work/open/cordvane.service" 2>&1 |
         sed -n 's/.*Overall exposure level for cordvane.service: \([0-9.]*\).*/\1/p')
  awk -v e="$open" 'BEGIN { exit !(e > 2.0) }' || fail "the service without its sandbox is rated $open"
fi

check_unit "$work/good/cordvane.service" || fail "the service fails the parse check"
check_unit "$work/good/cordvane.timer" || fail "the timer fails the parse check"
check_cron "$contrib/cordvane.cron" || fail "the cron file fails its check"
check_udev "$contrib/99-cordvane-cdrom.rules" || fail "the udev rule fails its check"

# Broken copies: each must be refused.
units "$work/bad-type"
sed -i 's/^Type=oneshot/Type=oneshoot/' "$work/bad-type/cordvane.service"
verify_units "$work/bad-type" > /dev/null && [ -n "$(command -v systemd-analyze)" ] &&
  fail "a service of an unknown type verified"
units "$work/bad-calendar"
sed -i 's|^OnCalendar=.*|OnCalendar=*:0/75x|' "$work/bad-calendar/cordvane.timer"
verify_units "$work/bad-calendar" > /dev/null && [ -n "$(command -v systemd-analyze)" ] &&
  fail "a timer with a broken calendar verified"
units "$work/bad-line"
sed -i 's/^\[Service\]/Service/' "$work/bad-line/cordvane.service"
check_unit "$work/bad-line/cordvane.service" > /dev/null && fail "a unit without its [Service] header passed"
units "$work/no-exec"
sed -i '/^ExecStart=/d' "$work/no-exec/cordvane.service"
check_unit "$work/no-exec/cordvane.service" > /dev/null && fail "a service without ExecStart passed"

bad_cron() {  # line to put in place of the job line, what is wrong with it
  sed "s|^\*/5 .*|$1|" "$contrib/cordvane.cron" > "$work/cron"
  check_cron "$work/cron" > /dev/null && fail "a cron file with $2 passed"
  return 0
}
bad_cron '*/5 * * * * * bbs cordvane' "a sixth time field"
bad_cron '61 * * * * bbs cordvane' "minute 61"
bad_cron '*/0 * * * * bbs cordvane' "a step of 0"
bad_cron '*/5 * * 13 * bbs cordvane' "month 13"
bad_cron '*/5 * * * * bbs' "no command"
printf '*/5 * * * * bbs cordvane' > "$work/cron"
check_cron "$work/cron" > /dev/null && fail "a cron file without its last newline passed"

bad_udev() {  # rule, what is wrong with it
  printf '%s\n' "$1" > "$work/rules"
  check_udev "$work/rules" > /dev/null && fail "a udev rule with $2 passed"
  return 0
}
bad_udev 'ACTION="change", RUN+="/bin/true"' "an assignment to ACTION"
bad_udev 'ACTION=="change", RUN=="/bin/true"' "a match on RUN"
bad_udev 'ACTION=="change" RUN+="/bin/true"' "a missing comma"
bad_udev 'ACTION=="change", RUN+="/bin/true' "an open quote"
bad_udev 'ACTION=="change", RUN+="systemctl start cordvane.service"' "a relative RUN program"
bad_udev 'RUN+="/bin/true"' "no match"

echo "units, cron file and udev rule pass; their broken copies are refused"
