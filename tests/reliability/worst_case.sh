#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds tests/reliability/worst_case.cpp with the library sources as the
# release build compiles them (g++ -O2) into DIR and runs it: without
# arguments it measures the costliest inputs known, with "search" it looks
# for new ones (a few minutes).
#   tests/reliability/worst_case.sh DIR [search [EFFORT [SEED]]]
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:?usage: worst_case.sh DIR [search [EFFORT [SEED]]]}
shift
mkdir -p "$out"
${CXX:-g++} -std=c++20 -O2 -DNDEBUG -ffp-contract=off -fno-exceptions \
  -fno-rtti -fno-threadsafe-statics -I"$top/include" -I"$top/src" -I"$top/tests" \
  "$top/tests/reliability/worst_case.cpp" "$top"/src/*.cpp "$top"/src/*/*.cpp \
  -Wl,--wrap=_ZN7korvath10sb_momentsEff -o "$out/worst_case"
exec "$out/worst_case" "$@"
