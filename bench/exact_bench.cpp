// SPDX-License-Identifier: MIT
// Time per call of the exact fit beside jnsn_ on the moment grid of the
// exact fit's tests (its kurt >= 0 points: the exact fit takes four
// moments), over the whole grid and region by region (the boundary band, the
// SB region, the lognormal line, the SU region and the normal point). Each
// iteration fits every point of the set once; per_call is the time of one
// fit, so the ratio of the two fits' per_call is the cost of exactness.
// jnsn_ is the core routine itself, called as a host calls it; the exact fit
// is korvath::fit_exact of the C++ layer, its result wrapped.
// The names are exact_fit/<fit>/<set>: --benchmark_filter=exact_fit/ runs
// them alone.
//
// threads/fit_exact_many/<n>: the batch form over the grid, repeated to
// 16 384 moment sets, on n threads (1, 2, 4 ... and every processor);
// items_per_second is fits per second of wall time.
#include <benchmark/benchmark.h>

#include <string>
#include <thread>
#include <vector>

#include "../tests/curves/exact_grid.hpp"
#include "korvath.h"
#include "korvath.hpp"
#include "korvath_curves.h"

namespace {

using korvath_test::grid_point;

void bench_fit(benchmark::State& state, const std::vector<grid_point>& points,
               bool exact) {
  for (auto _ : state) {
    for (const grid_point& p : points) {
      if (exact) {
        const korvath::ExactFitResult r =
            korvath::fit_exact(1.0, 2.0, p.skew, p.kurt);
        benchmark::DoNotOptimize(r);
      } else {
        const float mean = 1.0f, sd = 2.0f;
        korvath_int32 type, fault;
        float g, d, l, x;
        jnsn_(&mean, &sd, &p.skew, &p.kurt, &type, &g, &d, &l, &x, &fault);
        benchmark::DoNotOptimize(type);
        benchmark::DoNotOptimize(g);
        benchmark::DoNotOptimize(d);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(x);
      }
    }
  }
  state.counters["points"] = static_cast<double>(points.size());
  state.counters["per_call"] =
      benchmark::Counter(static_cast<double>(points.size()),
                         benchmark::Counter::kIsIterationInvariantRate |
                             benchmark::Counter::kInvert);
}

// The batch form on state.range(0) threads over n moment sets.
void bench_many(benchmark::State& state, const std::vector<grid_point>& grid) {
  constexpr std::size_t n = 16384;
  std::vector<double> mean(n, 1.0), sd(n, 2.0), skew(n), kurt(n);
  for (std::size_t i = 0; i < n; ++i) {
    skew[i] = grid[i % grid.size()].skew;
    kurt[i] = grid[i % grid.size()].kurt;
  }
  std::vector<korvath_exact> out(n);
  const int threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    korvath_fit_exact_many(mean.data(), sd.data(), skew.data(), kurt.data(),
                           out.data(), n, threads);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(n));
}

const bool registered = [] {
  // The whole grid, then by region (kurt < 0, the fit from three moments,
  // has no exact fit).
  static std::vector<grid_point> sets[7];
  for (const grid_point& p : korvath_test::exact_fit_grid()) {
    if (p.kurt < 0) continue;
    sets[0].push_back(p);
    sets[1 + static_cast<int>(korvath_test::classify(p.skew, p.kurt))]
        .push_back(p);
  }
  static const char* const names[] = {"grid", "band",      "sb",    "line",
                                      "su",   "from_skew", "normal"};
  for (int i = 0; i < 7; ++i) {
    if (sets[i].empty()) continue;
    const std::string set = names[i];
    for (bool exact : {false, true}) {
      const std::vector<grid_point>* points = &sets[i];
      benchmark::RegisterBenchmark(
          ("exact_fit/" + std::string(exact ? "fit_exact/" : "jnsn_/") + set)
              .c_str(),
          [points, exact](benchmark::State& st) {
            bench_fit(st, *points, exact);
          })
          ->Unit(benchmark::kMicrosecond);
    }
  }
  auto* many = benchmark::RegisterBenchmark(
      "threads/fit_exact_many",
      [](benchmark::State& st) { bench_many(st, sets[0]); });
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  for (int t = 1; t < cores; t *= 2) many->Arg(t);
  many->Arg(cores)->UseRealTime()->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
