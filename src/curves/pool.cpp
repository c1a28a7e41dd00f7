// SPDX-License-Identifier: MIT
//
// The persistent pool. Its threads are started when a call first needs
// them and wait between calls; a call hands out its tasks from an atomic
// counter, so that threads that finish early take more (the tasks of the
// exact fit differ in cost by orders of magnitude). What a task computes
// does not depend on which thread runs it, so results are the same bits
// whatever the thread count. A child process after fork() starts with an
// empty pool of its own.
#include "curves/pool.hpp"

#if defined(__unix__) || defined(__APPLE__)
#include <pthread.h>
#endif
#if defined(__linux__)
#include <sched.h>
#endif

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace korvath::curves::pool {

namespace {

class thread_pool {
 public:
  ~thread_pool() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

  // False when the pool is busy with another caller's job.
  bool run(std::size_t count, unsigned helpers, task work, void* context) {
    const std::unique_lock<std::mutex> busy(busy_, std::try_to_lock);
    if (!busy.owns_lock()) return false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      while (workers_.size() < helpers) {
        const unsigned index = unsigned(workers_.size());
        workers_.emplace_back([this, index] { serve(index); });
      }
      work_ = work, context_ = context, count_ = count;
      next_.store(0, std::memory_order_relaxed);
      helpers_ = helpers, finished_ = 0;
      ++generation_;
    }
    wake_.notify_all();
    take(work, context, count);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return finished_ == helpers_; });
    return true;
  }

 private:
  void take(task work, void* context, std::size_t count) {
    for (;;) {
      const std::size_t i = next_.fetch_add(1, std::memory_order_relaxed);
      if (i >= count) return;
      work(context, i);
    }
  }

  void serve(unsigned index);

  std::mutex busy_;  // held by the caller whose job the pool runs
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> workers_;
  task work_ = nullptr;
  void* context_ = nullptr;
  std::size_t count_ = 0;
  std::atomic<std::size_t> next_{0};
  unsigned helpers_ = 0, finished_ = 0;
  unsigned long generation_ = 0;
  bool stop_ = false;
};

thread_local bool in_pool_thread = false;

void thread_pool::serve(unsigned index) {
  in_pool_thread = true;
  unsigned long seen = 0;
  for (;;) {
    task work;
    void* context;
    std::size_t count;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      if (index >= helpers_) continue;
      work = work_, context = context_, count = count_;
    }
    take(work, context, count);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (++finished_ == helpers_) done_.notify_one();
    }
  }
}

// The pool of this process; a forked child forgets its parent's (whose
// threads it does not have) and makes its own when it needs one.
std::atomic<thread_pool*> the_pool{nullptr};
std::mutex pool_mutex;

#if defined(__unix__) || defined(__APPLE__)
void forget_after_fork() {
  the_pool.store(nullptr);
  new (&pool_mutex) std::mutex;
}
#endif

thread_pool& get_pool() {
  thread_pool* p = the_pool.load(std::memory_order_acquire);
  if (p != nullptr) return *p;
  const std::lock_guard<std::mutex> lock(pool_mutex);
  p = the_pool.load(std::memory_order_relaxed);
  if (p == nullptr) {
#if defined(__unix__) || defined(__APPLE__)
    static const bool registered =
        pthread_atfork(nullptr, nullptr, forget_after_fork) == 0;
    (void)registered;
#endif
    p = new thread_pool;
    the_pool.store(p, std::memory_order_release);
  }
  return *p;
}

// Stops and joins the threads when the library is unloaded or the process
// exits, so that none runs on in code that is no longer mapped.
struct pool_owner {
  ~pool_owner() { delete the_pool.exchange(nullptr); }
} owner;

// The setting: -1 until KORVATH_THREADS has been read.
std::atomic<int> process_setting{-1};
thread_local int call_threads = 0;

int from_environment() {
  const char* text = std::getenv("KORVATH_THREADS");
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (*end != '\0' || n < 0 || n > 4096) return 0;  // not a count: ignored
  return int(n);
}

}  // namespace

int processors() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
#endif
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? int(n) : 1;
}

int setting() {
  int s = process_setting.load(std::memory_order_relaxed);
  if (s < 0) {
    int expected = -1;
    process_setting.compare_exchange_strong(expected, from_environment());
    s = process_setting.load(std::memory_order_relaxed);
  }
  return s;
}

void set_threads(int threads) {
  process_setting.store(threads < 0 ? 0 : threads);
}

int threads() {
  const int n = call_threads > 0 ? call_threads : setting();
  return n > 0 ? n : processors();
}

for_this_call::for_this_call(int n) : saved_(call_threads) {
  if (n > 0) call_threads = n;
}
for_this_call::~for_this_call() { call_threads = saved_; }

void run(std::size_t count, int threads, task work, void* context) {
  std::size_t helpers = threads > 1 ? std::size_t(threads - 1) : 0;
  if (helpers >= count) helpers = count > 0 ? count - 1 : 0;
  if (helpers == 0 || in_pool_thread ||
      !get_pool().run(count, unsigned(helpers), work, context)) {
    for (std::size_t i = 0; i < count; ++i) work(context, i);
  }
}

}  // namespace korvath::curves::pool
