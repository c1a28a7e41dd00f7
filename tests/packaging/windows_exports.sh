#!/bin/sh
# SPDX-License-Identifier: MIT
# Cross-builds korvath.dll for 32-bit Windows and checks its export table: the
# six routines, undecorated (the caller-cleans-up convention adds no @N),
# numbered 1 to 6 in the alphabetical order of their names.
# Usage: windows_exports.sh SOURCE_DIR BUILD_DIR
# Exits 77 (skipped) where the mingw-w64 cross compiler is not installed.
set -eu
src=$1 build=$2
if ! command -v i686-w64-mingw32-g++ >/dev/null 2>&1; then
  echo "skipped: i686-w64-mingw32-g++ (Debian's g++-mingw-w64-i686) is not installed"
  exit 77
fi
cmake -S "$src" -B "$build" --toolchain "$src/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DKORVATH_WERROR=ON -DKORVATH_BUILD_TESTS=OFF \
  -DKORVATH_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" --target korvath >/dev/null

# The [Ordinal/Name Pointer] table lists "[index] name"; ordinal = base + index.
table=$(i686-w64-mingw32-objdump -p "$build/korvath.dll")
base=$(printf '%s\n' "$table" | sed -n 's/.*Ordinal Base \([0-9]*\).*/\1/p')
actual=$(printf '%s\n' "$table" |
  sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -n 's/^[[:space:]]*\[[[:space:]]*\([0-9]*\)\][[:space:]]*\(.*\)$/\1 \2/p' |
  while read -r index name; do echo "$((index + base)) $name"; done)
expected="1 jnsn_
2 mom_
3 sbfit_
4 subajv_
5 subsnv_
6 sufit_"
if [ "$actual" != "$expected" ]; then
  echo "korvath.dll exports differ"
  echo "expected:"; echo "$expected"
  echo "actual:"; echo "$actual"
  exit 1
fi
echo "korvath.dll exports the six routines, undecorated, ordinals 1 to 6"
