#!/bin/sh
# SPDX-License-Identifier: MIT
# The benchmark suite in one command: builds the bench preset, times every
# case on one pinned core (the unit costs in the same run; the repetitions of
# all benchmarks interleaved at random, the best of each kept), times jnsn_
# and mom_ on 1, 2, 4 ... nproc threads, counts the operations of every case,
# measures jnsn_ over the moment plane for docs/jnsn_cost.png, and prints the
# tables of BENCHMARKS.md (also written to build/bench/results/report.md);
# then the array functions and the fits from Python (bench/array_bench.py,
# into build/bench/results/arrays.md).
#
#   bench/run.sh     (KORVATH_BENCH_CORE=N pins the single-thread runs to
#                    processor N instead of 1; 0 takes most interrupts)
#
# Needs gdb (the counts) and gnuplot with pngcairo (Debian: gnuplot-nox).
# About ten minutes, most of it the counting under gdb.
set -eu
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench
bin=build/bench/bench
out=build/bench/results
mkdir -p "$out"
core=${KORVATH_BENCH_CORE:-1}

{
  echo "| | |"
  echo "|---|---|"
  echo "| processor | $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) processors, $(lscpu | sed -n 's/^Hypervisor vendor: *//p') guest |"
  echo "| caches | L1d $(lscpu | sed -n 's/^L1d cache: *//p'), L2 $(lscpu | sed -n 's/^L2 cache: *//p'), L3 $(lscpu | sed -n 's/^L3 cache: *//p') |"
  echo "| system | $(uname -sr), $(ldd --version | head -1 | sed 's/.* //') glibc |"
  echo "| compiler | $(c++ --version | head -1), -O2 -ffp-contract=off |"
  echo "| single-thread runs | pinned to processor $core, best of 5 repetitions |"
  echo "| load at the start | $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min) on $(nproc) processors |"
} > "$out/machine.txt"

taskset -c "$core" "$bin/korvath_bench" --benchmark_filter=-threads/ \
  --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_out="$out/single.json" --benchmark_out_format=json
echo "| load before the thread runs | $(cut -d' ' -f1-3 /proc/loadavg) |" >> "$out/machine.txt"
"$bin/korvath_bench" --benchmark_filter=^threads/ --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true \
  --benchmark_out="$out/threads.json" --benchmark_out_format=json
taskset -c "$core" "$bin/jnsn_map" > "$out/jnsn_map.txt"
gnuplot -e "data='$out/jnsn_map.txt'; png='docs/jnsn_cost.png'" bench/jnsn_cost.gp
python3 bench/count_ops.py build/bench "$out/op_counts.json"
python3 bench/report.py "$out" | tee "$out/report.md"
# The array functions beside SciPy, NumPy and a memory copy; the exact fit
# over many sets on 1 ... nproc threads; the fits from data.
/usr/bin/python3 bench/array_bench.py build/bench | tee "$out/arrays.md"
