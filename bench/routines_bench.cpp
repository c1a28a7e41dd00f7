// SPDX-License-Identifier: MIT
// Time per call of the six routines, called through the shared library as a
// host calls them, on the work of cases.hpp; and calls per second of jnsn_
// and mom_ on 1, 2, 4 ... threads at once, up to the number of processors,
// beside a stream of expf calls on as many threads (what the machine itself
// gives N threads of such work).
//
// Counters: `calls` per benchmark iteration; the passes behind a call, from
// the internal routines (the same sources, linked from the static archive):
//   mom_    outer (step halvings) and inner (terms of the series) passes;
//   sbfit_  Newton passes, each one evaluation of the moments;
//   sufit_  passes of the shape iteration;
//   jnsn_   passes of the fit it runs, averaged over the points of the grid.
#include <benchmark/benchmark.h>
#include <math.h>

#include <map>
#include <thread>

#include "cases.hpp"
#include "core/fit/sb_fit.hpp"
#include "core/fit/sb_moments.hpp"
#include "core/fit/su_fit.hpp"

namespace {

using counters = std::map<std::string, double>;

// The passes of the fit that jnsn_ runs at one point of the plane.
double fit_passes(cases::moments p) {
  const std::string region = cases::region_of(p.skew, p.kurt);
  if (region == "SB" || region == "SB_failed") {
    return korvath::sb_fit(0.0f, 1.0f, p.skew, p.kurt).passes;
  }
  if (region == "SU" || region == "SU_failed") {
    return korvath::su_fit_shape(p.skew, p.kurt).passes;
  }
  return 0;
}

std::map<std::string, counters> passes_of_every_case() {
  std::map<std::string, counters> all;
  for (cases::shape s : cases::shapes) {
    const auto r = korvath::sb_moments(s.gamma, s.delta);
    all[cases::name_of(s)] = {
        {"outer", r.outer}, {"inner", r.inner}, {"fault", r.fault}};
  }
  for (cases::moments s : cases::sb_sets) {
    const auto r = korvath::sb_fit(0.0f, 1.0f, s.skew, s.kurt);
    all[cases::name_of("sbfit_", s)] = {{"passes", r.passes},
                                        {"fault", r.fault}};
  }
  for (cases::moments s : cases::su_sets) {
    all[cases::name_of("sufit_", s)] = {
        {"passes", korvath::su_fit_shape(s.skew, s.kurt).passes}};
  }
  for (const char* region : cases::regions) {
    const auto points = cases::grid(region);
    double passes = 0;
    for (cases::moments p : points) {
      passes += fit_passes(p);
    }
    all[std::string("jnsn_/grid:") + region] = {
        {"passes", points.empty() ? 0 : passes / points.size()}};
  }
  return all;
}

// Time per call: the counter per_call is the iteration time over `calls`.
void run(benchmark::State& state, const cases::work& w, const counters& c) {
  for (auto _ : state) {
    w.run();
  }
  state.SetItemsProcessed(state.iterations() * w.calls);
  if (state.threads() > 1) {
    return;  // per-thread counters would be summed over the threads
  }
  state.counters["calls"] = w.calls;
  state.counters["per_call"] = benchmark::Counter(
      w.calls, benchmark::Counter::kIsIterationInvariantRate |
                   benchmark::Counter::kInvert);
  for (const auto& [name, value] : c) {
    state.counters[name] = value;
  }
}

// What the machine itself gives N threads of this kind of work: a stream of
// independent expf calls on every thread (a call is 1024 of them), the
// unit cost that the routines are made of. The processors of a virtual
// machine may share the host's cores, so this need not scale with N either.
void expf_stream(benchmark::State& state) {
  constexpr int n = 1024;
  float in[n], out[n];
  for (int i = 0; i < n; ++i) {
    in[i] = -23.7f + 47.4f * static_cast<float>(i) / n;
  }
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      out[i] = expf(in[i]);
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// 1, 2, 4 ... threads, and the number of processors itself.
void thread_counts(benchmark::internal::Benchmark* b) {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  for (int n = 1; n < cores; n *= 2) {
    b->Threads(n);
  }
  b->Threads(cores);
}

const bool registered = [] {
  static const std::vector<cases::work> list = cases::all_work();
  static const std::map<std::string, counters> passes = passes_of_every_case();
  for (const cases::work& w : list) {
    const auto found = passes.find(w.name);
    const counters c = found == passes.end() ? counters{} : found->second;
    benchmark::RegisterBenchmark(
        w.name.c_str(), [&w, c](benchmark::State& st) { run(st, w, c); });
  }
  // Calls per second on N threads at once, each thread doing the same work;
  // items_per_second is the total over the threads, per second of wall time.
  for (const cases::work& w : list) {
    if (w.name == "jnsn_/grid:all" || w.name == "mom_/gamma:0.5/delta:1.5") {
      benchmark::RegisterBenchmark(
          ("threads/" + w.name).c_str(),
          [&w](benchmark::State& st) { run(st, w, {}); })
          ->Apply(thread_counts)
          ->UseRealTime();
    }
  }
  benchmark::RegisterBenchmark("threads/expf_stream", expf_stream)
      ->Apply(thread_counts)
      ->UseRealTime();
  return true;
}();

}  // namespace
