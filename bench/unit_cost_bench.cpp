// The unit costs that mom_ is made of, measured in the same run: expf, and
// division in float and in double, both as a stream of independent
// divisions (throughput) and as a dependent chain p = p / a (latency).
//
// mom_ executes both widths: its terms p = p / a are float divisions (a
// quotient of two floats widened to double rounds to the float quotient, so
// the compiler emits divss), chained six deep; its convergence tests divide
// in double (divsd). The counter "per_op" is the time of one operation.
#include <benchmark/benchmark.h>

#include <math.h>

namespace {

constexpr int n = 1024;  // operations per benchmark iteration

void report(benchmark::State& state) {
  state.counters["per_op"] = benchmark::Counter(
      n, benchmark::Counter::kIsIterationInvariantRate |
             benchmark::Counter::kInvert);
}

// Arguments spread over the range mom_ gives expf (-23.7 .. 23.7).
struct inputs {
  float x[n];
  float y[n];  // divisors in 1 .. 1.001: a chain of n stays near 1
  inputs() {
    for (int i = 0; i < n; ++i) {
      x[i] = -23.7f + 47.4f * static_cast<float>(i) / n;
      y[i] = 1.0f + 0.001f * static_cast<float>(i) / n;
    }
  }
};
const inputs in;

void expf_stream(benchmark::State& state) {
  float out[n];
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      out[i] = expf(in.x[i]);
    }
    benchmark::DoNotOptimize(out);
  }
  report(state);
}
BENCHMARK(expf_stream);

void div_float_stream(benchmark::State& state) {
  float out[n];
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      out[i] = in.x[i] / in.y[i];
    }
    benchmark::DoNotOptimize(out);
  }
  report(state);
}
BENCHMARK(div_float_stream);

void div_double_stream(benchmark::State& state) {
  double out[n];
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      out[i] = static_cast<double>(in.x[i]) / in.y[i];
    }
    benchmark::DoNotOptimize(out);
  }
  report(state);
}
BENCHMARK(div_double_stream);

void div_float_chain(benchmark::State& state) {
  for (auto _ : state) {
    float p = 1.0f;
    for (int i = 0; i < n; ++i) {
      p = p / in.y[i];
    }
    benchmark::DoNotOptimize(p);
  }
  report(state);
}
BENCHMARK(div_float_chain);

void div_double_chain(benchmark::State& state) {
  for (auto _ : state) {
    double p = 1.0;
    for (int i = 0; i < n; ++i) {
      p = p / in.y[i];
    }
    benchmark::DoNotOptimize(p);
  }
  report(state);
}
BENCHMARK(div_double_chain);

}  // namespace
