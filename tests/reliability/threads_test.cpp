// Every routine called from 16 threads at once, each with its own storage,
// over the fixed corpus of the determinism test: every result is
// bit-identical to the result of the same call made on one thread. The
// `tsan` build runs this under ThreadSanitizer, which reports any shared
// state the calls touch.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <latch>
#include <thread>
#include <vector>

#include "korvath_curves.h"
#include "reliability/corpus.hpp"

namespace {

using korvath_corpus::Call;
using korvath_corpus::Result;

constexpr int thread_count = 16;

TEST(Threads, SixteenThreadsGiveTheSingleThreadedBits) {
  const std::vector<Call> calls = korvath_corpus::corpus();
  const std::size_t n = calls.size();
  std::vector<Result> expected(n);
  for (std::size_t k = 0; k < n; ++k) {
    expected[k] = korvath_corpus::run(calls[k]);
  }

  // Thread t starts at call t n / 16 and wraps around, so that at any
  // moment the threads are in different routines and different regions.
  std::vector<std::vector<Result>> got(thread_count, std::vector<Result>(n));
  std::latch start(thread_count);
  std::vector<std::thread> threads;
  for (int t = 0; t < thread_count; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      const std::size_t first = n * t / thread_count;
      for (std::size_t j = 0; j < n; ++j) {
        const std::size_t k = (first + j) % n;
        got[t][k] = korvath_corpus::run(calls[k]);
      }
    });
  }
  for (std::thread &th : threads) th.join();

  for (int t = 0; t < thread_count; ++t) {
    int mismatches = 0;
    for (std::size_t k = 0; k < n && mismatches < 5; ++k) {
      if (!(got[t][k] == expected[k])) {
        ++mismatches;
        ADD_FAILURE() << "thread " << t << ", call " << k << " ("
                      << korvath_corpus::routine_name[calls[k].routine]
                      << ") differs from the single-threaded result";
      }
    }
  }
}

// The batch exact fit shares one counter among its threads and writes each
// result once: over a mixed set of moments (every region of the plane, and
// faults), on 1, 3 and 16 threads, every result has the bits of a single
// call. Under ThreadSanitizer a race on the counter or the results would be
// reported.
TEST(Threads, ExactFitManyGivesTheSingleCallBits) {
  std::vector<double> mean, sd, skew, kurt;
  for (int i = 0; i < 400; ++i) {
    const double s = -2.0 + 0.01 * i;
    mean.push_back(i), sd.push_back(1 + 0.01 * i), skew.push_back(s);
    // SB, SU, the line's neighbourhood, the boundary and below it in turn
    const double heights[] = {0.5, 4.0, 1.7, 0.0, -0.1};
    kurt.push_back(s * s + 1 + heights[i % 5]);
  }
  const std::size_t n = mean.size();
  std::vector<korvath_exact> single(n);
  for (std::size_t k = 0; k < n; ++k) {
    std::memset(&single[k], 0, sizeof single[k]);
    korvath_fit_exact(mean[k], sd[k], skew[k], kurt[k], &single[k]);
  }
  for (int threads : {1, 3, 16}) {
    std::vector<korvath_exact> many(n);
    std::memset(many.data(), 0, n * sizeof many[0]);
    ASSERT_EQ(korvath_fit_exact_many(mean.data(), sd.data(), skew.data(),
                                     kurt.data(), many.data(), n, threads),
              KORVATH_OK);
    for (std::size_t k = 0; k < n; ++k) {
      const korvath_exact &a = single[k], &b = many[k];
      const korvath_curve &ca = a.fit.curve, &cb = b.fit.curve;
      // Field by field (a struct's padding is not part of its value).
      const bool same =
          a.fit.status == b.fit.status && a.converged == b.converged &&
          a.iterations == b.iterations &&
          std::memcmp(&a.max_error, &b.max_error, sizeof a.max_error) == 0 &&
          std::strcmp(a.fit.message, b.fit.message) == 0 &&
          (a.fit.status > KORVATH_W_SUBSTITUTE ||
           (ca.family == cb.family &&
            std::memcmp(&ca.gamma, &cb.gamma, sizeof ca.gamma) == 0 &&
            std::memcmp(&ca.delta, &cb.delta, sizeof ca.delta) == 0 &&
            std::memcmp(&ca.lambda, &cb.lambda, sizeof ca.lambda) == 0 &&
            std::memcmp(&ca.xi, &cb.xi, sizeof ca.xi) == 0));
      EXPECT_TRUE(same) << "set " << k << " on " << threads << " threads";
    }
  }
}

}  // namespace
