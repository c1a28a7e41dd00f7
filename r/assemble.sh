#!/bin/sh
# SPDX-License-Identifier: MIT
# Assembles the R package korvath in OUTDIR/korvath from r/pkg and the
# library sources of this tree, ready for R CMD build or R CMD INSTALL:
#   sh r/assemble.sh OUTDIR
# The package's src/ gets init.c, the library sources under src/korvath/
# (src/ without the command-line program, and include/) and a Makevars.in
# that lists their objects (the package's configure completes it).
# The tables host_*.csv under tests/data/ go to the testthat tests.
set -eu

if [ $# -ne 1 ]; then
  echo "usage: sh r/assemble.sh OUTDIR" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)/korvath

rm -rf "$out"
mkdir -p "$out"
cp -R "$here/pkg/." "$out/"
chmod +x "$out/configure" "$out/cleanup"
cp "$here/README.md" "$out/README.md"

# The library sources, as they are in the tree: the core (src/core) and the
# curve layer (src/curves); the command is a host of its own (cli/).
mkdir -p "$out/src/korvath/include"
cp "$root"/include/*.h "$root"/include/*.hpp "$out/src/korvath/include/"
(cd "$root/src" && find . -type f \
   \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) -print) |
  sort | while read -r file; do
    mkdir -p "$out/src/korvath/$(dirname "$file")"
    cp "$root/src/$file" "$out/src/korvath/$file"
  done

# The objects of the shared object, one per library source, listed (no make
# extensions).
objects=$(cd "$out/src" && find korvath -name '*.cpp' | sort |
  sed 's/\.cpp$/.o/' | tr '\n' ' ' | sed 's/ $//')
defines=""
# The fit from data, once its header and sources are in the tree.
if [ -f "$root/include/korvath_data.h" ] &&
   cat "$root"/src/curves/data/*.cpp 2>/dev/null |
     grep -q '^korvath_fit_data_moments\|[ *]korvath_fit_data_moments('; then
  defines="-DKORVATH_R_DATA"
fi
sed -e "s|@OBJECTS@|$objects|" -e "s|@DEFINES@|$defines|" \
  "$here/pkg/src/Makevars.in" >"$out/src/Makevars.in"

# (wherever they lie under tests/data/, side by side in the tests' folder)
mkdir -p "$out/tests/testthat"
find "$root/tests/data" -name 'host_*.csv' -type f | sort |
  while read -r table; do
    cp "$table" "$out/tests/testthat/$(basename "$table")"
  done

echo "$out"
