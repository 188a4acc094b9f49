#!/bin/bash
# SPDX-License-Identifier: MIT
# Every source, build and script file of the tree names its licence in an
# SPDX line at its top (after a #! line), and that licence is the one in
# LICENSE. Usage: licence_test.sh SOURCE-DIR. Exits 77 outside a git checkout.
set -euo pipefail
source_dir=$1
. "$(dirname "$0")/programs_check.sh"

cd "$source_dir"
grep -q '^MIT License' LICENSE || fail "LICENSE is not the MIT licence"
if ! files=$(git ls-files -- 'src/*.h' 'src/*.cpp' 'src/*.in' 'tests/*.h' 'tests/*.cpp' 'tests/*.sh' \
               'fuzz/*.h' 'fuzz/*.cpp' 'bench/*.h' 'bench/*.cpp' 'bench/*.sh' 'scripts/*.sh' \
               'examples/*.sh' 'cmake/*.cmake' 'CMakeLists.txt' '.ci/run' 2>/dev/null); then
  echo "not a git checkout: skipped"
  exit 77
fi
missing=()
while IFS= read -r file; do
  case $file in tests/fixtures/*) continue ;; esac
  head -n 3 "$file" | grep -q 'SPDX-License-Identifier: MIT' || missing+=("$file")
done <<< "$files"
[ ${#missing[@]} -eq 0 ] || fail "no SPDX line in: ${missing[*]}"
echo "every source file names the MIT licence"
