#!/bin/bash
# Builds the Debian package into a scratch directory, checks its control
# fields, unpacks it into a scratch root and runs both programs from there.
# Usage: package_test.sh CPACK BUILD-DIR SOURCE-DIR [cordcfg]
# Exits 77 (skipped) without dpkg.
set -euo pipefail
cpack=$1 build=$2 source_dir=$3 with_cordcfg=${4:-}
. "$(dirname "$0")/programs_check.sh"

if ! command -v dpkg-deb >/dev/null || ! command -v dpkg >/dev/null; then
  echo "dpkg is not installed: skipped"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/cordvane-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
debs=("$work"/out/cordvane_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single cordvane_*.deb: $(ls "$work/out")"
deb=${debs[0]}

# Control fields: name, version, and the libraries the programs link.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = cordvane ] || fail "Package is $(field Package)"
[[ $(field Version) == 1.0* ]] || fail "Version is $(field Version)"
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

# Unpacked into a scratch root, the programs run from there.
dpkg -x "$deb" "$work/root"
check_cordvane_empty_dir "$work/root/usr/bin/cordvane"
check_cordvane_example "$work/root/usr/bin/cordvane" "$source_dir"
if [ -n "$with_cordcfg" ]; then
  check_cordcfg_first_start "$work/root/usr/bin/cordcfg" "$work/root/usr/bin/cordvane"
fi
echo "built $(basename "$deb"), unpacked it and ran the programs from it"
