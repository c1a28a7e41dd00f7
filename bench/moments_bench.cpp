// Time per call of mom_ and sbfit_, called through the public header as a
// host calls them, and the time of mom_ at the shape each fit ends with, so
// that the time of a Newton pass can be set against one evaluation of the
// moments.
#include <benchmark/benchmark.h>

#include "cases.hpp"
#include "korvath.h"

namespace {

void bench_mom(benchmark::State& state, shape s) {
  float moments[6] = {};
  korvath_flag fault = 0;
  for (auto _ : state) {
    mom_(&s.gamma, &s.delta, moments, &fault);
    benchmark::DoNotOptimize(moments);
  }
  state.counters["fault"] = fault;
}

void bench_sbfit(benchmark::State& state, moment_set s) {
  const float mean = 0.0f;
  const float sd = 1.0f;
  float gamma = 0.0f, delta = 0.0f, lambda = 0.0f, xi = 0.0f;
  korvath_flag fault = 0;
  for (auto _ : state) {
    sbfit_(&mean, &sd, &s.skew, &s.kurt, &gamma, &delta, &lambda, &xi, &fault);
    benchmark::DoNotOptimize(delta);
  }
  state.counters["fault"] = fault;
}

// mom_ at the (gamma, delta) that sbfit_ fits to the moment set.
void bench_mom_at_fit(benchmark::State& state, moment_set s) {
  const float mean = 0.0f;
  const float sd = 1.0f;
  shape fitted{};
  float lambda = 0.0f, xi = 0.0f;
  korvath_flag fault = 0;
  sbfit_(&mean, &sd, &s.skew, &s.kurt, &fitted.gamma, &fitted.delta, &lambda,
         &xi, &fault);
  state.counters["gamma"] = fitted.gamma;
  state.counters["delta"] = fitted.delta;
  bench_mom(state, fitted);
}

const bool registered = [] {
  for (shape s : shapes) {
    benchmark::RegisterBenchmark(name_of("mom_", s).c_str(),
                                 [s](benchmark::State& st) { bench_mom(st, s); });
  }
  for (moment_set s : moment_sets) {
    benchmark::RegisterBenchmark(
        name_of("sbfit_", s).c_str(),
        [s](benchmark::State& st) { bench_sbfit(st, s); });
  }
  for (moment_set s : moment_sets) {
    benchmark::RegisterBenchmark(
        name_of("mom_at_fit", s).c_str(),
        [s](benchmark::State& st) { bench_mom_at_fit(st, s); });
  }
  return true;
}();

}  // namespace
