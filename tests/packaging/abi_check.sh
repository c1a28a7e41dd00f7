#!/bin/sh
# SPDX-License-Identifier: MIT
# Compares the built library's ABI with the committed baseline: any change to
# the exported routines' names or signatures fails.
# Usage: abi_check.sh BASELINE LIBRARY
# Exits 77 (skipped) where abigail-tools is not installed.
set -eu
baseline=$1 lib=$2
if ! command -v abidiff >/dev/null 2>&1; then
  echo "skipped: abidiff (Debian's abigail-tools) is not installed"
  exit 77
fi
if abidiff --no-added-syms "$baseline" "$lib"; then
  echo "the ABI matches the baseline $(basename "$baseline")"
else
  echo "the ABI differs from the baseline; if the change is intended, regenerate"
  echo "it with: abidw --no-corpus-path --out-file $baseline $lib"
  exit 1
fi
