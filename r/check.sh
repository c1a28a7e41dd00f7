#!/bin/sh
# SPDX-License-Identifier: MIT
# The R package test: assembles the package, runs R CMD build and
# R CMD check --no-manual (the testthat tests included), failing on an
# ERROR, a WARNING or a NOTE, then installs the package as README.md says,
# into a private library, and runs the README's example.
#   sh r/check.sh WORKDIR
# Exit 77 (skipped) without R or testthat.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$1

if ! command -v R >/dev/null 2>&1; then
  echo "R is not installed (Debian: r-base-core): skipped"
  exit 77
fi
if ! Rscript -e 'quit(status = !requireNamespace("testthat", quietly = TRUE))'
then
  echo "the R package testthat is not installed (Debian: r-cran-testthat): skipped"
  exit 77
fi

rm -rf "$work"
mkdir -p "$work/lib"
cd "$work"
export MAKEFLAGS="-j4"
# Offline: do not ask a time server whether file times lie in the future.
export _R_CHECK_FUTURE_FILE_TIMESTAMPS_=FALSE

start=$(date +%s)
sh "$here/assemble.sh" "$work/src" >/dev/null
R CMD build --no-build-vignettes "$work/src/korvath"
tarball=$(ls korvath_*.tar.gz)
check_status=0
R CMD check --no-manual "$tarball" || check_status=$?
log=korvath.Rcheck/00check.log
echo "R CMD check took $(($(date +%s) - start)) s"
if [ "$check_status" -ne 0 ] || [ ! -f "$log" ]; then
  echo "R CMD check failed (exit $check_status)"
  [ -f korvath.Rcheck/tests/testthat.Rout.fail ] &&
    tail -n 60 korvath.Rcheck/tests/testthat.Rout.fail
  exit 1
fi
summary=$(tail -n 1 "$log")
echo "R CMD check: $summary"
case "$summary" in
  *ERROR*|*WARNING*|*NOTE*)
    grep -A 12 'WARNING$\|ERROR$\|NOTE$' "$log" || true
    exit 1
    ;;
esac

# The install command of README.md, into a private library, then the example
# of r/README.md and of the top-level README.md when it has an R section.
R CMD INSTALL -l "$work/lib" "$work/src/korvath"
for readme in "$here/README.md" "$here/../README.md"; do
  if grep -qx '```r' "$readme"; then
    R_LIBS="$work/lib" Rscript "$here/readme_check.R" "$readme"
  fi
done
