#!/bin/bash
# SPDX-License-Identifier: MIT
# Every source, build and script file of the tree names its licence in an
# SPDX line at its top (after a #! line), and that licence is the one in
# LICENSE. Usage: licence_test.sh SOURCE-DIR. The files are those git tracks,
# or the same kinds found in the tree where it is no git checkout (a tarball,
# a copy, a clone another user owns).
set -euo pipefail
source_dir=$1
. "$(dirname "$0")/programs_check.sh"

cd "$source_dir"
grep -q '^MIT License' LICENSE || fail "LICENSE is not the MIT licence"
patterns=('src/*.h' 'src/*.cpp' 'src/*.in' 'tests/*.h' 'tests/*.cpp' 'tests/*.sh'
          'fuzz/*.h' 'fuzz/*.cpp' 'bench/*.h' 'bench/*.cpp' 'bench/*.sh' 'scripts/*.sh'
          'examples/*.sh' 'cmake/*.cmake' 'CMakeLists.txt' '.ci/run')
if ! files=$(git -c safe.directory="$PWD" ls-files -- "${patterns[@]}" 2>/dev/null) || [ -z "$files" ]; then
  files=$(find src tests fuzz bench scripts examples cmake CMakeLists.txt .ci/run -type f \
            \( -path 'src/*.h' -o -path 'src/*.cpp' -o -path 'src/*.in' -o -path 'tests/*.h' \
               -o -path 'tests/*.cpp' -o -path 'tests/*.sh' -o -path 'fuzz/*.h' -o -path 'fuzz/*.cpp' \
               -o -path 'bench/*.h' -o -path 'bench/*.cpp' -o -path 'bench/*.sh' -o -path 'scripts/*.sh' \
               -o -path 'examples/*.sh' -o -path 'cmake/*.cmake' -o -name CMakeLists.txt -o -path .ci/run \) \
            2>/dev/null | sort || true)
fi
[ -n "$files" ] || fail "no source file found in $source_dir"
missing=()
while IFS= read -r file; do
  case $file in tests/fixtures/*) continue ;; esac
  head -n 3 "$file" | grep -q 'SPDX-License-Identifier: MIT' || missing+=("$file")
done <<< "$files"
[ ${#missing[@]} -eq 0 ] || fail "no SPDX line in: ${missing[*]}"
echo "every source file names the MIT licence"
