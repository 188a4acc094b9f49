#!/bin/bash
# SPDX-License-Identifier: MIT
# Installs the build into a scratch prefix and runs the installed programs
# there as a sysop would at first: the files land where they belong, stripped,
# cordvane and cordcfg from the prefix work in scratch directories, and the
# install manifest removes them all again.
# Usage: install_test.sh CMAKE BUILD-DIR SOURCE-DIR [cordcfg]
set -euo pipefail
cmake=$1 build=$2 source_dir=$3 with_cordcfg=${4:-}
. "$(dirname "$0")/programs_check.sh"

new_scratch work cordvane-install
keep_install_manifest "$build"
prefix=$work/prefix
# As the README installs: stripped.
"$cmake" --install "$build" --prefix "$prefix" --strip > "$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }
if command -v readelf >/dev/null; then
  ! readelf -S "$prefix/bin/cordvane" | grep -q '\.debug_info' || fail "cmake --install --strip left debugging information"
fi

# What is installed, and only programs in bin.
expected=(bin/cordvane share/man/man1/cordvane.1 lib/systemd/system/cordvane.service
          lib/systemd/system/cordvane.timer share/doc/cordvane/examples/cordvane.cron
          share/doc/cordvane/examples/99-cordvane-cdrom.rules share/doc/cordvane/copyright
          share/cordvane/templates/CORDVANE.ANS share/cordvane/templates/CORDVANE.ASC)
[ -n "$with_cordcfg" ] && expected+=(bin/cordcfg share/man/man1/cordcfg.1)
for file in "${expected[@]}"; do
  [ -e "$prefix/$file" ] || [ -e "$prefix/$file.gz" ] || fail "not installed: $file"
done
# What only the Debian package carries stays out of a plain install.
[ ! -e "$prefix/share/lintian" ] || fail "a plain install put lintian overrides in share/lintian"
for program in "$prefix"/bin/*; do
  case $(basename "$program") in
    cordvane | cordcfg) [ -x "$program" ] || fail "$program is not executable" ;;
    *) fail "unexpected program installed: $program" ;;
  esac
done

# An installed manual page opens as a manual page.
page=$(ls "$prefix"/share/man/man1/cordvane.1*)
case $page in
  *.gz) head=$(gzip -dc "$page" | grep -m1 '^\.TH') ;;
  *) head=$(grep -m1 '^\.TH' "$page") ;;
esac
[[ $head == '.TH CORDVANE 1 '* ]] || fail "installed cordvane.1 has no .TH line: $head"

check_cordvane_empty_dir "$prefix/bin/cordvane"
check_cordvane_example "$prefix/bin/cordvane" "$source_dir"
if [ -n "$with_cordcfg" ]; then
  check_cordcfg_first_start "$prefix/bin/cordcfg" "$prefix/bin/cordvane"
fi

# The README's uninstall removes every file the install put there.
xargs rm -f < "$build/install_manifest.txt"
left=$(find "$prefix" ! -type d)
[ -z "$left" ] || fail "the install manifest's uninstall left: $left"
echo "installed into $prefix, ran the programs from there, and uninstalled"
