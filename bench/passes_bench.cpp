// The passes behind each timed call, as counters. Only the internal routines
// return them, so this program links the static archive; its timings are of
// the same code called directly.
//   sb_moments: outer passes (step halvings) and inner passes (terms of the
//               series, over all outer passes) per call of mom_.
//   sb_fit:     Newton passes per fit, each one evaluation of the moments.
#include <benchmark/benchmark.h>

#include "cases.hpp"
#include "fit/sb_fit.hpp"
#include "fit/sb_moments.hpp"

namespace {

void bench_sb_moments(benchmark::State& state, shape s) {
  korvath::sb_moments_result r{};
  for (auto _ : state) {
    r = korvath::sb_moments(s.gamma, s.delta);
    benchmark::DoNotOptimize(r);
  }
  state.counters["outer"] = r.outer;
  state.counters["inner"] = r.inner;
  state.counters["fault"] = r.fault;
}

void bench_sb_fit(benchmark::State& state, moment_set s) {
  korvath::sb_fit_result r{};
  for (auto _ : state) {
    r = korvath::sb_fit(0.0f, 1.0f, s.skew, s.kurt);
    benchmark::DoNotOptimize(r);
  }
  state.counters["passes"] = r.passes;
  state.counters["fault"] = r.fault;
}

const bool registered = [] {
  for (shape s : shapes) {
    benchmark::RegisterBenchmark(
        name_of("sb_moments", s).c_str(),
        [s](benchmark::State& st) { bench_sb_moments(st, s); });
  }
  for (moment_set s : moment_sets) {
    benchmark::RegisterBenchmark(
        name_of("sb_fit", s).c_str(),
        [s](benchmark::State& st) { bench_sb_fit(st, s); });
  }
  return true;
}();

}  // namespace
