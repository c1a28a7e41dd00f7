#!/bin/sh
# SPDX-License-Identifier: MIT
# The outputs of the corpus runner, bit for bit, are the same when the
# library and the runner are built with g++ -O0, g++ -O2 and clang++ -O2 (all
# with -ffp-contract=off and the library's flags). Skipped (77) without
# clang++.
#   determinism.sh SOURCE_DIR WORK_DIR
set -eu
top=${1:?usage: determinism.sh SOURCE_DIR WORK_DIR}
work=${2:?usage: determinism.sh SOURCE_DIR WORK_DIR}
command -v clang++ >/dev/null 2>&1 || { echo "no clang++: skipped"; exit 77; }
mkdir -p "$work"
rm -f "$work"/out-*.txt

build() {  # name compiler flags...
  name=$1 cxx=$2
  shift 2
  "$cxx" -std=c++20 "$@" -ffp-contract=off -fno-exceptions -fno-rtti \
    -fno-threadsafe-statics -I"$top/include" -I"$top/src" \
    "$top/tests/reliability/corpus_runner.cpp" "$top"/src/core/*.cpp \
    "$top"/src/core/transform/*.cpp "$top"/src/core/fit/*.cpp -lm \
    -o "$work/runner-$name"
  "$work/runner-$name" >"$work/out-$name.tmp"
  mv "$work/out-$name.tmp" "$work/out-$name.txt"
}
build gcc-O0 g++ -O0 &
build gcc-O2 g++ -O2 -DNDEBUG &
build clang-O2 clang++ -O2 -DNDEBUG &
wait
# (wait does not report the builds' failures: a missing output shows them.)
for name in gcc-O0 gcc-O2 clang-O2; do
  test -s "$work/out-$name.txt" || { echo "the $name build failed"; exit 1; }
done
lines=$(wc -l <"$work/out-gcc-O2.txt")
status=0
for name in gcc-O0 clang-O2; do
  if cmp -s "$work/out-gcc-O2.txt" "$work/out-$name.txt"; then
    echo "$name: the $lines calls give the same bits as gcc-O2"
  else
    echo "$name differs from gcc-O2 (lines: gcc-O2, then $name):"
    diff "$work/out-gcc-O2.txt" "$work/out-$name.txt" | head -n 40
    status=1
  fi
done
exit $status
