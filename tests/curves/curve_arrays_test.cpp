// SPDX-License-Identifier: MIT
//
// An array function over an array of curves: every element has the bits of
// the one-curve function called on its own curve, for every function that
// korvath_array_function_named returns, a random mix of families, runs of
// equal curves long and short (across the blocks of the pool) and any
// thread count; a refused curve returns its status and its index with
// nothing written; null pointers and bad counts are argument errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "korvath_curves.h"

namespace {

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A payload NaN that no computation produces: an output still holding it
// after a call was not written.
const double kGuard = std::bit_cast<double>(0x7ff4deadbeef1234ull);

std::vector<std::string> function_names() {
  std::vector<std::string> names;
  for (std::size_t i = 0; korvath_array_function_name(i) != nullptr; ++i) {
    names.emplace_back(korvath_array_function_name(i));
  }
  return names;
}

bool has_normal_score(const std::string& name) {
  return name != "normal_score" && name != "from_normal";
}

// A random valid curve; two-point curves only where the function has a
// meaning for them.
korvath_curve random_curve(std::mt19937_64& rng, bool two_point) {
  std::uniform_real_distribution<double> u(0, 1);
  const int families = two_point ? 5 : 4;
  const auto family = static_cast<std::int32_t>(
      std::uniform_int_distribution<int>(0, families - 1)(rng));
  const std::int32_t codes[] = {KORVATH_SL, KORVATH_SU, KORVATH_SB,
                                KORVATH_NORMAL, KORVATH_TWO_POINT};
  korvath_curve c{codes[family], -2 + 4 * u(rng), 0.3 + 3 * u(rng),
                  0.5 + 5 * u(rng), -3 + 6 * u(rng)};
  if (c.family == KORVATH_SL) c.lambda = u(rng) < 0.5 ? 1 : -1;
  if (c.family == KORVATH_TWO_POINT) c.delta = u(rng);
  return c;
}

// Values that exercise a function: probabilities (with their ends and
// beyond), their logarithms, normal variates, and values of x spread over
// and beyond the supports, with NaN and infinities among them.
std::vector<double> random_values(std::mt19937_64& rng, const std::string& name,
                                  std::size_t n) {
  std::uniform_real_distribution<double> u(0, 1);
  std::normal_distribution<double> z;
  std::vector<double> v(n);
  const bool probability =
      name == "ppf" || name == "isf" || name == "sample_uniform";
  const bool log_probability = name == "ppf_log" || name == "isf_log";
  const bool normal = name == "from_normal" || name == "sample_normal";
  const double specials[] = {kNan, kInf, -kInf, 0, 1, -0.5, 1.5};
  for (std::size_t i = 0; i < n; ++i) {
    if (i % 97 == 0) {
      v[i] = specials[(i / 97) % std::size(specials)];
    } else if (probability) {
      v[i] = u(rng);
    } else if (log_probability) {
      v[i] = std::log(u(rng)) * (u(rng) < 0.01 ? 300 : 1);
    } else if (normal) {
      v[i] = 3 * z(rng);
    } else {
      v[i] = 8 * z(rng);
    }
  }
  return v;
}

// Runs of one curve: lengths from 1 to beyond a block of the pool (16384),
// the length of each run in runs.
std::vector<korvath_curve> random_runs(std::mt19937_64& rng, bool two_point,
                                       std::size_t n,
                                       std::vector<std::size_t>& runs) {
  std::vector<korvath_curve> curves;
  curves.reserve(n);
  const std::size_t lengths[] = {1, 1, 2, 3, 17, 500, 16383, 40000};
  while (curves.size() < n) {
    const korvath_curve c = random_curve(rng, two_point);
    const std::size_t length = lengths[std::uniform_int_distribution<int>(
        0, static_cast<int>(std::size(lengths)) - 1)(rng)];
    runs.push_back(std::min(length, n - curves.size()));
    curves.insert(curves.end(), runs.back(), c);
  }
  return curves;
}

class ArrayOfCurves : public ::testing::TestWithParam<std::string> {};

// Each run's values are the bits of the one-curve function on that run,
// with 1, 3 and 7 threads and the process setting.
TEST_P(ArrayOfCurves, EveryRunHasTheBitsOfItsOwnCurve) {
  const std::string& name = GetParam();
  const korvath_array_function f = korvath_array_function_named(name.c_str());
  ASSERT_NE(f, nullptr);
  std::mt19937_64 rng(std::hash<std::string>{}(name) ^ 20261225);
  const std::size_t n = 150000;
  std::vector<std::size_t> runs;
  const std::vector<korvath_curve> curves =
      random_runs(rng, has_normal_score(name), n, runs);
  const std::vector<double> in = random_values(rng, name, n);

  std::vector<double> want(n, kGuard);
  std::size_t i = 0;
  for (std::size_t length : runs) {
    ASSERT_EQ(f(&curves[i], in.data() + i, want.data() + i, length),
              KORVATH_OK);
    i += length;
  }
  for (int threads : {1, 3, 7, 0}) {
    SCOPED_TRACE(threads);
    std::vector<double> out(n, kGuard);
    std::size_t bad = 12345;
    ASSERT_EQ(korvath_array_call_curves(f, curves.data(), in.data(), out.data(),
                                        n, threads, &bad),
              KORVATH_OK);
    EXPECT_EQ(bad, 12345u);
    std::size_t differ = 0, first = n;
    for (std::size_t i = 0; i < n; ++i) {
      if (bits(out[i]) != bits(want[i])) {
        ++differ;
        if (first == n) first = i;
      }
    }
    EXPECT_EQ(differ, 0u) << "first at " << first;
  }
}

// A different curve for every element, the broadcast of a column of 40
// curves against rows of 3000 values (each curve repeated along its row) and
// curves that differ from their neighbour in one parameter, against
// one-curve calls of single elements; in and out one array.
TEST_P(ArrayOfCurves, DistinctAndBroadcastCurvesInPlace) {
  const std::string& name = GetParam();
  const korvath_array_function f = korvath_array_function_named(name.c_str());
  std::mt19937_64 rng(std::hash<std::string>{}(name) ^ 7);
  const std::size_t rows = 40, columns = 3000, n = rows * columns;
  std::vector<korvath_curve> distinct(n), broadcast(n);
  for (auto& c : distinct) c = random_curve(rng, has_normal_score(name));
  for (std::size_t r = 0; r < rows; ++r) {
    const korvath_curve c = random_curve(rng, has_normal_score(name));
    for (std::size_t k = 0; k < columns; ++k) broadcast[r * columns + k] = c;
  }
  // Neighbours that differ in one parameter only (gamma, delta, lambda or
  // xi in turn; not the weight of a two-point curve nor the sign of SL).
  std::vector<korvath_curve> neighbours(n);
  neighbours[0] = random_curve(rng, has_normal_score(name));
  for (std::size_t i = 1; i < n; ++i) {
    korvath_curve c = neighbours[i - 1];
    const double step = 1 + 0.125 * ((i / 4) % 3 == 0 ? 1 : -1);
    double* const p[] = {&c.gamma, &c.delta, &c.lambda, &c.xi};
    const bool fixed = (c.family == KORVATH_TWO_POINT && i % 4 == 1) ||
                       (c.family == KORVATH_SL && i % 4 == 2);
    if (!fixed) *p[i % 4] *= step;
    if (i % 400 == 0) c = random_curve(rng, has_normal_score(name));
    neighbours[i] = c;
  }
  for (const auto* curves : {&distinct, &broadcast, &neighbours}) {
    const std::vector<double> in = random_values(rng, name, n);
    std::vector<double> out = in;
    std::size_t bad = n;
    char why[200] = "";
    const int status = korvath_array_call_curves(f, curves->data(), out.data(),
                                                 out.data(), n, 4, &bad);
    if (bad < n) korvath_curve_check(&(*curves)[bad], why, sizeof why);
    ASSERT_EQ(status, KORVATH_OK) << bad << ": " << why;
    std::size_t differ = 0;
    for (std::size_t i = 0; i < n; ++i) {
      double one = kGuard;
      ASSERT_EQ(f(&(*curves)[i], &in[i], &one, 1), KORVATH_OK);
      differ += bits(one) != bits(out[i]);
    }
    EXPECT_EQ(differ, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Functions, ArrayOfCurves,
                         ::testing::ValuesIn(function_names()),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                           return i.param;
                         });

// The first refused curve, wherever the blocks of the pool find it: its
// status and index, and nothing written.
TEST(ArrayOfCurvesFaults, FirstRefusedCurveAndNothingWritten) {
  const std::size_t n = 100000;
  const korvath_curve normal{KORVATH_NORMAL, 0, 1, 0, 0};
  const korvath_curve invalid{KORVATH_SU, 0, -1, 1, 0};
  const korvath_curve two_point{KORVATH_TWO_POINT, 0, 0.3, 1, 0};
  struct Case {
    const char* function;
    korvath_curve refused;
    std::vector<std::size_t> at;
    int status;
  };
  for (const Case& k :
       {Case{"cdf", invalid, {70000, 20000}, KORVATH_E_CURVE},
        Case{"ppf", invalid, {0}, KORVATH_E_CURVE},
        Case{"sample_normal", invalid, {n - 1}, KORVATH_E_CURVE},
        Case{"normal_score", two_point, {50000, 99000}, KORVATH_E_NO_TRANSFORM},
        Case{"from_normal", two_point, {16384}, KORVATH_E_NO_TRANSFORM}}) {
    SCOPED_TRACE(k.function);
    const korvath_array_function f = korvath_array_function_named(k.function);
    std::vector<korvath_curve> curves(n, normal);
    for (std::size_t i : k.at) curves[i] = k.refused;
    const std::size_t first = *std::min_element(k.at.begin(), k.at.end());
    const std::vector<double> in(n, 0.25);
    for (int threads : {1, 5}) {
      std::vector<double> out(n, kGuard);
      std::size_t bad = 0;
      EXPECT_EQ(korvath_array_call_curves(f, curves.data(), in.data(),
                                          out.data(), n, threads, &bad),
                k.status);
      EXPECT_EQ(bad, first);
      EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](double v) {
        return bits(v) == bits(kGuard);
      }));
      EXPECT_EQ(korvath_array_call_curves(f, curves.data(), in.data(),
                                          out.data(), n, threads, nullptr),
                k.status);
    }
  }
}

TEST(ArrayOfCurvesFaults, NullPointersAndBadCounts) {
  const korvath_curve c{KORVATH_NORMAL, 0, 1, 0, 0};
  const double in = 0;
  double out = kGuard;
  std::size_t bad = 7;
  const korvath_array_function f = korvath_cdf;
  EXPECT_EQ(korvath_array_call_curves(nullptr, &c, &in, &out, 1, 0, &bad),
            KORVATH_E_ARGUMENT);
  EXPECT_EQ(korvath_array_call_curves(f, nullptr, &in, &out, 1, 0, &bad),
            KORVATH_E_ARGUMENT);
  EXPECT_EQ(korvath_array_call_curves(f, &c, nullptr, &out, 1, 0, &bad),
            KORVATH_E_ARGUMENT);
  EXPECT_EQ(korvath_array_call_curves(f, &c, &in, nullptr, 1, 0, &bad),
            KORVATH_E_ARGUMENT);
  EXPECT_EQ(korvath_array_call_curves(f, &c, &in, &out, 1, -1, &bad),
            KORVATH_E_ARGUMENT);
  EXPECT_EQ(bits(out), bits(kGuard));
  EXPECT_EQ(bad, 7u);
  // No values: nothing to do, whatever the pointers.
  EXPECT_EQ(
      korvath_array_call_curves(f, nullptr, nullptr, nullptr, 0, 0, nullptr),
      KORVATH_OK);
  EXPECT_EQ(korvath_array_call_curves(f, &c, &in, &out, 1, 0, &bad),
            KORVATH_OK);
  EXPECT_EQ(out, 0.5);  // Phi(0)
}

}  // namespace
