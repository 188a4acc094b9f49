#!/bin/bash
# SPDX-License-Identifier: MIT
# The shipped service's device sandbox, as far as a machine without systemd
# running can show it: the example board, its D: mapped to a CD device, is
# updated by the board user with the groups the unit gives (its own and
# SupplementaryGroups=), in a mount namespace whose /dev holds only what the
# unit lets it open: DevicePolicy=closed's null, zero, full, random, urandom
# and tty, and the block devices of each DeviceAllow=block-NAME class, as the
# host has them. The CD device is a loop device over an image of the disc,
# with a CD drive's owner, group and mode (root:cdrom 0660). The run reads the
# disc; the same run without the cdrom group (as PrivateUsers=yes would leave
# it) cannot, and says so. The kernel's device filter itself (DevicePolicy=,
# DeviceAllow=) is systemd's and is not exercised here.
# Usage: unit_sandbox_test.sh SOURCE-DIR PATH-TO-CORDVANE
set -euo pipefail
source_dir=$1 cordvane=$(realpath "$2")
here=$(dirname "$0")
. "$here/programs_check.sh"
service=$source_dir/contrib/cordvane.service
PATH=$PATH:/usr/sbin:/sbin

[ "$(id -u)" -eq 0 ] || skip "a loop device and a mount namespace need root"
for tool in unshare setpriv losetup genisoimage mknod; do
  command -v "$tool" > /dev/null || skip "$tool is not installed"
done

# What the unit allows, read from it.
grep -qx 'DevicePolicy=closed' "$service" || fail "the service does not close its devices"
grep -q '^PrivateDevices=yes' "$service" && fail "PrivateDevices=yes leaves the service no CD drive"
grep -q '^PrivateUsers=yes' "$service" && fail "PrivateUsers=yes unmaps the cdrom group"
classes=$(sed -n 's/^DeviceAllow=block-\([a-z0-9]*\) r$/\1/p' "$service")
[[ " $(echo $classes) " == *" sr "* && " $(echo $classes) " == *" loop "* ]] ||
  fail "the service does not let the CD drives and loop devices be read: $classes"
groups=$(sed -n 's/^SupplementaryGroups=//p' "$service")
[ "$groups" = cdrom ] || fail "the service's supplementary groups are not cdrom: $groups"
cdrom_gid=$(getent group cdrom | cut -d: -f3) || skip "this machine has no group cdrom"

new_scratch work cordvane-sandbox
chmod 755 "$work"
cp -a "$source_dir/examples/board/." "$work/board/"
mkdir -p "$work/board/cdrom3"
genisoimage -quiet -o "$work/disc.iso" "$work/board/cdrom1" 2>/dev/null ||
  fail "genisoimage could not make the disc's image"
loop=$(losetup -f --show -r "$work/disc.iso" 2>&1) || skip "no loop device to be had here: $loop"
cord_restore+=("losetup -d '$loop'")
ln -sfn /dev/sr0 "$work/board/c/CORDVANE/dosdevices/d:"
board_user=65534
chown -R "$board_user:$board_user" "$work/board"

# The /dev the unit leaves: its standard devices, each allowed block class's
# devices as the host has them, and the loop device as the CD drive sr0.
read -r loop_major loop_minor < <(stat -L -c '%t %T' "$loop")
cat > "$work/sandbox.sh" << EOF
set -eu
host=$work/host-dev
mkdir -p "\$host"
mount --bind /dev "\$host"
mount -t tmpfs -o mode=0755 sandbox-dev /dev
for name in null zero full random urandom tty; do
  set -- \$(stat -L -c '%t %T' \$host/\$name)
  mknod -m 0666 /dev/\$name c \$((0x\$1)) \$((0x\$2))
done
for class in $(echo $classes); do
  major=\$(awk -v c="\$class" '/^Block devices:/ {b = 1; next} b && \$2 == c {print \$1}' /proc/devices)
  [ -n "\$major" ] || continue
  for node in \$host/*; do
    [ -b "\$node" ] || continue
    [ "\$((0x\$(stat -c %t "\$node")))" = "\$major" ] || continue
    mknod -m "\$(stat -c %a "\$node")" "/dev/\${node##*/}" b "\$major" "\$((0x\$(stat -c %T "\$node")))"
    chown "\$(stat -c %u:%g "\$node")" "/dev/\${node##*/}"
  done
done
mknod -m 0660 /dev/sr0 b $((0x$loop_major)) $((0x$loop_minor))
chown root:cdrom /dev/sr0
cd "$work/board/c/CORDVANE"
echo "devices:" \$(ls /dev)
echo "with the unit's groups:"
setpriv --reuid=$board_user --regid=$board_user --groups=$cdrom_gid -- "$cordvane" --check || true
echo "without the cdrom group:"
setpriv --reuid=$board_user --regid=$board_user --clear-groups -- "$cordvane" --check || true
echo "a run with the unit's groups:"
status=0
setpriv --reuid=$board_user --regid=$board_user --groups=$cdrom_gid -- "$cordvane" --exit-status || status=\$?
echo "status \$status"
EOF
out=$(unshare -m --propagation private sh "$work/sandbox.sh" 2>&1) || fail "the sandboxed run failed: $out"
echo "$out"
with=$(sed -n '/^with the unit/,/^without/p' <<< "$out")
without=$(sed -n '/^without/,/^a run/p' <<< "$out")
[[ $with == *"Drive D: (/dev/sr0, CD device) Ultimate Shareware Games"* ]] ||
  fail "the board user with the unit's groups does not read the CD device"
[[ $without == *"Drive D: is broken"*"/dev/sr0 may not be read"*"adduser"*"cdrom"* &&
   $without == *"Drive D: (/dev/sr0, broken) Unrecognized CD!"* ]] ||
  fail "without the cdrom group the CD device is read, or the reason is not given"
[[ $out == *"status 0"* ]] || fail "the sandboxed run did not end with status 0"
grep -q 'Ultimate Shareware Games' "$work/board/c/PB/TXT/"*.ASC 2>/dev/null ||
  grep -rqa 'Ultimate Shareware Games' "$work/board/c/PB/TXT/" ||
  fail "the sandboxed run did not put the disc on the screens"
echo "the board user reads a CD device in the unit's /dev with its groups, and not without them"
