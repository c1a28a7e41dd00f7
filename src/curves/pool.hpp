// SPDX-License-Identifier: MIT
//
// The curve layer's threads: one persistent pool that the array functions
// and korvath_fit_exact_many share, and the thread count a call uses (a
// count for one call, else the process setting from korvath_set_threads()
// or the environment variable KORVATH_THREADS, else every processor the
// process may run on).
#pragma once

#include <cstddef>

namespace korvath::curves::pool {

// The processors this process may run on (its affinity mask), at least 1.
int processors();

// The process setting: 0 for every processor, else a count; KORVATH_THREADS
// until set_threads() is called.
int setting();
void set_threads(int threads);

// The number of threads a call from this thread uses now.
int threads();

// For the life of the object, calls from this thread use n threads (n > 0;
// n = 0 leaves the setting in force).
class for_this_call {
 public:
  explicit for_this_call(int n);
  ~for_this_call();
  for_this_call(const for_this_call&) = delete;
  for_this_call& operator=(const for_this_call&) = delete;

 private:
  int saved_;
};

using task = void (*)(void* context, std::size_t i);

// Calls work(context, i) once for every i < count, on up to threads threads
// (the caller is one of them), each thread taking the next i from a shared
// counter. Inside a pool thread, or while another call has the pool, the
// caller does all of it alone. work must not throw.
void run(std::size_t count, int threads, task work, void* context);

template <class F>
void run(std::size_t count, int threads, F& f) {
  run(
      count, threads,
      [](void* context, std::size_t i) { (*static_cast<F*>(context))(i); }, &f);
}

}  // namespace korvath::curves::pool
