// SPDX-License-Identifier: MIT
// The unit costs of the cost model, measured in the same run as the
// routines: each math function and each division or square-root instruction
// that the library executes, at full throughput (a stream of independent
// operations), and two dependent chains of divisions for comparison.
//
// The counter per_op is the time of one operation. The library calls
// expf, logf and powf from libm; sqrtf is inlined as the sqrtss instruction
// (with a call of sqrtf only for a negative argument), std::sqrt on a double
// as sqrtsd. Its quotients are divss (a float divided by a float), divsd and
// a few divpd (two double quotients at once). The loops are compiled with
// -fno-tree-vectorize, so each is one scalar operation per element.
#include <benchmark/benchmark.h>
#include <emmintrin.h>
#include <math.h>

#include <cmath>
#include <cstdint>

namespace {

constexpr int n = 1024;  // operations per benchmark iteration

void report(benchmark::State& state, int per_iteration = n) {
  state.counters["per_op"] = benchmark::Counter(
      per_iteration, benchmark::Counter::kIsIterationInvariantRate |
                         benchmark::Counter::kInvert);
}

struct inputs {
  float e[n];  // exponents over the range mom_ gives expf, -23.7 .. 23.7
  float x[n];  // positive arguments, 0.1 .. 10
  float y[n];  // divisors in 1 .. 1.001: a chain of n stays near 1
  inputs() {
    for (int i = 0; i < n; ++i) {
      e[i] = -23.7f + 47.4f * static_cast<float>(i) / n;
      x[i] = 0.1f + 9.9f * static_cast<float>(i) / n;
      y[i] = 1.0f + 0.001f * static_cast<float>(i) / n;
    }
  }
};
const inputs in;

template <typename F>
void stream(benchmark::State& state, F op) {
  float out[n];
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      out[i] = op(i);
    }
    benchmark::DoNotOptimize(out);
  }
  report(state);
}

void unit_expf(benchmark::State& s) {
  stream(s, [](int i) { return expf(in.e[i]); });
}
void unit_logf(benchmark::State& s) {
  stream(s, [](int i) { return logf(in.x[i]); });
}
void unit_powf(benchmark::State& s) {
  stream(s, [](int i) { return powf(in.x[i], 0.485f); });
}
void unit_sqrtss(benchmark::State& s) {
  stream(s, [](int i) { return sqrtf(in.x[i]); });
}
void unit_sqrtsd(benchmark::State& s) {
  stream(s,
         [](int i) { return static_cast<float>(std::sqrt(double(in.x[i]))); });
}
void unit_divss(benchmark::State& s) {
  stream(s, [](int i) { return in.x[i] / in.y[i]; });
}
void unit_divsd(benchmark::State& s) {
  stream(s,
         [](int i) { return static_cast<float>(double(in.x[i]) / in.y[i]); });
}
BENCHMARK(unit_expf)->Name("unit/expf");
BENCHMARK(unit_logf)->Name("unit/logf");
BENCHMARK(unit_powf)->Name("unit/powf");
BENCHMARK(unit_sqrtss)->Name("unit/sqrtss");
BENCHMARK(unit_sqrtsd)->Name("unit/sqrtsd");
BENCHMARK(unit_divss)->Name("unit/divss");
BENCHMARK(unit_divsd)->Name("unit/divsd");

// divpd: n / 2 instructions of two quotients each; per_op is per instruction.
void unit_divpd(benchmark::State& state) {
  alignas(16) double out[n];
  for (auto _ : state) {
    for (int i = 0; i < n; i += 2) {
      const __m128d a = _mm_set_pd(in.x[i], in.x[i + 1]);
      const __m128d b = _mm_set_pd(in.y[i], in.y[i + 1]);
      _mm_store_pd(out + i, _mm_div_pd(a, b));
    }
    benchmark::DoNotOptimize(out);
  }
  report(state, n / 2);
}
BENCHMARK(unit_divpd)->Name("unit/divpd");

// Dependent chains p = p / y: the latency, for comparison only.
void chain_divss(benchmark::State& state) {
  for (auto _ : state) {
    float p = 1.0f;
    for (int i = 0; i < n; ++i) {
      p = p / in.y[i];
    }
    benchmark::DoNotOptimize(p);
  }
  report(state);
}
void chain_divsd(benchmark::State& state) {
  for (auto _ : state) {
    double p = 1.0;
    for (int i = 0; i < n; ++i) {
      p = p / in.y[i];
    }
    benchmark::DoNotOptimize(p);
  }
  report(state);
}
BENCHMARK(chain_divss)->Name("chain/divss");
BENCHMARK(chain_divsd)->Name("chain/divsd");

// A chain of dependent integer additions, one cycle each: per_op is the
// length of a clock cycle, 1 / per_op the clock in GHz.
void clock_cycle(benchmark::State& state) {
  for (auto _ : state) {
    std::uint64_t x = 0;
    for (int i = 0; i < n; ++i) {
      asm volatile("add $1, %0" : "+r"(x));
    }
    benchmark::DoNotOptimize(x);
  }
  report(state);
}
BENCHMARK(clock_cycle)->Name("clock/add_chain");

}  // namespace
