#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets (one per routine of korvath.h, one for the array
# functions of the curve layer, korvath_curves.h, and one for its fits from
# data, korvath_data.h) into DIR and runs
# each for a fixed number of inputs from its seed corpus, two at a time;
# fails on any finding (a failed
# contract check, a sanitizer report, a crash, a timeout or running out of
# memory).
#
#   fuzz/run.sh DIR [SCALE]   SCALE multiplies every count (default 1; 0
#                             runs the seeds only)
#
# The committed seeds in fuzz/corpus/<routine>/ are only read; new inputs go
# to DIR/corpus/<routine>/ and crashing ones to DIR/artifacts/. With the
# fixed seed of the random generator a run is repeatable. A finding replays
# with DIR/<routine>_fuzz DIR/artifacts/<file>, which prints the violated
# check and the input's bit patterns.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
out=${1:?usage: fuzz/run.sh DIR [SCALE]}
scale=${2:-1}
cxx=${CXX_FUZZ:-clang++}

# Inputs per target: each takes about 30 s on one core of a 3 GHz machine,
# all eight about two and a half minutes on two cores. (The fits from data
# take milliseconds each under the sanitizers, hence the small count.)
declare -A runs=(
  [jnsn]=1200000 [mom]=400000 [sbfit]=400000
  [sufit]=6000000 [subajv]=15000000 [subsnv]=15000000
  [curves]=1000000 [data]=5000
)
# The longest input: the routines' inputs are at most eight 32-bit words;
# the curve target reads a curve (nine words) and up to eight doubles, the
# data target four control bytes, four doubles and up to forty doubles.
declare -A max_len=(
  [jnsn]=32 [mom]=32 [sbfit]=32 [sufit]=32 [subajv]=32 [subsnv]=32
  [curves]=100 [data]=356
)
# The longest time one input may take, in seconds: a fit from forty values
# takes milliseconds, so two seconds means a search that does not end.
declare -A timeout=(
  [jnsn]=10 [mom]=10 [sbfit]=10 [sufit]=10 [subajv]=10 [subsnv]=10
  [curves]=10 [data]=2
)

mkdir -p "$out/obj" "$out/corpus" "$out/artifacts" "$out/logs"
flags=(-std=c++20 -O1 -g -ffp-contract=off -fno-omit-frame-pointer
       -fno-sanitize-recover=all -I"$top/include" -I"$top/src" -I"$top/tests")

echo "== building the fuzz targets in $out"
# The six routines, as the core library builds them (no exceptions, no RTTI),
# and the curve layer over them, as its library builds it.
core_objs=()
for src in "$top"/src/core/*.cpp "$top"/src/core/frame/*.cpp "$top"/src/core/transform/*.cpp \
           "$top"/src/core/fit/*.cpp; do
  [ -e "$src" ] || continue
  obj="$out/obj/core-$(basename "$src" .cpp).o"
  "$cxx" "${flags[@]}" -fno-exceptions -fno-rtti -fno-threadsafe-statics \
    -fsanitize=fuzzer-no-link,address,undefined -c "$src" -o "$obj"
  core_objs+=("$obj")
done
curve_objs=()
while IFS= read -r src; do
  obj="$out/obj/curves-$(echo "${src#"$top"/src/curves/}" | tr / -)"
  obj="${obj%.cpp}.o"
  "$cxx" "${flags[@]}" -pthread \
    -fsanitize=fuzzer-no-link,address,undefined -c "$src" -o "$obj"
  curve_objs+=("$obj")
done < <(find "$top/src/curves" -name '*.cpp' | sort)
for t in "${!runs[@]}"; do
  if [ "$t" = curves ] || [ "$t" = data ]; then
    "$cxx" "${flags[@]}" -pthread -fsanitize=fuzzer,address,undefined \
      "$here/${t}_fuzz.cpp" "${curve_objs[@]}" "${core_objs[@]}" -o "$out/${t}_fuzz"
  else
    "$cxx" "${flags[@]}" -fsanitize=fuzzer,address,undefined \
      "$here/${t}_fuzz.cpp" "${core_objs[@]}" -o "$out/${t}_fuzz"
  fi
done

run_one() {
  local t=$1 n=$(( ${runs[$1]} * scale ))
  rm -rf "$out/corpus/$t"
  mkdir -p "$out/corpus/$t"
  local start=$SECONDS
  if "$out/${t}_fuzz" -runs="$n" -seed=1 -max_len="${max_len[$t]}" -timeout="${timeout[$t]}" \
      -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$out/artifacts/${t}-" \
      "$out/corpus/$t" "$here/corpus/$t" >"$out/logs/$t.log" 2>&1; then
    echo "   $t: $n runs clean in $(( SECONDS - start )) s"
  else
    echo "   $t: FINDING after $(( SECONDS - start )) s (log $out/logs/$t.log):"
    tail -n 40 "$out/logs/$t.log"
    return 1
  fi
}

echo "== fuzzing"
failed=0
pids=()
for t in jnsn sbfit mom sufit subajv subsnv curves data; do
  run_one "$t" &
  pids+=($!)
  if [ ${#pids[@]} -eq 2 ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[1]}")
  fi
done
for p in "${pids[@]}"; do wait "$p" || failed=1; done
exit $failed
