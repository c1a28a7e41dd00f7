// SPDX-License-Identifier: MIT
// Every routine called from 16 threads at once, each with its own storage,
// over the fixed corpus of the determinism test: every result is
// bit-identical to the result of the same call made on one thread. The
// `tsan` build runs this under ThreadSanitizer, which reports any shared
// state the calls touch.
#include <gtest/gtest.h>

#include <cstddef>
#include <latch>
#include <thread>
#include <vector>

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
  for (std::thread& th : threads) th.join();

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

}  // namespace
