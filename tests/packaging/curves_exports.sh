#!/bin/sh
# SPDX-License-Identifier: MIT
# The dynamic symbol table of the curve layer: every defined function is a
# korvath_ function of korvath_curves.h or korvath_data.h, the SONAME is
# libkorvath_curves.so.MAJOR, and the core library is among its NEEDED.
# Usage: curves_exports.sh LIBRARY MAJOR
set -eu
lib=$1 major=$2
status=0
others=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TW]$/ {print $3}' |
  grep -v '^korvath_' || true)
if [ -n "$others" ]; then
  echo "exported beyond the korvath_ functions:"; echo "$others"; status=1
fi
soname=$(readelf -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = "libkorvath_curves.so.$major" ] ||
  { echo "SONAME is $soname"; status=1; }
readelf -d "$lib" | grep -q "NEEDED.*\[libkorvath.so.$major\]" ||
  { echo "libkorvath.so.$major is not NEEDED"; status=1; }
count=$(nm -D --defined-only "$lib" | awk '$2 == "T"' | grep -c '^.* korvath_')
[ "$status" = 0 ] && echo "$count korvath_ functions exported, SONAME $soname"
exit $status
