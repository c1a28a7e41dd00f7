#!/bin/sh
# SPDX-License-Identifier: MIT
# Cross-builds korvath.dll and the C example fit_curve for 64-bit Windows,
# runs the example under wine and compares what it prints with the native
# build's output (numbers to 1e-4 relative: the two math libraries may differ
# in the last bits).
# Usage: windows_wine.sh SOURCE_DIR BUILD_DIR NATIVE_FIT_CURVE
# Exits 77 (skipped) where the cross compiler or wine is not installed.
set -eu
src=$1 build=$2 native=$3
wine=/usr/lib/wine/wine64
if ! command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1 || [ ! -x "$wine" ]; then
  echo "skipped: needs g++-mingw-w64-x86-64 and wine64 (Debian's packages)"
  exit 77
fi
cmake -S "$src" -B "$build" --toolchain "$src/cmake/mingw-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DKORVATH_WERROR=ON -DKORVATH_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target fit_curve >/dev/null
cp "$build/korvath.dll" "$build/examples/"

export WINEDEBUG=-all WINEPREFIX="$build/wineprefix"
"$wine" "$build/examples/fit_curve.exe" 2>/dev/null | tr -d '\r' >"$build/wine.out"
"$native" >"$build/native.out"
python3 - "$build/native.out" "$build/wine.out" <<'PY'
import sys
a, b = (open(p).read().split() for p in sys.argv[1:])
def same(x, y):
    try:
        return abs(float(x) - float(y)) <= 1e-4 * max(abs(float(x)), 1e-30)
    except ValueError:
        return x.rstrip(",") == y.rstrip(",")
if len(a) != len(b) or not all(same(x, y) for x, y in zip(a, b)):
    print("the example prints differently under wine:")
    print(open(sys.argv[2]).read())
    sys.exit(1)
print("fit_curve.exe under wine prints what the native build prints")
PY
