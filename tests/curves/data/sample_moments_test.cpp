// SPDX-License-Identifier: MIT
// Sample moments against independent truth: a plain two-pass computation in
// long double with compensated sums (about 1e-18 relative), on data that
// defeat a naive one-pass formula: a large offset, many values, sorted and
// outlying values. Then the estimators, weights and the errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "korvath_data.h"

namespace {

// Long double sum with Neumaier's compensation.
struct Sum {
  long double s = 0, c = 0;
  void add(long double v) {
    const long double t = s + v;
    c += std::fabs(s) >= std::fabs(v) ? (s - t) + v : (v - t) + s;
    s = t;
  }
  long double value() const { return s + c; }
};

// mean, m2, m3, m4 (divisor n) in long double. The long double mean of data
// on an offset of 1e12 is itself off by up to 1e-7, so the deviations are
// taken about it and then corrected by their own mean c: v - mean is exact
// (both are multiples of the long double ulp of the offset), and
// (v - mean) - c is rounded only to 64 bits of its own size.
struct Truth {
  long double mean, m2, m3, m4;
};

Truth truth(const std::vector<double>& x) {
  Sum s;
  for (double v : x) s.add(v);
  const long double n = x.size(), mean = s.value() / n;
  Sum s1;
  for (double v : x) s1.add(v - mean);
  const long double c = s1.value() / n;
  Sum s2, s3, s4;
  for (double v : x) {
    const long double d = (v - mean) - c;
    s2.add(d * d);
    s3.add(d * d * d);
    s4.add(d * d * d * d);
  }
  return {mean + c, s2.value() / n, s3.value() / n, s4.value() / n};
}

struct Awkward {
  const char* name;
  std::function<std::vector<double>()> make;
};

void PrintTo(const Awkward& a, std::ostream* os) { *os << a.name; }

class AwkwardData : public testing::TestWithParam<Awkward> {};

// Relative error 1e-13 (450 eps) in sd, skewness and kurtosis; the mean to
// its own rounding plus 1e-13 sd.
TEST_P(AwkwardData, MatchTheLongDoubleTruth) {
  const std::vector<double> x = GetParam().make();
  const Truth t = truth(x);
  korvath_sample s;
  ASSERT_EQ(
      korvath_sample_moments(x.data(), nullptr, x.size(), KORVATH_PLAIN, &s),
      KORVATH_OK)
      << s.message;
  const double sd = static_cast<double>(std::sqrt(t.m2));
  const double skew = static_cast<double>(t.m3 / (t.m2 * std::sqrt(t.m2)));
  const double kurt = static_cast<double>(t.m4 / (t.m2 * t.m2));
  const double mean = static_cast<double>(t.mean);
  EXPECT_LE(std::fabs(s.moments.mean - mean),
            std::fabs(mean) * 0x1p-52 + 1e-13 * sd);
  EXPECT_LE(std::fabs(s.moments.sd / sd - 1), 1e-13);
  EXPECT_LE(std::fabs(s.moments.skew - skew),
            1e-13 * std::max(1.0, std::fabs(skew)));
  EXPECT_LE(std::fabs(s.moments.kurt / kurt - 1), 1e-13);
  EXPECT_EQ(s.count, static_cast<double>(x.size()));
  EXPECT_EQ(s.min, *std::min_element(x.begin(), x.end()));
  EXPECT_EQ(s.max, *std::max_element(x.begin(), x.end()));
}

std::vector<double> offset_noise(double offset, double scale, std::size_t n) {
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> u;
  std::vector<double> x(n);
  for (double& v : x) v = offset + scale * u(rng);
  return x;
}

INSTANTIATE_TEST_SUITE_P(
    Data, AwkwardData,
    testing::Values(Awkward{"offset_1e9_uniform_noise",
                            [] { return offset_noise(1e9, 1, 100003); }},
                    Awkward{"offset_1e12_small_noise",
                            [] { return offset_noise(1e12, 1e-2, 4097); }},
                    Awkward{"normal_10_million",
                            [] {
                              std::mt19937_64 rng(7);
                              std::normal_distribution<double> z;
                              std::vector<double> x(10000000);
                              for (double& v : x) v = 3 + z(rng);
                              return x;
                            }},
                    Awkward{"sorted_exponential",
                            [] {
                              std::mt19937_64 rng(9);
                              std::exponential_distribution<double> e;
                              std::vector<double> x(1000000);
                              for (double& v : x) v = e(rng);
                              std::sort(x.begin(), x.end());
                              return x;
                            }},
                    Awkward{"outlier_first",
                            [] {
                              std::vector<double> x = offset_noise(0, 1, 5000);
                              x[0] = 1e6;
                              return x;
                            }},
                    Awkward{"spread_of_1e_minus_200",
                            [] { return offset_noise(0, 1e-200, 5000); }},
                    Awkward{"offset_1e_minus_140_spread_1e_minus_150",
                            [] { return offset_noise(1e-140, 1e-150, 3000); }},
                    Awkward{"spread_of_1e200",
                            [] { return offset_noise(-1e200, 1e200, 5000); }},
                    Awkward{"wide_spread_near_the_largest_doubles",
                            [] {
                              // partial sums overflow to +inf and -inf
                              std::mt19937_64 rng(13);
                              std::normal_distribution<double> z;
                              std::vector<double> x(10000);
                              for (double& v : x) v = 1e307 * z(rng);
                              return x;
                            }},
                    Awkward{"narrow_spread_near_the_largest_doubles",
                            [] {
                              // a block's sum overflows; its pilot mean
                              // must still lie within the spread
                              const double k[6] = {0, 1, 2, 3, 5, 8};
                              std::vector<double> x(3000);
                              for (std::size_t i = 0; i < x.size(); ++i) {
                                x[i] = 1.5e308 + k[(i * 7) % 6] * 0x1p971;
                              }
                              return x;
                            }},
                    Awkward{"spread_near_the_double_range",
                            [] {
                              std::vector<double> x = offset_noise(0, 1, 2000);
                              x[7] = 1e307, x[1500] = -8e306;
                              return x;
                            }},
                    Awkward{"five_values",
                            [] {
                              return std::vector<double>{1, 2, 4, 8, 16};
                            }}),
    [](const testing::TestParamInfo<Awkward>& info) {
      return info.param.name;
    });

// The corrected estimators are those of SciPy and spreadsheets:
// scipy.stats (1.10) on 2, 3, 5, 7, 11, 13, 17 gives std(ddof=1)
// 5.55920515044749, skew(bias=False) 0.47927836939900303 and
// kurtosis(fisher=False, bias=False) 1.887890104724346; the plain ones
// std() 5.146823867043378, skew() 0.36977128981317564 and
// kurtosis(fisher=False) 1.7866208769684775.
TEST(SampleMoments, PlainAndCorrectedEstimatorsAgreeWithSciPy) {
  const double x[] = {2, 3, 5, 7, 11, 13, 17};
  korvath_sample plain, corrected;
  ASSERT_EQ(korvath_sample_moments(x, nullptr, 7, KORVATH_PLAIN, &plain),
            KORVATH_OK);
  ASSERT_EQ(
      korvath_sample_moments(x, nullptr, 7, KORVATH_CORRECTED, &corrected),
      KORVATH_OK);
  EXPECT_NEAR(plain.moments.mean, 8.285714285714286, 1e-14);
  EXPECT_NEAR(plain.moments.sd, 5.146823867043378, 1e-14);
  EXPECT_NEAR(plain.moments.skew, 0.36977128981317564, 1e-14);
  EXPECT_NEAR(plain.moments.kurt, 1.7866208769684775, 1e-14);
  EXPECT_NEAR(corrected.moments.sd, 5.55920515044749, 1e-14);
  EXPECT_NEAR(corrected.moments.skew, 0.47927836939900303, 1e-14);
  EXPECT_NEAR(corrected.moments.kurt, 1.887890104724346, 1e-14);
  EXPECT_EQ(corrected.estimator, KORVATH_CORRECTED);
}

// Integer weights count values again: the weighted moments equal those of
// the data with every value repeated, and a zero weight drops a value.
TEST(SampleMoments, FrequencyWeightsRepeatValues) {
  std::mt19937_64 rng(3);
  std::uniform_int_distribution<int> k(0, 3);
  std::gamma_distribution<double> g(2.0);
  std::vector<double> x(3000), w(3000), repeated;
  for (std::size_t i = 0; i < x.size(); ++i) {
    x[i] = 100 + g(rng);
    w[i] = k(rng);
    for (int j = 0; j < w[i]; ++j) repeated.push_back(x[i]);
  }
  for (int estimator : {KORVATH_PLAIN, KORVATH_CORRECTED}) {
    korvath_sample a, b;
    ASSERT_EQ(
        korvath_sample_moments(x.data(), w.data(), x.size(), estimator, &a),
        KORVATH_OK)
        << a.message;
    ASSERT_EQ(korvath_sample_moments(repeated.data(), nullptr, repeated.size(),
                                     estimator, &b),
              KORVATH_OK);
    EXPECT_EQ(a.count, static_cast<double>(repeated.size()));
    EXPECT_NEAR(a.moments.mean, b.moments.mean, 1e-13 * b.moments.mean);
    EXPECT_NEAR(a.moments.sd, b.moments.sd, 1e-12 * b.moments.sd);
    EXPECT_NEAR(a.moments.skew, b.moments.skew, 1e-12);
    EXPECT_NEAR(a.moments.kurt, b.moments.kurt, 1e-12 * b.moments.kurt);
    EXPECT_EQ(a.min, b.min);
    EXPECT_EQ(a.max, b.max);
  }
}

struct Bad {
  const char* name;
  std::vector<double> x;
  std::vector<double> w;  // empty: no weights
  int estimator;
  int status;
  const char* says;
};

void PrintTo(const Bad& b, std::ostream* os) { *os << b.name; }

class BadSamples : public testing::TestWithParam<Bad> {};

TEST_P(BadSamples, AreRejectedWithTheReason) {
  const Bad& b = GetParam();
  korvath_sample s;
  EXPECT_EQ(
      korvath_sample_moments(b.x.data(), b.w.empty() ? nullptr : b.w.data(),
                             b.x.size(), b.estimator, &s),
      b.status);
  EXPECT_EQ(s.status, b.status);
  EXPECT_NE(std::string(s.message).find(b.says), std::string::npos)
      << s.message;
  EXPECT_TRUE(std::isnan(s.moments.mean));
}

INSTANTIATE_TEST_SUITE_P(
    Samples, BadSamples,
    testing::Values(Bad{"three_values",
                        {1, 2, 3},
                        {},
                        0,
                        KORVATH_E_ARGUMENT,
                        "at least four"},
                    Bad{"no_values", {}, {}, 0, KORVATH_E_ARGUMENT, "0 values"},
                    Bad{"nan_at_index_2",
                        {1, 2, NAN, 4, 5},
                        {},
                        0,
                        KORVATH_E_NOT_FINITE,
                        "value 2 is nan"},
                    Bad{"infinity",
                        {1, 2, 3, 4, -INFINITY},
                        {},
                        0,
                        KORVATH_E_NOT_FINITE,
                        "value 4 is -inf"},
                    Bad{"zero_spread",
                        {7, 7, 7, 7, 7},
                        {},
                        0,
                        KORVATH_E_ARGUMENT,
                        "spread is zero"},
                    Bad{"spread_beyond_the_double_range",
                        {DBL_MAX, DBL_MAX, DBL_MAX, -DBL_MAX},
                        {},
                        0,
                        KORVATH_E_RANGE,
                        "too far apart"},
                    Bad{"negative_weight",
                        {1, 2, 3, 4},
                        {1, 1, -1, 1},
                        0,
                        KORVATH_E_ARGUMENT,
                        "weight 2 is -1"},
                    Bad{"three_values_without_weights",
                        {1, 2, 3},
                        {},
                        0,
                        KORVATH_E_ARGUMENT,
                        "3 values: the moments need at least four"},
                    Bad{"weights_summing_beyond_the_double_range",
                        {1, 2, 3, 4, 5},
                        {1e308, 1e308, 1, 1, 1},
                        0,
                        KORVATH_E_RANGE,
                        "the weights near index 0 sum beyond the double range"},
                    Bad{"nan_weight",
                        {1, 2, 3, 4},
                        {1, NAN, 1, 1},
                        0,
                        KORVATH_E_ARGUMENT,
                        "weight 1 is nan"},
                    Bad{"nan_value_of_weight_zero",
                        {1, 2, 3, 4, NAN},
                        {1, 1, 1, 1, 0},
                        0,
                        KORVATH_E_NOT_FINITE,
                        "value 4"},
                    Bad{"three_of_positive_weight",
                        {1, 2, 3, 4},
                        {1, 1, 0, 1},
                        0,
                        KORVATH_E_ARGUMENT,
                        "3 values of positive weight"},
                    Bad{"corrected_weight_sum_3",
                        {1, 2, 3, 4},
                        {0.5, 0.5, 1, 1},
                        1,
                        KORVATH_E_ARGUMENT,
                        "sum to 3"},
                    Bad{"unknown_estimator",
                        {1, 2, 3, 4},
                        {},
                        2,
                        KORVATH_E_ARGUMENT,
                        "estimator 2"}),
    [](const testing::TestParamInfo<Bad>& info) { return info.param.name; });

// The fit by moments fits the sample's own moments, which it returns.
TEST(FitDataMoments, FitsAndReturnsTheSampleMoments) {
  std::mt19937_64 rng(11);
  std::gamma_distribution<double> g(4.0);
  std::vector<double> x(20000);
  for (double& v : x) v = g(rng);
  korvath_sample s;
  ASSERT_EQ(
      korvath_sample_moments(x.data(), nullptr, x.size(), KORVATH_PLAIN, &s),
      KORVATH_OK);
  for (int exact : {0, 1}) {
    korvath_data_fit f;
    ASSERT_EQ(korvath_fit_data_moments(x.data(), nullptr, x.size(),
                                       KORVATH_PLAIN, exact, &f),
              KORVATH_OK)
        << f.message;
    EXPECT_EQ(f.method, KORVATH_BY_MOMENTS);
    EXPECT_EQ(f.sample.moments.kurt, s.moments.kurt);
    EXPECT_EQ(f.curve.family, KORVATH_SB);  // gamma lies below the SL line
    korvath_moments m;
    ASSERT_EQ(korvath_curve_moments(&f.curve, &m), KORVATH_OK);
    // jnsn_ stops within about 0.01 in skewness; the exact fit to 1e-6.
    const double tol = exact ? 1e-5 : 0.05;
    EXPECT_NEAR(m.mean / s.moments.mean, 1, tol);
    EXPECT_NEAR(m.sd / s.moments.sd, 1, tol);
    EXPECT_NEAR(m.skew, s.moments.skew, tol);
    EXPECT_NEAR(m.kurt / s.moments.kurt, 1, tol);
    if (exact) {
      EXPECT_EQ(f.converged, 1);
    }
  }
  // Errors of the moments reach the caller with their reason.
  const double flat[] = {2, 2, 2, 2};
  korvath_data_fit f;
  EXPECT_EQ(korvath_fit_data_moments(flat, nullptr, 4, KORVATH_PLAIN, 0, &f),
            KORVATH_E_ARGUMENT);
  EXPECT_NE(std::string(f.message).find("spread is zero"), std::string::npos);
  // Values far beyond single precision fit in their own units.
  const double huge[] = {1e39, 2e39, 3e39, 5e39};
  for (int exact : {0, 1}) {
    ASSERT_EQ(
        korvath_fit_data_moments(huge, nullptr, 4, KORVATH_PLAIN, exact, &f),
        KORVATH_OK)
        << f.message;
    korvath_moments m;
    ASSERT_EQ(korvath_curve_moments(&f.curve, &m), KORVATH_OK);
    EXPECT_NEAR(m.mean / 2.75e39, 1, 1e-15);
    EXPECT_NEAR(m.sd / f.sample.moments.sd, 1, 1e-15);
  }
}

// A value of weight 0 is left out of the moments, and so out of the count
// of values beyond the fitted curve's range.
TEST(FitDataMoments, ValuesOfWeightZeroAreNotCountedOutsideTheRange) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u;
  std::vector<double> x(2000), w(2000, 1.0);
  for (double& v : x) v = u(rng);
  x.push_back(-100), w.push_back(0);  // far below any fitted lower bound
  x.push_back(100), w.push_back(0);   // and above any upper bound
  korvath_data_fit f;
  ASSERT_EQ(korvath_fit_data_moments(x.data(), w.data(), x.size(),
                                     KORVATH_PLAIN, 1, &f),
            KORVATH_OK)
      << f.message;
  ASSERT_EQ(f.curve.family, KORVATH_SB);  // uniform data: a bounded curve
  EXPECT_EQ(f.below, 0u);
  EXPECT_EQ(f.above, 0u);
  EXPECT_EQ(std::string(f.message).find("lie"), std::string::npos) << f.message;
}

// Two values are a sample whose kurtosis lies on the boundary kurt =
// skew^2 + 1 in exact arithmetic: every such sample fits (the two-point
// curve), whatever the rounding of its moments.
TEST(FitDataMoments, EveryTwoValuedSampleFits) {
  std::mt19937_64 rng(11);
  std::uniform_int_distribution<int> count(1, 40);
  std::uniform_real_distribution<double> value(-1e3, 1e3);
  for (int trial = 0; trial < 2000; ++trial) {
    const double a = value(rng), b = trial % 3 == 0 ? a + 1 : value(rng);
    if (a == b) continue;
    const int na = count(rng), nb = std::max(4 - na, count(rng));
    std::vector<double> x(na, a);
    x.insert(x.end(), nb, b);
    for (int exact : {0, 1}) {
      korvath_data_fit f;
      ASSERT_EQ(korvath_fit_data_moments(x.data(), nullptr, x.size(),
                                         KORVATH_PLAIN, exact, &f),
                KORVATH_OK)
          << f.message << " (" << na << " x " << a << ", " << nb << " x " << b
          << ")";
      EXPECT_EQ(f.curve.family, KORVATH_TWO_POINT);
      // Its values are the sample's, its weights the sample's shares.
      const double lo = std::min(a, b), hi = std::max(a, b);
      const double got_lo = std::min(f.curve.xi, f.curve.lambda),
                   got_hi = std::max(f.curve.xi, f.curve.lambda);
      EXPECT_NEAR(got_lo, lo, 1e-9 * (hi - lo));
      EXPECT_NEAR(got_hi, hi, 1e-9 * (hi - lo));
    }
  }
  const double five[] = {0, 0, 1, 1, 1};
  korvath_data_fit f;
  ASSERT_EQ(korvath_fit_data_moments(five, nullptr, 5, KORVATH_PLAIN, 0, &f),
            KORVATH_OK)
      << f.message;
  EXPECT_NEAR(f.curve.family == KORVATH_TWO_POINT ? f.curve.delta : -1, 0.6,
              1e-12);
}

}  // namespace
