#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks the built library's export table: the defined dynamic symbols are
# exactly the names given, the SONAME is libkorvath.so.MAJOR, and the library
# needs nothing but libc and libm (not checked for a sanitized build, whose
# runtimes are linked in on purpose).
# Usage: export_table.sh LIBRARY MAJOR plain|sanitized NAME...
set -eu
lib=$1 major=$2 mode=$3
shift 3
status=0

expected=$(printf '%s\n' "$@" | sort)
actual=$(nm -D --defined-only "$lib" | awk '$2 != "A" {sub(/@.*/, "", $3); print $3}' | sort)
if [ "$actual" != "$expected" ]; then
  echo "exported symbols differ"
  echo "expected:"; echo "$expected"
  echo "actual:"; echo "$actual"
  status=1
fi

soname=$(readelf -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
if [ "$soname" != "libkorvath.so.$major" ]; then
  echo "SONAME is '$soname', expected libkorvath.so.$major"
  status=1
fi

if [ "$mode" = plain ]; then
  needed=$(readelf -d "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  for n in $needed; do
    case "$n" in
      libc.so.*|libm.so.*) ;;
      *) echo "unexpected NEEDED entry: $n"; status=1 ;;
    esac
  done
  # No C++ runtime, exceptions, RTTI or initialisers.
  # (__cxa_finalize is libc's, referred to by the start-up files.)
  if nm -D --undefined-only "$lib" | grep -v __cxa_finalize |
       grep -E '_Z|__cxa|__gxx|_Unwind'; then
    echo "the library refers to the C++ runtime"
    status=1
  fi
  # No initialisers of our own (the runtime's frame_dummy is the one entry
  # the start-up files put in .init_array) and no writable data of our own.
  if nm "$lib" | grep -E '_GLOBAL__sub_I|_GLOBAL__D_'; then
    echo "the library has static initialisers"
    status=1
  fi
  own=$(nm "$lib" | awk '$2 ~ /^[bBdD]$/ {print $3}' |
        grep -v -x -E 'completed\.0|__dso_handle|__TMC_END__|_DYNAMIC|_GLOBAL_OFFSET_TABLE_|__do_global_dtors_aux_fini_array_entry|__frame_dummy_init_array_entry' || true)
  if [ -n "$own" ]; then
    echo "the library has static or global storage: $own"
    status=1
  fi
fi

[ $status -eq 0 ] && echo "export table: $# routines, SONAME $soname"
exit $status
