// Time per call of the exact fit beside jnsn_ on the moment grid of the
// exact fit's tests, over the whole grid and region by region (the boundary
// band, the SB region, the lognormal line, the SU region, the fit from three
// moments and the normal point). Each
// iteration fits every point of the set once; per_call is the time of one
// fit, so the ratio of the two fits' per_call is the cost of exactness.
// The names are exact_fit/<fit>/<set>: --benchmark_filter=exact_fit/ runs
// them alone.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../tests/hosts/exact_grid.hpp"
#include "korvath_exact.hpp"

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
        const korvath::FitResult r = korvath::fit(1.0f, 2.0f, p.skew, p.kurt);
        benchmark::DoNotOptimize(r);
      }
    }
  }
  state.counters["points"] = static_cast<double>(points.size());
  state.counters["per_call"] =
      benchmark::Counter(static_cast<double>(points.size()),
                         benchmark::Counter::kIsIterationInvariantRate |
                             benchmark::Counter::kInvert);
}

const bool registered = [] {
  static std::vector<grid_point> sets[7];  // the whole grid, then by region
  for (const grid_point& p : korvath_test::exact_fit_grid()) {
    sets[0].push_back(p);
    sets[1 + static_cast<int>(korvath_test::classify(p.skew, p.kurt))]
        .push_back(p);
  }
  for (int i = 0; i < 7; ++i) {
    static const char* const names[] = {"grid", "band",      "sb",    "line",
                                        "su",   "from_skew", "normal"};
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
  return true;
}();

}  // namespace
