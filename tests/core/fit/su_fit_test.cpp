// SPDX-License-Identifier: MIT
// Tests of the SU fit sufit_.
//
// Truth comes from three places: the listed results of the fit for a few
// moment sets (six significant digits, tests/data/core_su_fits.csv); the
// closed-form moments of SU curves (support/johnson_moments.hpp, itself
// checked here against a trapezoid integration over the normal density in
// long double), used both to make moments that an SU curve really has and to
// measure the curve the fit returns; and the NaN and infinite results that
// IEEE arithmetic gives on the degenerate paths. Moments below the lognormal
// line, where the shape iteration need not end, must still return.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "korvath.h"
#include "support/calls.hpp"
#include "support/johnson_moments.hpp"
#include "support/table.hpp"
#include "support/tolerance.hpp"

namespace {

using korvath_test::call_sufit;
using korvath_test::curve_moments;
using korvath_test::kFloatEps;
using korvath_test::kTier16;
using korvath_test::kTier256;
using korvath_test::lognormal_line_kurt;
using korvath_test::lognormal_omega;
using korvath_test::Moments;
using korvath_test::Parameters;
using korvath_test::same_bits;
using korvath_test::sl_moments;
using korvath_test::su_moments;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// What the outputs hold before each call: no fit gives -7 for all four.
constexpr Parameters kPreset{-7.0f, -7.0f, -7.0f, -7.0f};

bool NearRel(double got, double want, double rel) {
  return std::fabs(got - want) <= rel * std::fabs(want);
}

// ---------------------------------------------------------------------------
// The closed-form moments checked against brute force: the mean and the
// central moments of x(z) by the trapezoid rule on z in [-20, 20] with step
// 1/128 (spectrally accurate for these smooth, fast-decaying integrands).

using TransformFn = double (*)(double z, const double* p);

double SuX(double z, const double* p) {
  return p[3] + p[2] * std::sinh((z - p[0]) / p[1]);
}
double SlX(double z, const double* p) {
  return p[3] + p[2] * std::exp((p[2] * z - p[0]) / p[1]);
}

curve_moments IntegrateMoments(TransformFn x_of, const double* p) {
  const long double h = 1.0L / 128;
  const long double norm = 1.0L / std::sqrt(2 * 3.14159265358979323846L);
  auto sum = [&](auto&& f) {
    long double s = 0;
    for (int i = -20 * 128; i <= 20 * 128; ++i) {
      const long double z = i * h;
      s += f(x_of(static_cast<double>(z), p)) * norm * std::exp(-z * z / 2);
    }
    return s * h;  // the end terms are negligible: no half weights needed
  };
  const long double mean = sum([](long double x) { return x; });
  auto central = [&](int k) {
    return sum([&](long double x) { return std::pow(x - mean, k); });
  };
  const long double mu2 = central(2), mu3 = central(3), mu4 = central(4);
  return {static_cast<double>(mean), static_cast<double>(std::sqrt(mu2)),
          static_cast<double>(mu3 / std::pow(mu2, 1.5L)),
          static_cast<double>(mu4 / (mu2 * mu2))};
}

void ExpectSameMoments(const curve_moments& closed,
                       const curve_moments& brute) {
  constexpr double rel = 1e-9;
  EXPECT_NEAR(closed.mean, brute.mean,
              rel * (std::fabs(brute.mean) + brute.sd));
  EXPECT_TRUE(NearRel(closed.sd, brute.sd, rel))
      << closed.sd << " " << brute.sd;
  EXPECT_NEAR(closed.skew, brute.skew, rel * (1 + std::fabs(brute.skew)));
  EXPECT_TRUE(NearRel(closed.kurt, brute.kurt, rel))
      << closed.kurt << " " << brute.kurt;
}

TEST(JohnsonMomentsTruth, SuClosedFormMatchesIntegration) {
  const double curves[][4] = {
      // gamma, delta, lambda, xi
      {0.0, 1.0, 1.0, 0.0},     {-1.13, 1.97, 1.44, -1.0},
      {0.85, 1.36, 0.81, 0.71}, {-3.0, 0.9, 0.3, 12.0},
      {2.0, 5.0, 2.0, -1.0},    {0.5, 0.8, 1.0, 0.0}};
  for (const auto& p : curves) {
    SCOPED_TRACE(testing::Message() << "gamma " << p[0] << " delta " << p[1]);
    ExpectSameMoments(su_moments(p[0], p[1], p[2], p[3]),
                      IntegrateMoments(SuX, p));
  }
}

TEST(JohnsonMomentsTruth, SlClosedFormMatchesIntegration) {
  const double curves[][4] = {// gamma, delta, lambda = +-1, xi
                              {1.0, 2.0, 1.0, 0.5},
                              {-0.5, 1.2, -1.0, 3.0},
                              {0.3, 0.8, 1.0, 0.0},
                              {2.0, 4.0, -1.0, -2.0}};
  for (const auto& p : curves) {
    SCOPED_TRACE(testing::Message() << "gamma " << p[0] << " delta " << p[1]
                                    << " lambda " << p[2]);
    ExpectSameMoments(sl_moments(p[0], p[1], p[2], p[3]),
                      IntegrateMoments(SlX, p));
  }
}

// The lognormal line: w solves (w - 1)(w + 2)^2 = b1, and the SL curve with
// that omega has skewness^2 b1 and the line's kurtosis. At b1 = 16 the line
// passes through kurt 41 exactly (w = 2), at b1 = 0 through the normal point.
TEST(JohnsonMomentsTruth, LognormalLine) {
  EXPECT_NEAR(lognormal_omega(16.0), 2.0, 1e-14);
  EXPECT_NEAR(lognormal_line_kurt(16.0), 41.0, 1e-12);
  EXPECT_NEAR(lognormal_line_kurt(0.0), 3.0, 1e-14);
  for (double b1 : {1e-4, 0.25, 1.0, 16.0, 400.0, 1e5}) {
    SCOPED_TRACE(testing::Message() << "b1 " << b1);
    const double w = lognormal_omega(b1);
    // w is stored to 1e-16, so w - 1 carries a relative error of about
    // 1e-16 / (b1 / 9) at small b1.
    EXPECT_TRUE(NearRel((w - 1) * (w + 2) * (w + 2), b1, 1e-11));
    const curve_moments sl = sl_moments(0.4, 1 / std::sqrt(std::log(w)), 1, 0);
    EXPECT_TRUE(NearRel(sl.skew * sl.skew, b1, 1e-10));
    EXPECT_TRUE(NearRel(sl.kurt, lognormal_line_kurt(b1), 1e-10));
  }
}

// ---------------------------------------------------------------------------
// Listed results, to about six significant digits (core_su_fits.csv). The
// skew 4, kurt 41.05 set lies 0.05 above the lognormal line, where the fit is
// ill-conditioned in single precision: it holds to about 1e-4.

constexpr double kListedRel = 1e-5;

using korvath_test::ListedSuFit;

class SuFitListed : public testing::TestWithParam<ListedSuFit> {};

TEST_P(SuFitListed, MatchesListedParameters) {
  const ListedSuFit& c = GetParam();
  const Parameters r = call_sufit(c.m, kPreset);
  using korvath_test::parse_double;
  EXPECT_TRUE(NearRel(r.gamma, parse_double(c.gamma), c.tolerance)) << r.gamma;
  EXPECT_TRUE(NearRel(r.delta, parse_double(c.delta), c.tolerance)) << r.delta;
  EXPECT_TRUE(NearRel(r.lambda, parse_double(c.lambda), c.tolerance))
      << r.lambda;
  EXPECT_TRUE(NearRel(r.xi, parse_double(c.xi), c.tolerance)) << r.xi;
}

INSTANTIATE_TEST_SUITE_P(Listed, SuFitListed,
                         testing::ValuesIn(korvath_test::listed_su_fits()),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Independent truth: moments of known SU curves, rounded to float, are
// fitted, and the returned curve's own closed-form moments are compared with
// the requested ones.
//
// - Mean and sd come from closed forms given the shape, so they must hold to
//   float precision: kTier16 relative to |mean| + sd, and to sd.
// - beta1: the iteration stops when the beta1 of the previous w is within
//   0.01 of skew^2, but returns the w of one pass later, so the returned curve
//   misses skew^2 by more (up to 0.032 measured on this grid and on a grid
//   of step 0.1 x 0.05, in single and in exact arithmetic alike).
// - beta2: the returned m pairs with the previous w, so the kurtosis is
//   missed too: up to 0.063 * min(1, kurt - 3) measured the same way.
// - The skewness of an SU curve has the sign opposite to gamma.
//
// The grid stops at delta 0.9: at delta 0.8 with |gamma| >= 1.75 (skew about
// 13, kurt within 0.04% of the lognormal line) the method itself ends with
// m < 0 and returns no curve, in exact arithmetic too.

constexpr double kB1Miss = 0.035;
constexpr double kKurtMiss = 0.1;  // times min(1, kurt - 3)

struct Placement {
  double lambda, xi;
};

void PrintTo(const Placement& p, std::ostream* os) {
  *os << "lambda " << p.lambda << " xi " << p.xi;
}

class SuFitTruth : public testing::TestWithParam<Placement> {};

TEST_P(SuFitTruth, ReturnedCurveHasRequestedMoments) {
  const Placement& pl = GetParam();
  const double deltas[] = {0.9, 1.0, 1.2, 1.5, 1.85, 2.3, 3.0, 3.9, 5.0};
  double worst_mean = 0, worst_sd = 0, worst_b1 = 0, worst_kurt = 0;
  for (int i = 0; i <= 30; ++i) {
    const double gamma = -3.0 + 0.2 * i;
    for (double delta : deltas) {
      const curve_moments want = su_moments(gamma, delta, pl.lambda, pl.xi);
      const float mean = static_cast<float>(want.mean);
      const float sd = static_cast<float>(want.sd);
      const float skew = static_cast<float>(want.skew);
      const float kurt = static_cast<float>(want.kurt);
      const Parameters r = call_sufit({mean, sd, skew, kurt}, kPreset);
      SCOPED_TRACE(testing::Message()
                   << "curve gamma " << gamma << " delta " << delta << ": skew "
                   << skew << " kurt " << kurt << " -> gamma " << r.gamma
                   << " delta " << r.delta << " lambda " << r.lambda << " xi "
                   << r.xi);
      ASSERT_TRUE(std::isfinite(r.gamma) && std::isfinite(r.delta) &&
                  std::isfinite(r.lambda) && std::isfinite(r.xi));
      ASSERT_GT(r.delta, 0.0f);
      ASSERT_GT(r.lambda, 0.0f);
      if (std::fabs(skew) > 0.01f) {
        EXPECT_LT(r.gamma * skew, 0.0f);
      }
      const curve_moments got = su_moments(r.gamma, r.delta, r.lambda, r.xi);
      const double b1 = static_cast<double>(skew) * skew;
      const double e_mean = std::fabs(got.mean - mean) / (std::fabs(mean) + sd);
      const double e_sd = std::fabs(got.sd / sd - 1);
      const double e_b1 = std::fabs(got.skew * got.skew - b1);
      const double e_kurt =
          std::fabs(got.kurt - kurt) / std::fmin(1.0, kurt - 3.0);
      EXPECT_LE(e_mean, kTier16 * kFloatEps);
      EXPECT_LE(e_sd, kTier16 * kFloatEps);
      EXPECT_LE(e_b1, kB1Miss);
      EXPECT_LE(e_kurt, kKurtMiss);
      worst_mean = std::fmax(worst_mean, e_mean);
      worst_sd = std::fmax(worst_sd, e_sd);
      worst_b1 = std::fmax(worst_b1, e_b1);
      worst_kurt = std::fmax(worst_kurt, e_kurt);
    }
  }
  RecordProperty("worst_mean_eps", std::to_string(worst_mean / kFloatEps));
  RecordProperty("worst_sd_eps", std::to_string(worst_sd / kFloatEps));
  RecordProperty("worst_b1", std::to_string(worst_b1));
  RecordProperty("worst_kurt_rel", std::to_string(worst_kurt));
}

INSTANTIATE_TEST_SUITE_P(
    Placements, SuFitTruth,
    testing::Values(Placement{1.0, 0.0}, Placement{0.3, 12.0},
                    Placement{25.0, -40.0}),
    [](const auto& info) {
      using korvath_test::name_part;
      return "lambda" + name_part(static_cast<float>(info.param.lambda)) +
             "_xi" + name_part(static_cast<float>(info.param.xi));
    });

// ---------------------------------------------------------------------------
// Mirrored skew: only b1 enters the iteration, so delta is the same to the
// bit and gamma is the exact negation (the sign is applied to y). lambda and
// xi - mean go through exp(+-y), which single precision does not make exact
// reciprocals, so they agree to float precision.

class SuFitMirror : public testing::TestWithParam<Moments> {};

TEST_P(SuFitMirror, OppositeSkewGivesMirroredCurve) {
  const Moments& m = GetParam();
  const Parameters p = call_sufit(m, kPreset);
  const Parameters n = call_sufit({m.mean, m.sd, -m.skew, m.kurt}, kPreset);
  ASSERT_TRUE(std::isfinite(p.gamma) && std::isfinite(p.xi));
  EXPECT_LT(p.gamma, 0.0f);
  EXPECT_TRUE(same_bits(p.delta, n.delta)) << p.delta << " " << n.delta;
  EXPECT_TRUE(same_bits(p.gamma, -n.gamma)) << p.gamma << " " << n.gamma;
  EXPECT_TRUE(NearRel(n.lambda, p.lambda, kTier16 * kFloatEps))
      << p.lambda << " " << n.lambda;
  EXPECT_NEAR(n.xi - m.mean, -(p.xi - m.mean),
              kTier16 * kFloatEps * (std::fabs(m.mean) + m.sd));
}

INSTANTIATE_TEST_SUITE_P(
    AboveLognormalLine, SuFitMirror,
    testing::Values(Moments{0, 1, 1, 6}, Moments{0, 1, 2, 15},
                    Moments{1, 2, 0.5f, 4}, Moments{2.5f, 0.7f, 3, 30},
                    Moments{-4, 0.01f, 0.0101f, 4}, Moments{0, 1, 4, 41.05f}),
    [](const auto& info) { return korvath_test::name_of(info.param); });

// ---------------------------------------------------------------------------
// The symmetric branch, |skew| <= 0.01 (0.01 itself included): gamma = 0 and
// xi = mean exactly, and the curve is the symmetric SU curve with the given
// sd. Its w^2 is sqrt(2 kurt - 2.8 b1 - 2) - 1, and the kurtosis of the
// symmetric curve, (w^4 + 2 w^2 + 3) / 2, is then kurt - 1.4 b1. The first
// float above 0.01 iterates and gives a small gamma of the opposite sign; skew
// 0.0101 with kurt 4 gives the listed gamma -0.0151 (three significant digits).

TEST(SuFitSymmetric, SmallSkewGivesSymmetricCurve) {
  const float mean = 1.5f, sd = 0.25f;
  for (float skew : {0.0f, -0.0f, 0.005f, 0.01f, -0.01f}) {
    for (float kurt : {3.01f, 3.5f, 4.0f, 10.0f, 100.0f}) {
      SCOPED_TRACE(testing::Message() << "skew " << skew << " kurt " << kurt);
      const Parameters r = call_sufit({mean, sd, skew, kurt}, kPreset);
      EXPECT_EQ(r.gamma, 0.0f);
      EXPECT_EQ(r.xi, mean);
      ASSERT_TRUE(std::isfinite(r.delta) && std::isfinite(r.lambda));
      const curve_moments got = su_moments(r.gamma, r.delta, r.lambda, r.xi);
      EXPECT_EQ(got.mean, mean);
      EXPECT_TRUE(NearRel(got.sd, sd, kTier16 * kFloatEps)) << got.sd;
      const double want_kurt = kurt - 1.4 * skew * skew;
      EXPECT_TRUE(NearRel(got.kurt, want_kurt, kTier256 * kFloatEps))
          << got.kurt;
    }
  }
}

TEST(SuFitSymmetric, FirstSkewAboveThresholdIterates) {
  const float above = std::nextafter(0.01f, 1.0f);
  const Parameters p = call_sufit({0, 1, above, 4}, kPreset);
  const Parameters n = call_sufit({0, 1, -above, 4}, kPreset);
  EXPECT_LT(p.gamma, 0.0f);
  EXPECT_GT(n.gamma, 0.0f);
  EXPECT_TRUE(std::isfinite(p.gamma) && std::isfinite(p.xi));
  EXPECT_NEAR(call_sufit({0, 1, 0.0101f, 4}, kPreset).gamma, -0.0151, 0.00005);
}

// ---------------------------------------------------------------------------
// Degenerate moments: NaN and infinite outputs by the IEEE rules.

enum class Out { kNaN, kPosInf, kValue };

struct DegenerateCase {
  const char* name;
  float skew, kurt;
  Out gamma, delta, lambda, xi;
  double delta_value;  // when delta is a value
};

void PrintTo(const DegenerateCase& c, std::ostream* os) {
  *os << "skew " << c.skew << " kurt " << c.kurt;
}

void ExpectOut(float got, Out want, double value, const char* what) {
  switch (want) {
    case Out::kNaN:
      EXPECT_TRUE(std::isnan(got)) << what << " = " << got;
      break;
    case Out::kPosInf:
      EXPECT_EQ(got, kInf) << what;
      break;
    case Out::kValue:
      EXPECT_TRUE(NearRel(got, value, kListedRel)) << what << " = " << got;
      break;
  }
}

class SuFitDegenerate : public testing::TestWithParam<DegenerateCase> {};

TEST_P(SuFitDegenerate, GivesIeeeResults) {
  const DegenerateCase& c = GetParam();
  const Parameters r = call_sufit({0, 1, c.skew, c.kurt}, kPreset);
  ExpectOut(r.gamma, c.gamma, 0, "gamma");
  ExpectOut(r.delta, c.delta, c.delta_value, "delta");
  ExpectOut(r.lambda, c.lambda, 0, "lambda");
  ExpectOut(r.xi, c.xi, 0, "xi");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SuFitDegenerate,
    testing::Values(
        // w = 1: ln w = 0 gives delta = lambda = +inf, 0 * inf = NaN.
        DegenerateCase{"normal_point", 0, 3, Out::kNaN, Out::kPosInf,
                       Out::kPosInf, Out::kNaN, 0},
        // 2 kurt - 2.8 b1 - 2 < 1: the starting w is NaN.
        DegenerateCase{"start_nan", 0.5f, 1, Out::kNaN, Out::kNaN, Out::kNaN,
                       Out::kNaN, 0},
        // symmetric with kurt < 3: the final w is below 1.
        DegenerateCase{"symmetric_below_normal", 0, 2.9f, Out::kNaN, Out::kNaN,
                       Out::kNaN, Out::kNaN, 0},
        // m < 0 in the last pass: y is NaN, delta stays finite.
        DegenerateCase{"negative_m", 4, 41.015f, Out::kNaN, Out::kValue,
                       Out::kNaN, Out::kNaN, 1.20082},
        DegenerateCase{"nan_skew", kNaN, 4, Out::kNaN, Out::kNaN, Out::kNaN,
                       Out::kNaN, 0},
        DegenerateCase{"nan_kurt", 1, kNaN, Out::kNaN, Out::kNaN, Out::kNaN,
                       Out::kNaN, 0}),
    [](const testing::TestParamInfo<DegenerateCase>& info) {
      return std::string(info.param.name);
    });

// ---------------------------------------------------------------------------
// Below the lognormal line no SU curve exists and the shape iteration by its
// own rule need not end: for skew 0.5 with kurt 3.1 or 2.9 and for skew 1
// with kurt 4 it never does. Every call must return (a hang shows as the
// CTest timeout), with all four outputs NaN when the iteration is cut off.

TEST(SuFitBelowLine, NonEndingIterationReturnsNaN) {
  const Moments sets[] = {{0, 1, 0.5f, 3.1f},
                          {0, 1, 0.5f, 2.9f},
                          {0, 1, 1, 4},
                          {0, 1, -1, 4},
                          {3, 2, -0.5f, 3.1f}};
  for (const Moments& m : sets) {
    SCOPED_TRACE(testing::Message() << "skew " << m.skew << " kurt " << m.kurt);
    const Parameters r = call_sufit(m, kPreset);
    EXPECT_TRUE(std::isnan(r.gamma));
    EXPECT_TRUE(std::isnan(r.delta));
    EXPECT_TRUE(std::isnan(r.lambda));
    EXPECT_TRUE(std::isnan(r.xi));
  }
}

// A sweep between the lognormal line and the boundary kurt = b1 + 1, both
// signs of skew. However a call ends (cut off, s turned NaN, or the rule met
// with m < 0 in the last pass, which leaves delta finite), it returns no
// curve: gamma, lambda and xi are NaN. Just below the line the rule can still
// be met with m > 0 and a finite curve (up to 0.023 below it, near skew
// 2.66, measured in single and in double arithmetic), so the sweep starts
// 0.1 below the line.
TEST(SuFitBelowLine, SweepReturnsWithoutCurve) {
  for (int i = 1; i <= 50; ++i) {
    const double skew = 0.1 * i;
    const double b1 = skew * skew;
    const double line = lognormal_line_kurt(b1);
    for (int j = 0; j <= 20; ++j) {
      const double top = line - 0.1;
      const double kurt = top - (top - (b1 + 1)) * j / 20;
      for (double sign : {1.0, -1.0}) {
        const float s = static_cast<float>(sign * skew);
        const float k = static_cast<float>(kurt);
        SCOPED_TRACE(testing::Message() << "skew " << s << " kurt " << k
                                        << " (line " << line << ")");
        const Parameters r = call_sufit({0, 1, s, k}, kPreset);
        EXPECT_TRUE(std::isnan(r.gamma) && std::isnan(r.lambda) &&
                    std::isnan(r.xi))
            << r.gamma << " " << r.delta << " " << r.lambda << " " << r.xi;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The order of reads and writes that a caller can observe: skew and kurt are
// read at the start; delta is written, then gamma; then sd is read and lambda
// written; then mean is read and xi written. Each input here shares storage
// with an output, so every late read sees the value written before it.

TEST(SuFitOrder, ReadsAndWritesInTheirOrder) {
  const float mean0 = 0.75f, sd0 = 1.0f, skew0 = 1.0f, kurt0 = 6.0f;
  const Parameters plain = call_sufit({mean0, sd0, skew0, kurt0}, kPreset);
  float mean_gamma = mean0, sd_delta = sd0, skew_lambda = skew0,
        kurt_xi = kurt0;
  sufit_(&mean_gamma, &sd_delta, &skew_lambda, &kurt_xi, &mean_gamma, &sd_delta,
         &skew_lambda, &kurt_xi);
  // delta and gamma depend only on skew and kurt, read before any write.
  EXPECT_TRUE(same_bits(sd_delta, plain.delta));
  EXPECT_TRUE(same_bits(mean_gamma, plain.gamma));
  // lambda = sd / D read sd = delta; xi = offset * lambda + mean read
  // mean = gamma, where plain has lambda = 1 / D and offset * lambda =
  // plain.xi - mean0.
  const double lambda = static_cast<double>(plain.delta) * plain.lambda;
  EXPECT_TRUE(NearRel(skew_lambda, lambda, kTier16 * kFloatEps)) << skew_lambda;
  const double xi =
      (plain.xi - mean0) * static_cast<double>(plain.delta) + plain.gamma;
  EXPECT_NEAR(kurt_xi, xi, kTier16 * kFloatEps * (std::fabs(xi) + lambda));
}

}  // namespace
