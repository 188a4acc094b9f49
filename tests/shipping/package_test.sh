#!/bin/bash
# SPDX-License-Identifier: MIT
# Builds the Debian package into a scratch directory, checks its control
# fields, its documents and, for a release build, the hardening of its
# programs and what lintian says; unpacks it into a scratch root and runs
# both programs from there.
# Usage: package_test.sh CPACK BUILD-DIR SOURCE-DIR VERSION [cordcfg [hardened]]
# Exits 77 (skipped) without dpkg.
set -euo pipefail
cpack=$1 build=$2 source_dir=$3 version=$4 with_cordcfg=${5:-} hardened=${6:-}
. "$(dirname "$0")/programs_check.sh"

if ! command -v dpkg-deb >/dev/null || ! command -v dpkg >/dev/null; then
  skip "dpkg is not installed"
fi

new_scratch work cordvane-package
keep_install_manifest "$build"
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
debs=("$work"/out/cordvane_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single cordvane_*.deb: $(ls "$work/out")"
deb=${debs[0]}

# Control fields: name, version, and the libraries the programs link.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = cordvane ] || fail "Package is $(field Package)"
[[ $(field Version) == "$version"-* ]] || fail "Version is $(field Version), not $version-*"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
wanted=(libc6 libstdc++6)
[ -n "$with_cordcfg" ] && wanted+=(libncursesw6 libtinfo6)
for library in "${wanted[@]}"; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

# The files a sysop gets, under /usr.
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/cordvane ./usr/share/man/man1/cordvane.1 ./usr/lib/systemd/system/cordvane.timer; do
  grep -q " $file" <<< "$contents" || fail "package lacks $file"
done
if [ -n "$with_cordcfg" ]; then
  grep -q ' ./usr/bin/cordcfg' <<< "$contents" || fail "package lacks ./usr/bin/cordcfg"
fi

# The documents Debian asks for: the licence in the machine-readable format
# and both changelogs, the package's naming this very version.
dpkg -x "$deb" "$work/root"
doc=$work/root/usr/share/doc/cordvane
head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not in the machine-readable format"
grep -q '^License: Expat$' "$doc/copyright" || fail "copyright names no Expat (MIT) licence"
gzip -dc "$doc/changelog.gz" | grep -q "^## $version " || fail "changelog.gz has no entry for $version"
top=$(gzip -dc "$doc/changelog.Debian.gz" | head -n 1)
[[ $top == "cordvane ($(field Version)) "* ]] ||
  fail "changelog.Debian.gz starts with '$top', not the package version $(field Version)"

if [ -n "$hardened" ]; then
  # Every program as Debian's hardening makes it: position-independent, all
  # symbols bound at start, fortified string and memory calls, canaries.
  for program in "$work"/root/usr/bin/*; do
    name=$(basename "$program")
    readelf -hW "$program" | grep -q 'Type: *DYN' || fail "$name is not position-independent"
    readelf -dW "$program" | grep -q 'FLAGS.*BIND_NOW' || fail "$name is not bound at start (BIND_NOW)"
    readelf -lW "$program" | grep -q GNU_RELRO || fail "$name has no read-only relocations (RELRO)"
    symbols=$(readelf --dyn-syms -W "$program")
    grep -q '__[a-z_]*_chk@' <<< "$symbols" || fail "$name calls no fortified function"
    grep -q '__stack_chk_fail@' <<< "$symbols" || fail "$name has no stack protector"
  done
  # lintian as a Debian maintainer runs it: nothing from errors to pedantic,
  # apart from what packaging/lintian-overrides explains.
  if command -v lintian >/dev/null; then
    # lintian leaves a temporary file behind: it goes with the scratch directory.
    TMPDIR=$work lintian -EvIL +pedantic --fail-on error,warning,info,pedantic "$deb" > "$work/lintian.log" 2>&1 ||
      { grep -v '^N: ' "$work/lintian.log" >&2; fail "lintian complains about the package"; }
  else
    echo "lintian is not installed: the package was not linted"
  fi
fi

# Unpacked into a scratch root, the programs run from there.
check_cordvane_empty_dir "$work/root/usr/bin/cordvane"
check_cordvane_example "$work/root/usr/bin/cordvane" "$source_dir"
if [ -n "$with_cordcfg" ]; then
  check_cordcfg_first_start "$work/root/usr/bin/cordcfg" "$work/root/usr/bin/cordvane"
fi
echo "built $(basename "$deb"), unpacked it and ran the programs from it"
