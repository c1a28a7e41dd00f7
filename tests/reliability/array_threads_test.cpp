// SPDX-License-Identifier: MIT
//
// The array functions and korvath_fit_exact_many give the same bits
// whatever the number of threads: 1, 2, 7 and every processor. The arrays
// are longer than a block of the pool and not a multiple of any vector
// width, and carry the values that the lane kernels hand back to the
// scalar path (NaN, infinities, the ends of ranges, subnormals, the far
// tails) across the borders of blocks, so that a value computed in a lane
// and the same value computed alone, at the end of an array or in place,
// must agree too.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "korvath_curves.h"
#include "korvath_data.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

const korvath_curve curves[] = {
    {KORVATH_SL, -0.5, 1.2, 1, 0.25},   {KORVATH_SL, 0.3, 0.8, -1, 2},
    {KORVATH_SU, -1.1, 2.7, 4.6, 7.8},  {KORVATH_SU, 0.4, 0.3, 1e-3, -1e6},
    {KORVATH_SB, 0.5, 1.5, 3, 0},       {KORVATH_SB, -0.2, 0.4, 0.01, 1e12},
    {KORVATH_NORMAL, 0, 1, 0, 0},       {KORVATH_NORMAL, 0, 1e3, 0, 1e9},
    {KORVATH_TWO_POINT, 0, 0.3, 2, -1},
};

// 50021 values: a ramp of probabilities and of values of every curve above,
// with the values the lanes hand back at and around the block borders.
std::vector<double> inputs() {
  const double specials[] = {nan,    inf,    -inf,   0.0,         -0.0,
                             1.0,    0.25,   2.0,    -1.0,        1e12,
                             1e-300, 5e-324, 1e-310, 1 - 1e-16,   1e-17,
                             1e308,  -1e308, 1e150,  1e12 + 0.01, 7.8,
                             1e9,    -1e6,   0.5,    3.0,         2.9999999};
  std::vector<double> v(50021);
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double t = double(i) / double(v.size());
    v[i] = i % 3 == 0   ? t
           : i % 3 == 1 ? (t - 0.5) * 40
                        : std::ldexp(t, int(i % 61) - 30);
  }
  const std::size_t borders[] = {0, 16380, 16384, 32766, 32768, 49990};
  for (std::size_t b : borders) {
    for (std::size_t k = 0; k < std::size(specials); ++k) {
      v[b + k] = specials[k];
    }
  }
  return v;
}

// The bits of a double: NaN's among them, and -0 told from +0.
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

std::size_t first_difference(const std::vector<double>& a,
                             const std::vector<double>& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (bits(a[i]) != bits(b[i])) return i;
  }
  return a.size();
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && first_difference(a, b) == a.size();
}

std::vector<korvath_array_function> all_functions() {
  std::vector<korvath_array_function> f;
  for (std::size_t i = 0; korvath_array_function_name(i) != nullptr; ++i) {
    f.push_back(korvath_array_function_named(korvath_array_function_name(i)));
  }
  return f;
}

TEST(ArrayThreads, EveryThreadCountGivesTheSameBits) {
  const std::vector<double> in = inputs();
  const int counts[] = {2, 7, 0};
  for (std::size_t fi = 0; korvath_array_function_name(fi) != nullptr; ++fi) {
    const char* name = korvath_array_function_name(fi);
    const korvath_array_function f = korvath_array_function_named(name);
    for (const korvath_curve& c : curves) {
      std::vector<double> one(in.size());
      const int status =
          korvath_array_call(f, &c, in.data(), one.data(), in.size(), 1);
      if (status == KORVATH_E_NO_TRANSFORM) continue;
      ASSERT_EQ(status, KORVATH_OK) << name;
      for (int threads : counts) {
        std::vector<double> many(in.size());
        ASSERT_EQ(korvath_array_call(f, &c, in.data(), many.data(), in.size(),
                                     threads),
                  KORVATH_OK);
        const std::size_t i = first_difference(one, many);
        EXPECT_TRUE(same_bits(one, many))
            << name << " family " << c.family << " threads " << threads
            << ": element " << i << " (" << in[i] << ") " << one[i]
            << " against " << many[i];
      }
    }
  }
}

// Each element's value depends on that element alone: computed alone, at
// the end of a short array, or in place, it is the same bits as within the
// long array.
TEST(ArrayThreads, AnElementGivesTheSameBitsWhereverItStands) {
  const std::vector<double> in = inputs();
  for (korvath_array_function f : all_functions()) {
    for (const korvath_curve& c : curves) {
      std::vector<double> whole(in.size());
      if (f(&c, in.data(), whole.data(), in.size()) != KORVATH_OK) continue;
      std::vector<double> alone(in.size()), in_place = in;
      for (std::size_t i = 0; i < in.size(); i += 7) {
        ASSERT_EQ(f(&c, &in[i], &alone[i], 1), KORVATH_OK);
      }
      ASSERT_EQ(f(&c, in_place.data(), in_place.data(), in.size()), KORVATH_OK);
      for (std::size_t i = 0; i < in.size(); i += 7) {
        ASSERT_EQ(bits(alone[i]), bits(whole[i]))
            << "family " << c.family << " element " << i << " (" << in[i]
            << "): " << alone[i] << " alone, " << whole[i] << " in the array";
      }
      EXPECT_TRUE(same_bits(whole, in_place)) << "family " << c.family;
    }
  }
}

// Callers on several threads at once share the pool (one of them has it,
// the others compute on their own threads) and get the same bits.
TEST(ArrayThreads, CallersAtOnceGetTheSameBits) {
  const std::vector<double> in = inputs();
  const korvath_curve& c = curves[2];
  std::vector<double> expected(in.size());
  ASSERT_EQ(korvath_array_call(korvath_cdf, &c, in.data(), expected.data(),
                               in.size(), 1),
            KORVATH_OK);
  std::vector<std::vector<double>> got(6, std::vector<double>(in.size()));
  std::vector<std::thread> callers;
  callers.reserve(got.size());
  for (auto& g : got) {
    callers.emplace_back([&] {
      for (int r = 0; r < 5; ++r) {
        korvath_array_call(korvath_cdf, &c, in.data(), g.data(), in.size(), 4);
      }
    });
  }
  for (std::thread& t : callers) t.join();
  for (const auto& g : got) EXPECT_TRUE(same_bits(expected, g));
}

// A child process after fork() has none of its parent's pool threads: it
// makes its own pool and gets the same bits (a child that hangs is stopped
// by its alarm).
TEST(ArrayThreads, AForkedChildHasAPoolOfItsOwn) {
  const std::vector<double> in = inputs();
  const korvath_curve& c = curves[4];
  std::vector<double> parent(in.size());
  ASSERT_EQ(korvath_array_call(korvath_ppf, &c, in.data(), parent.data(),
                               in.size(), 4),
            KORVATH_OK);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);
    std::vector<double> mine(in.size());
    const int status = korvath_array_call(korvath_ppf, &c, in.data(),
                                          mine.data(), in.size(), 4);
    _exit(status == KORVATH_OK && same_bits(parent, mine) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(ArrayThreads, SettingsAndTheirErrors) {
  // KORVATH_THREADS, when the test is run with it, is the first setting.
  if (const char* env = std::getenv("KORVATH_THREADS")) {
    EXPECT_EQ(korvath_threads(), std::atoi(env));
  }
  EXPECT_EQ(korvath_set_threads(-1), KORVATH_E_ARGUMENT);
  ASSERT_EQ(korvath_set_threads(3), KORVATH_OK);
  EXPECT_EQ(korvath_threads(), 3);
  ASSERT_EQ(korvath_set_threads(0), KORVATH_OK);
  const int all = korvath_threads();
  EXPECT_GE(all, 1);
  EXPECT_LE(all, int(std::thread::hardware_concurrency()));
  const korvath_curve c = curves[0];
  double x = 1, y = 0;
  EXPECT_EQ(korvath_array_call(nullptr, &c, &x, &y, 1, 1), KORVATH_E_ARGUMENT);
  EXPECT_EQ(korvath_array_call(korvath_cdf, &c, &x, &y, 1, -2),
            KORVATH_E_ARGUMENT);
  // The count of one call does not outlive it.
  EXPECT_EQ(korvath_array_call(korvath_cdf, &c, &x, &y, 1, 5), KORVATH_OK);
  EXPECT_EQ(korvath_threads(), all);
  // An invalid curve is the function's own error, through korvath_array_call too.
  const korvath_curve bad{KORVATH_SU, 0, -1, 1, 0};
  EXPECT_EQ(korvath_array_call(korvath_cdf, &bad, &x, &y, 1, 2),
            KORVATH_E_CURVE);
  const std::string simd = korvath_simd();
  EXPECT_TRUE(simd == "scalar" || simd == "sse2" || simd == "avx2" ||
              simd == "avx512f")
      << simd;
}

// The exact fit over many moment sets, whose costs differ by orders of
// magnitude across the plane, gives the same results on any thread count.
TEST(ArrayThreads, ExactFitManyGivesTheSameResultsOnAnyThreadCount) {
  std::vector<double> mean, sd, skew, kurt;
  for (int i = 0; i < 41; ++i) {
    for (int j = 0; j < 23; ++j) {
      const double s = -4 + 0.2 * i;
      mean.push_back(0.1 * j - 1e3 * (i % 3));
      sd.push_back(0.5 + 0.1 * j);
      skew.push_back(s);
      kurt.push_back(s * s + 1 + 0.05 * (j + 1) * (j + 1));
    }
  }
  const std::size_t n = mean.size();
  std::vector<korvath_exact> one(n);
  ASSERT_EQ(korvath_fit_exact_many(mean.data(), sd.data(), skew.data(),
                                   kurt.data(), one.data(), n, 1),
            KORVATH_OK);
  for (int threads : {2, 7, 0}) {
    std::vector<korvath_exact> many(n);
    ASSERT_EQ(korvath_fit_exact_many(mean.data(), sd.data(), skew.data(),
                                     kurt.data(), many.data(), n, threads),
              KORVATH_OK);
    for (std::size_t i = 0; i < n; ++i) {
      const korvath_exact &a = one[i], &b = many[i];
      const double pa[] = {a.fit.curve.gamma, a.fit.curve.delta,
                           a.fit.curve.lambda, a.fit.curve.xi};
      const double pb[] = {b.fit.curve.gamma, b.fit.curve.delta,
                           b.fit.curve.lambda, b.fit.curve.xi};
      for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(bits(pa[k]), bits(pb[k]))
            << "set " << i << " threads " << threads;
      }
      EXPECT_EQ(a.fit.curve.family, b.fit.curve.family);
      EXPECT_EQ(a.fit.status, b.fit.status);
      EXPECT_EQ(a.converged, b.converged);
      EXPECT_EQ(a.iterations, b.iterations);
      EXPECT_EQ(bits(a.max_error), bits(b.max_error));
      EXPECT_STREQ(a.fit.message, b.fit.message);
    }
  }
}

// 2^20 + 7 values: the sort, the quantiles and the sums of the goodness of
// fit run on the pool. Their results are the same bits on 1, 2, 7 and
// every thread, the quantiles are the order statistics of std::sort, and
// the statistics equal those of the values in another order.
TEST(ArrayThreads, SortedStatisticsGiveTheSameBitsOnAnyThreadCount) {
  const std::size_t n = (std::size_t{1} << 20) + 7;
  std::vector<double> x(n);
  std::uint64_t state = 12345;
  for (double& v : x) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    v = std::ldexp(double(state >> 11), -53) * 6 - 3;
  }
  x[5] = -1e300, x[77] = 1e300, x[999] = -0.0, x[1000] = 0.0, x[4242] = x[4243];
  const korvath_curve su{KORVATH_SU, -0.5, 1.3, 1.2, 0.1};
  constexpr std::size_t np = 7;
  const double p[np] = {0, 0.00135, 0.25, 0.5, 0.75, 0.99865, 1};
  struct result {
    korvath_gof gof;
    double q[np];
  };
  const auto compute = [&](int threads, const std::vector<double>& data) {
    EXPECT_EQ(korvath_set_threads(threads), KORVATH_OK);
    result r{};
    EXPECT_EQ(korvath_goodness_of_fit(&su, data.data(), n, 0, nullptr, &r.gof),
              KORVATH_OK);
    EXPECT_EQ(korvath_sample_quantiles(data.data(), n, p, r.q, np, nullptr),
              KORVATH_OK);
    return r;
  };
  const result one = compute(1, x);
  std::vector<double> sorted = x;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 0; i < np; ++i) {
    const double h = double(n) * p[i] + 0.5;
    if (h <= 1) {
      EXPECT_EQ(one.q[i], sorted.front());
    } else if (h >= double(n)) {
      EXPECT_EQ(one.q[i], sorted.back());
    }
  }
  EXPECT_EQ(one.q[3], sorted[n / 2]);  // n odd: the middle value
  std::vector<double> reversed(x.rbegin(), x.rend());
  for (int threads : {2, 7, 0}) {
    for (const auto* data : {&x, &reversed}) {
      const result r = compute(threads, *data);
      EXPECT_EQ(bits(r.gof.ks), bits(one.gof.ks));
      EXPECT_EQ(bits(r.gof.ad), bits(one.gof.ad));
      EXPECT_EQ(bits(r.gof.ks_pvalue), bits(one.gof.ks_pvalue));
      for (std::size_t i = 0; i < np; ++i) {
        EXPECT_EQ(bits(r.q[i]), bits(one.q[i])) << threads << " p " << p[i];
      }
    }
  }
  EXPECT_EQ(korvath_set_threads(0), KORVATH_OK);
}

}  // namespace
