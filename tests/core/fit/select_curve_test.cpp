// SPDX-License-Identifier: MIT
// jnsn_, the choice of the Johnson family for four moments: its paths and
// edges.
//
// Checks the fault frame through sentinels in the outputs (fault 1 writes
// nothing else, fault 2 leaves curve_type alone, every later path resets the
// parameters it does not set to +0), the two-point band with both of its
// edges, the normal point with its tolerances, the fit from the skewness for
// a negative or NaN kurtosis, the lognormal line, the delegation to sufit_ and
// sbfit_, the substitutes after a failed SB fit, the SL substitute for an SU
// fit that gives no finite curve, and NaN and infinite inputs.
//
// Truth: the two-point curve with weight delta = (1 - skew / sqrt(skew^2 + 4))
// / 2 on its upper value, which is the one two-point distribution with the
// given skewness; the normal curve delta = 1 / sd, gamma = -mean / sd; the
// listed values, to the digits given (the SU and SB fits from
// tests/data/core_su_fits.csv and core_sb_fits.csv). Where a path must give
// the curve of another path (a substitute, a delegated fit, the SL curve on
// the line), the two results are compared bit for bit. The moments of the fitted curves
// over the whole moment plane are checked in select_curve_grid_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "korvath.h"
#include "support/calls.hpp"
#include "support/core_types.hpp"
#include "support/johnson_moments.hpp"
#include "support/table.hpp"
#include "support/tolerance.hpp"

namespace {

using korvath_test::all_finite;
using korvath_test::call_jnsn;
using korvath_test::Curve;
using korvath_test::kFloatEps;
using korvath_test::kTier16;
using korvath_test::lognormal_line_kurt;
using korvath_test::Moments;
using korvath_test::name_of;
using korvath_test::name_part;
using korvath_test::same_bits;
using korvath_test::ulp_distance;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kTiny = std::numeric_limits<float>::denorm_min();

// Relative tolerances for listed values: six significant digits, and the
// looser one for results of an iteration that stops at a fixed tolerance
// (the SB fit's corrections of 0.0001, the SU shape close to the lognormal
// line, where single precision leaves about four digits).
constexpr double kListed = 1e-5;
constexpr double kIterated = 1e-4;
// Listed to three or four significant digits.
constexpr double kShortListed = 1e-3;

// Output sentinels: none of them is a value any path writes.
constexpr Curve kSentinel{-7, 123.25f, -0.0f, kNaN, -kInf, 99};
constexpr Curve kZeroSentinel{0, 0.0f, 0.0f, 0.0f, 0.0f, 0};

std::string Show(const Curve& c) {
  return "type " + std::to_string(c.type) + " gamma " +
         std::to_string(c.gamma) + " delta " + std::to_string(c.delta) +
         " lambda " + std::to_string(c.lambda) + " xi " + std::to_string(c.xi) +
         " fault " + std::to_string(c.fault);
}

// The direct SU and SB fits of the same moments, as curve sets; the SB set
// has fault 1 when the fit failed (its outputs then hold the sentinel).
Curve DirectSu(const Moments& m) {
  const korvath_test::Parameters p = korvath_test::call_sufit(
      m, {kSentinel.gamma, kSentinel.delta, kSentinel.lambda, kSentinel.xi});
  return {KORVATH_SU, p.gamma, p.delta, p.lambda, p.xi, 0};
}

Curve DirectSb(const Moments& m) {
  const korvath_test::SbFit f = korvath_test::call_sbfit(
      m, {kSentinel.gamma, kSentinel.delta, kSentinel.lambda, kSentinel.xi, 7});
  return {KORVATH_SB, f.gamma, f.delta, f.lambda, f.xi, f.fault ? 1 : 0};
}

bool IsPositiveZero(float v) { return same_bits(v, 0.0f); }

// The name of a case of moments whose sd is given apart from them.
std::string SdAndMomentsName(
    const ::testing::TestParamInfo<std::tuple<float, Moments>>& info) {
  Moments m = std::get<1>(info.param);
  m.sd = std::get<0>(info.param);
  return name_of(m);
}

std::string MomentsName(const ::testing::TestParamInfo<Moments>& info) {
  return name_of(info.param);
}

void ExpectListed(float got, double want, double rel, const char* what) {
  EXPECT_LE(std::fabs(got - want), rel * std::fabs(want))
      << what << " = " << got << ", listed " << want;
}

// The curve that the fit from the skewness alone gives (kurt -1): the SL
// curve on the lognormal line, or the normal curve.
Curve FromSkewness(float mean, float sd, float skew) {
  return call_jnsn({mean, sd, skew, -1.0f}, kSentinel);
}

// The two-point curve jnsn_ must give, against its defining properties:
// weight delta of the upper value lambda, mean and sd reproduced, the
// skewness (1 - 2 delta) / sqrt(delta (1 - delta)) equal to skew, gamma +0.
void ExpectTwoPoint(const Curve& c, const Moments& m) {
  EXPECT_EQ(c.type, KORVATH_TWO_POINT);
  EXPECT_TRUE(IsPositiveZero(c.gamma)) << "gamma = " << c.gamma;
  const double s = m.skew;
  const double want_delta = 0.5 * (1 - s / std::sqrt(s * s + 4));
  EXPECT_LE(std::fabs(c.delta - want_delta), kTier16 * kFloatEps)
      << "delta = " << c.delta << ", want " << want_delta;
  EXPECT_LT(c.xi, c.lambda);
  const double p = c.delta;
  const double mean = (1 - p) * c.xi + p * c.lambda;
  const double sd =
      (static_cast<double>(c.lambda) - c.xi) * std::sqrt(p * (1 - p));
  // xi and lambda are rounded to floats; their rounding carries into the
  // mean and sd in proportion to their size.
  const double scale = 1 + (std::fabs(c.xi) + std::fabs(c.lambda)) / m.sd;
  EXPECT_LE(std::fabs(mean - m.mean), kTier16 * kFloatEps * scale * m.sd)
      << "mean";
  EXPECT_LE(std::fabs(sd - m.sd), kTier16 * kFloatEps * scale * m.sd) << "sd";
}

// The normal curve: delta = 1 / sd and gamma = -mean / sd, each the float
// nearest to the double quotient (within one unit for the double rounding),
// lambda and xi the reset +0.
void ExpectNormal(const Curve& c, const Moments& m) {
  EXPECT_EQ(c.type, KORVATH_NORMAL);
  const double mean = m.mean, sd = m.sd;
  EXPECT_LE(ulp_distance(c.delta, static_cast<float>(1 / sd)), 1)
      << "delta = " << c.delta;
  EXPECT_LE(ulp_distance(c.gamma, static_cast<float>(-(mean / sd))), 1)
      << "gamma = " << c.gamma;
  EXPECT_TRUE(IsPositiveZero(c.lambda)) << "lambda = " << c.lambda;
  EXPECT_TRUE(IsPositiveZero(c.xi)) << "xi = " << c.xi;
}

// ---------------------------------------------------------------------------
// Fault 1: sd < 0 writes the fault and nothing else.

class NegativeSdTest
    : public ::testing::TestWithParam<std::tuple<float, Moments>> {};

TEST_P(NegativeSdTest, WritesOnlyTheFault) {
  Moments m = std::get<1>(GetParam());
  m.sd = std::get<0>(GetParam());
  for (const Curve& before : {kSentinel, kZeroSentinel}) {
    Curve expected = before;
    expected.fault = 1;
    const Curve c = call_jnsn(m, before);
    EXPECT_TRUE(same_bits(c, expected)) << Show(c);
  }
}

INSTANTIATE_TEST_SUITE_P(
    SdBelowZero, NegativeSdTest,
    ::testing::Combine(::testing::Values(-1.0f, -kTiny, -kInf),
                       ::testing::Values(Moments{1, 0, 0.5f, 4},
                                         Moments{1, 0, 0.5f, 1.2f},
                                         Moments{1, 0, 0.5f, -1},
                                         Moments{kNaN, 0, kNaN, kNaN})),
    SdAndMomentsName);

// ---------------------------------------------------------------------------
// sd not above 0 (+0, -0, either NaN): all mass at the mean, whatever skew
// and kurt are, before any test of them.

class DegenerateSdTest
    : public ::testing::TestWithParam<std::tuple<float, Moments>> {};

TEST_P(DegenerateSdTest, PutsAllMassAtTheMean) {
  Moments m = std::get<1>(GetParam());
  m.sd = std::get<0>(GetParam());
  const Curve c = call_jnsn(m, kSentinel);
  EXPECT_EQ(c.fault, 0);
  EXPECT_EQ(c.type, KORVATH_TWO_POINT);
  EXPECT_TRUE(same_bits(c.xi, m.mean)) << "xi = " << c.xi;
  EXPECT_TRUE(IsPositiveZero(c.gamma) && IsPositiveZero(c.delta) &&
              IsPositiveZero(c.lambda))
      << Show(c);
}

INSTANTIATE_TEST_SUITE_P(
    ZeroOrNaNSd, DegenerateSdTest,
    ::testing::Combine(
        ::testing::Values(0.0f, -0.0f, kNaN, -kNaN),
        ::testing::Values(Moments{1.5f, 0, 0.5f, 4},      // SU moments
                          Moments{-0.0f, 0, 0.5f, 1.2f},  // impossible
                          Moments{-3, 0, 2, -1},          // from skewness
                          Moments{7, 0, 0, 3},            // normal point
                          Moments{kNaN, 0, kNaN, kNaN})),
    SdAndMomentsName);

// ---------------------------------------------------------------------------
// Fault 2: 0 <= kurt < skew^2 + 1. The parameters are reset to +0 and
// curve_type keeps the caller's value.

class ImpossibleTest : public ::testing::TestWithParam<Moments> {};

TEST_P(ImpossibleTest, ResetsParametersAndKeepsCurveType) {
  for (const Curve& before : {kSentinel, Curve{3, 1, 1, 1, 1, 0}}) {
    const Curve c = call_jnsn(GetParam(), before);
    EXPECT_EQ(c.fault, 2);
    EXPECT_EQ(c.type, before.type);
    EXPECT_TRUE(IsPositiveZero(c.gamma) && IsPositiveZero(c.delta) &&
                IsPositiveZero(c.lambda) && IsPositiveZero(c.xi))
        << Show(c);
  }
}

INSTANTIATE_TEST_SUITE_P(
    BelowTheBoundary, ImpossibleTest,
    ::testing::Values(Moments{1, 2, 0.5f, 1.2f},
                      // one float below the boundary kurt = skew^2 + 1
                      Moments{1, 2, 0.5f, std::nextafter(1.25f, 0.0f)},
                      Moments{0, 1, 0, std::nextafter(1.0f, 0.0f)},
                      Moments{0, 1, -3, std::nextafter(10.0f, 0.0f)},
                      Moments{0, 1, 0, 0}, Moments{-2, 0.5f, 3, 0},
                      // -0 is not negative: no fit from the skewness
                      Moments{1, 2, -2.5f, -0.0f}, Moments{1, 2, kInf, 5}),
    MomentsName);

// ---------------------------------------------------------------------------
// The two-point band b1 + 1 <= kurt <= b1 + 1 + 0.01.

struct Listed {
  float delta, xi, lambda;
};

struct BandCase {
  const char* name;
  Moments m;
  bool listed;
  Listed want;  // the listed values, when listed
};

void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class BandTest : public ::testing::TestWithParam<BandCase> {};

TEST_P(BandTest, GivesTheTwoPointCurve) {
  const BandCase& p = GetParam();
  const Curve c = call_jnsn(p.m, kSentinel);
  EXPECT_EQ(c.fault, 0);
  ExpectTwoPoint(c, p.m);
  if (p.listed) {
    ExpectListed(c.delta, p.want.delta, kListed, "delta");
    ExpectListed(c.xi, p.want.xi, kListed, "xi");
    ExpectListed(c.lambda, p.want.lambda, kListed, "lambda");
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Band, BandTest,
    ::testing::Values(
        BandCase{"inside", {1, 2, 0.5f, 1.255f}, true,
                 {0.378732f, -0.561553f, 3.56155f}},
        BandCase{"inside_negative_skew", {1, 2, -0.5f, 1.255f}, true,
                 {0.621268f, -1.56155f, 2.56155f}},
        BandCase{"lower_edge", {0, 1, 0.5f, 1.25f}, true,
                 {0.378732f, -0.780776f, 1.28078f}},
        BandCase{"lower_edge_symmetric", {0, 1, 0, 1}, true, {0.5f, -1, 1}},
        BandCase{"lower_edge_large_skew", {2, 0.5f, -3, 10}, false, {}},
        BandCase{"lower_edge_minus_zero_skew", {-1, 3, -0.0f, 1}, false, {}},
        // 1.01f is the float just below 1 + 0.01f: the upper edge for skew 0
        BandCase{"upper_edge", {0, 1, 0, 1.01f}, false, {}},
        BandCase{"near_upper_edge", {-1, 3, 3, 10.0095f}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(BandTest, ExactWeightsAtZeroSkew) {
  const Curve c = call_jnsn({0, 1, 0, 1}, kSentinel);
  EXPECT_TRUE(same_bits(c, Curve{KORVATH_TWO_POINT, 0, 0.5f, 1, -1, 0}))
      << Show(c);
}

// Just above the band the moments belong to the SB region: the SB fit, or
// after its failure the two-point substitute (k <= b1 + 2) with fault 3.
TEST(BandTest, JustAboveTheUpperEdgeIsNoLongerTheBand) {
  const Moments m{0, 1, 0, std::nextafter(1.01f, 2.0f)};
  const Curve c = call_jnsn(m, kSentinel);
  const Curve sb = DirectSb(m);
  if (sb.fault == 0) {
    EXPECT_TRUE(same_bits(c, sb)) << Show(c);
  } else {
    EXPECT_EQ(c.fault, 3);
    ExpectTwoPoint(c, m);
  }
}

// ---------------------------------------------------------------------------
// The normal point: above the band, |skew| <= 0.01 and |kurt - 3| <= 0.01.

class NormalPointTest : public ::testing::TestWithParam<Moments> {};

TEST_P(NormalPointTest, GivesTheNormalCurve) {
  const Curve c = call_jnsn(GetParam(), kSentinel);
  EXPECT_EQ(c.fault, 0);
  ExpectNormal(c, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    WithinTheTolerances, NormalPointTest,
    ::testing::Values(
        Moments{-1.25f, 0.75f, 0, 3}, Moments{-1.25f, 0.75f, -0.0f, 3},
        Moments{-1.25f, 0.75f, 0.01f, 3}, Moments{-1.25f, 0.75f, -0.01f, 3},
        // 3.01f and 2.99f lie 0.00999999 from 3
        Moments{-1.25f, 0.75f, 0, 3.01f}, Moments{-1.25f, 0.75f, 0, 2.99f},
        Moments{3, 0.3f, 0.01f, 3.01f}, Moments{3, 0.3f, -0.01f, 2.99f},
        Moments{3, 0.3f, 0.005f, 3.005f}),
    MomentsName);

TEST(NormalPointTest, ListedValues) {
  EXPECT_TRUE(same_bits(call_jnsn({1, 2, 0.005f, 3.005f}, kSentinel),
                        Curve{KORVATH_NORMAL, -0.5f, 0.5f, 0, 0, 0}));
  // gamma = -(mean / sd) is the negation of +0.
  EXPECT_TRUE(same_bits(call_jnsn({0, 1, 0.005f, 3.005f}, kSentinel),
                        Curve{KORVATH_NORMAL, -0.0f, 1, 0, 0, 0}));
}

// One float past a tolerance the point leaves the normal point.
TEST(NormalPointTest, JustOutsideTheTolerances) {
  // |skew| just above 0.01: the lognormal line lies at about 3.0002, so
  // kurt 3 is on the line and the curve is SL.
  const float skew = std::nextafter(0.01f, 1.0f);
  const Curve on_line = call_jnsn({-1.25f, 0.75f, skew, 3}, kSentinel);
  EXPECT_EQ(on_line.type, KORVATH_SL);
  EXPECT_TRUE(same_bits(on_line, FromSkewness(-1.25f, 0.75f, skew)))
      << Show(on_line);

  // kurt just above 3.01 with skew 0: above the line (3 for skew 0), SU.
  const Moments above{-1.25f, 0.75f, 0, std::nextafter(3.01f, 4.0f)};
  EXPECT_TRUE(same_bits(call_jnsn(above, kSentinel), DirectSu(above)));

  // kurt just below 2.99 with skew 0: below the line, the SB fit or, after
  // its failure, the normal substitute with fault 3 (k > b1 + 2).
  const Moments below{-1.25f, 0.75f, 0, std::nextafter(2.99f, 0.0f)};
  const Curve c = call_jnsn(below, kSentinel);
  const Curve sb = DirectSb(below);
  if (sb.fault == 0) {
    EXPECT_TRUE(same_bits(c, sb)) << Show(c);
  } else {
    EXPECT_EQ(c.fault, 3);
    ExpectNormal(c, below);
  }
}

// ---------------------------------------------------------------------------
// A negative or NaN kurt: the fit from mean, sd and skewness alone.

class FromSkewnessTest
    : public ::testing::TestWithParam<std::tuple<float, float>> {};

TEST_P(FromSkewnessTest, GivesTheSameCurveForEveryNegativeOrNaNKurt) {
  const auto [skew, kurt] = GetParam();
  const Moments m{1.5f, 0.5f, skew, kurt};
  const Curve c = call_jnsn(m, kSentinel);
  EXPECT_EQ(c.fault, 0);
  if (std::fabs(skew) <= 0.01f) {
    ExpectNormal(c, m);
  } else {
    EXPECT_EQ(c.type, KORVATH_SL);
    EXPECT_EQ(c.lambda, skew > 0 ? 1.0f : -1.0f);
    EXPECT_TRUE(all_finite(c)) << Show(c);
  }
  EXPECT_TRUE(same_bits(c, FromSkewness(m.mean, m.sd, skew))) << Show(c);
}

INSTANTIATE_TEST_SUITE_P(
    NegativeOrNaNKurt, FromSkewnessTest,
    ::testing::Combine(
        ::testing::Values(0.005f, -0.01f, 0.0101f, 0.5f, -0.5f, 2.5f, -3),
        ::testing::Values(-1.0f, -kTiny, -1e30f, -kInf, kNaN, -kNaN)),
    [](const auto& info) {
      return "skew" + name_part(std::get<0>(info.param)) + "_kurt" +
             name_part(std::get<1>(info.param));
    });

TEST(FromSkewnessTest, ListedValues) {
  const Curve normal = call_jnsn({1, 2, 0.005f, -1}, kSentinel);
  EXPECT_TRUE(same_bits(normal, Curve{KORVATH_NORMAL, -0.5f, 0.5f, 0, 0, 0}))
      << Show(normal);

  const Curve up = call_jnsn({1, 2, 0.5f, -1}, kSentinel);
  EXPECT_EQ(up.type, KORVATH_SL);
  EXPECT_EQ(up.fault, 0);
  EXPECT_EQ(up.lambda, 1.0f);
  ExpectListed(up.delta, 6.09553, kListed, "delta");
  ExpectListed(up.gamma, -15.1200, kListed, "gamma");
  ExpectListed(up.xi, -11.1091, kListed, "xi");

  const Curve down = call_jnsn({1, 2, -0.5f, -1}, kSentinel);
  EXPECT_EQ(down.type, KORVATH_SL);
  EXPECT_EQ(down.fault, 0);
  EXPECT_EQ(down.lambda, -1.0f);
  EXPECT_TRUE(same_bits(down.delta, up.delta));
  EXPECT_TRUE(same_bits(down.gamma, up.gamma));
  ExpectListed(down.xi, 13.1091, kListed, "xi");
}

// The SL curve for -skew is the mirror image about the mean: the same shape,
// the opposite direction, the bound on the other side of the mean.
class SlMirrorTest : public ::testing::TestWithParam<float> {};

TEST_P(SlMirrorTest, NegativeSkewMirrorsTheCurve) {
  const float skew = GetParam();
  const float mean = 0.75f, sd = 1.5f;
  const Curve up = FromSkewness(mean, sd, skew);
  const Curve down = FromSkewness(mean, sd, -skew);
  EXPECT_EQ(up.lambda, 1.0f);
  EXPECT_EQ(down.lambda, -1.0f);
  EXPECT_TRUE(same_bits(up.delta, down.delta));
  EXPECT_TRUE(same_bits(up.gamma, down.gamma));
  const double offset_up = static_cast<double>(up.xi) - mean;
  const double offset_down = static_cast<double>(down.xi) - mean;
  EXPECT_LE(std::fabs(offset_up + offset_down),
            kTier16 * kFloatEps * (std::fabs(up.xi) + std::fabs(down.xi)))
      << "xi " << up.xi << " and " << down.xi;
  EXPECT_LT(up.xi, mean);
  EXPECT_GT(down.xi, mean);
}

INSTANTIATE_TEST_SUITE_P(Skews, SlMirrorTest,
                         ::testing::Values(0.0101f, 0.1f, 0.5f, 2.5f, 4),
                         [](const auto& info) {
                           return "skew" + name_part(info.param);
                         });

// ---------------------------------------------------------------------------
// On the lognormal line (within 0.01 of it) the curve is the SL curve for the
// skewness, whatever the exact kurt: the same curve as the fit from the
// skewness alone.

class OnTheLineTest
    : public ::testing::TestWithParam<std::tuple<float, double>> {};

TEST_P(OnTheLineTest, GivesTheSlCurveOfTheSkewness) {
  const auto [skew, offset] = GetParam();
  const double line = lognormal_line_kurt(static_cast<double>(skew) * skew);
  const Moments m{-0.5f, 2.5f, skew, static_cast<float>(line + offset)};
  const Curve c = call_jnsn(m, kSentinel);
  EXPECT_EQ(c.type, KORVATH_SL);
  EXPECT_EQ(c.fault, 0);
  EXPECT_TRUE(same_bits(c, FromSkewness(m.mean, m.sd, skew))) << Show(c);
}

INSTANTIATE_TEST_SUITE_P(
    WithinTheTolerance, OnTheLineTest,
    ::testing::Combine(::testing::Values(0.0101f, 0.1f, 0.5f, -1, 2, -3, 4),
                       ::testing::Values(-0.0095, 0.0, 0.0095)),
    [](const auto& info) {
      return "skew" + name_part(std::get<0>(info.param)) + "_offset" +
             name_part(static_cast<float>(std::get<1>(info.param)));
    });

// ---------------------------------------------------------------------------
// Above the line: the SU fit of sufit_ for the same moments.

// The listed SU fits (core_su_fits.csv), each value as the float nearest to
// its listed text.
class SuRegionTest
    : public ::testing::TestWithParam<korvath_test::ListedSuFit> {};

TEST_P(SuRegionTest, GivesTheSuFit) {
  const korvath_test::ListedSuFit& p = GetParam();
  using korvath_test::parse_float;
  const Curve c = call_jnsn(p.m, kSentinel);
  EXPECT_EQ(c.type, KORVATH_SU);
  EXPECT_EQ(c.fault, 0);
  EXPECT_TRUE(all_finite(c)) << Show(c);
  EXPECT_TRUE(same_bits(c, DirectSu(p.m))) << Show(c);
  ExpectListed(c.gamma, parse_float(p.gamma), p.tolerance, "gamma");
  ExpectListed(c.delta, parse_float(p.delta), p.tolerance, "delta");
  ExpectListed(c.lambda, parse_float(p.lambda), p.tolerance, "lambda");
  ExpectListed(c.xi, parse_float(p.xi), p.tolerance, "xi");
}

INSTANTIATE_TEST_SUITE_P(AboveTheLine, SuRegionTest,
                         ::testing::ValuesIn(korvath_test::listed_su_fits()),
                         [](const auto& info) { return info.param.name; });

TEST(SuRegionTest, SymmetricFitKeepsTheMean) {
  const korvath_test::Table fits =
      korvath_test::Table::read("core_su_fits.csv");
  const korvath_test::Table::Row symmetric = fits.row("symmetric");
  const Curve c = call_jnsn(symmetric.moments(), kSentinel);
  EXPECT_EQ(c.type, KORVATH_SU);
  EXPECT_EQ(c.fault, 0);
  EXPECT_EQ(c.gamma, 0.0f);
  EXPECT_EQ(c.xi, 0.0f);
  ExpectListed(c.delta, symmetric.number("delta"), kListed, "delta");
  ExpectListed(c.lambda, symmetric.number("lambda"), kListed, "lambda");
}

// The listed parameters of a fit.
struct Params {
  float gamma, delta, lambda, xi;
};

struct FitCase {
  std::string name;
  Moments m;
  double tolerance;  // for the listed values
  Params want;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

// ---------------------------------------------------------------------------
// Below the line and above the band: the SB fit of sbfit_.

// The listed SB fits of core_sb_fits.csv that name a tolerance for jnsn_,
// each value as the float nearest to its listed text.
std::vector<FitCase> ListedSbFits() {
  const korvath_test::Table t = korvath_test::Table::read("core_sb_fits.csv");
  std::vector<FitCase> out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const korvath_test::Table::Row r = t[i];
    const std::string& tier = r.text("tolerance");
    if (tier.empty()) continue;
    out.push_back(
        {r.text("name"),
         r.moments(),
         tier == "iterated" ? kIterated : kShortListed,
         {r.real("gamma"), r.real("delta"), r.real("lambda"), r.real("xi")}});
  }
  return out;
}

class SbRegionTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(SbRegionTest, GivesTheSbFit) {
  const FitCase& p = GetParam();
  const Curve sb = DirectSb(p.m);
  ASSERT_EQ(sb.fault, 0) << "sbfit_ fails for these moments";
  const Curve c = call_jnsn(p.m, kSentinel);
  EXPECT_EQ(c.type, KORVATH_SB);
  EXPECT_EQ(c.fault, 0);
  EXPECT_TRUE(same_bits(c, sb)) << Show(c);
  ExpectListed(c.gamma, p.want.gamma, p.tolerance, "gamma");
  ExpectListed(c.delta, p.want.delta, p.tolerance, "delta");
  ExpectListed(c.lambda, p.want.lambda, p.tolerance, "lambda");
  ExpectListed(c.xi, p.want.xi, p.tolerance, "xi");
}

INSTANTIATE_TEST_SUITE_P(BelowTheLine, SbRegionTest,
                         ::testing::ValuesIn(ListedSbFits()),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Fault 3 after a failed SB fit: the substitute by k and the skewness,
// normal or SL for k > b1 + 2, two-point otherwise.

struct SubstituteCase {
  const char* name;
  Moments m;
  korvath_int32 type;
  bool listed;
  Params want;  // the listed values, when listed
};

void PrintTo(const SubstituteCase& c, std::ostream* os) { *os << c.name; }

class SbSubstituteTest : public ::testing::TestWithParam<SubstituteCase> {};

TEST_P(SbSubstituteTest, FitsTheSubstitute) {
  const SubstituteCase& p = GetParam();
  ASSERT_NE(DirectSb(p.m).fault, 0)
      << "sbfit_ now fits these moments; no substitute to test";
  const Curve c = call_jnsn(p.m, kSentinel);
  EXPECT_EQ(c.fault, 3);
  EXPECT_EQ(c.type, p.type);
  const double b1 = static_cast<double>(p.m.skew) * p.m.skew;
  switch (p.type) {
    case KORVATH_SL: {
      Curve expected = FromSkewness(p.m.mean, p.m.sd, p.m.skew);
      expected.fault = 3;
      EXPECT_TRUE(same_bits(c, expected)) << Show(c);
      break;
    }
    case KORVATH_NORMAL:
      ExpectNormal(c, p.m);
      break;
    case KORVATH_TWO_POINT: {
      ExpectTwoPoint(c, p.m);
      // The same curve as on the boundary itself (b1 + 1 is exact here).
      Curve expected = call_jnsn(
          {p.m.mean, p.m.sd, p.m.skew, static_cast<float>(b1 + 1)}, kSentinel);
      expected.fault = 3;
      EXPECT_TRUE(same_bits(c, expected)) << Show(c);
      break;
    }
    default:
      ADD_FAILURE() << "bad case";
  }
  if (p.listed) {
    ExpectListed(c.gamma, p.want.gamma, kListed, "gamma");
    ExpectListed(c.delta, p.want.delta, kListed, "delta");
    ExpectListed(c.lambda, p.want.lambda, kListed, "lambda");
    ExpectListed(c.xi, p.want.xi, kListed, "xi");
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    FailedSbFit, SbSubstituteTest,
    ::testing::Values(
        SubstituteCase{"sl_below_the_line", {0, 1, 0.1f, 2.95f}, KORVATH_SL,
                       true, {-102.095f, 30.0191f, 1, -30.0107f}},
        SubstituteCase{"sl_below_the_line_shifted", {1.5f, 0.5f, -0.1f, 2.95f},
                       KORVATH_SL, false, {}},
        SubstituteCase{"normal", {0, 1, 0.005f, 2.9f}, KORVATH_NORMAL, true,
                       {-0.0f, 1, 0, 0}},
        SubstituteCase{"normal_shifted", {1.5f, 0.5f, -0.005f, 2.9f},
                       KORVATH_NORMAL, false, {}},
        SubstituteCase{"two_point_above_the_band", {0, 1, 0.5f, 1.27f},
                       KORVATH_TWO_POINT, true,
                       {0, 0.378732f, 1.28078f, -0.780776f}},
        SubstituteCase{"two_point_skew_two", {0, 1, 2, 5.02f},
                       KORVATH_TWO_POINT, true,
                       {0, 0.146447f, 2.41421f, -0.414214f}},
        SubstituteCase{"two_point_shifted", {1.5f, 0.5f, -2, 5.02f},
                       KORVATH_TWO_POINT, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(SbSubstituteTest, NormalSubstituteGammaIsMinusZero) {
  const Curve c = call_jnsn({0, 1, 0.005f, 2.9f}, kSentinel);
  EXPECT_TRUE(same_bits(c, Curve{KORVATH_NORMAL, -0.0f, 1, 0, 0, 3}))
      << Show(c);
}

// ---------------------------------------------------------------------------
// Fault 3 for an SU fit without a finite curve: just above the lognormal line
// at skew 4 the SU shape iteration ends with no valid shape and sufit_
// writes NaN parameters; jnsn_ fits the SL curve on the line instead.

class SuSubstituteTest : public ::testing::TestWithParam<Moments> {};

TEST_P(SuSubstituteTest, FitsTheSlCurveOnTheLine) {
  const Moments& m = GetParam();
  ASSERT_FALSE(all_finite(DirectSu(m)))
      << "sufit_ now gives a finite curve; no substitute to test";
  const Curve c = call_jnsn(m, kSentinel);
  Curve expected = FromSkewness(m.mean, m.sd, m.skew);
  expected.fault = 3;
  EXPECT_TRUE(same_bits(c, expected)) << Show(c);
  EXPECT_EQ(c.type, KORVATH_SL);
  EXPECT_EQ(c.lambda, m.skew > 0 ? 1.0f : -1.0f);
  EXPECT_TRUE(all_finite(c)) << Show(c);
}

INSTANTIATE_TEST_SUITE_P(JustAboveTheLine, SuSubstituteTest,
                         ::testing::Values(Moments{0, 1, 4, 41.015f},
                                           Moments{0, 1, -4, 41.015f},
                                           Moments{1.5f, 0.5f, 4, 41.015f}),
                         MomentsName);

// ---------------------------------------------------------------------------
// NaN and infinite inputs take the branches of the comparisons they fail,
// with fault 0; the SU substitute is only for finite inputs.

TEST(NonFiniteInputTest, NaNSkewWithKurtGivesTwoPoint) {
  const Curve c = call_jnsn({1, 2, kNaN, 2}, kSentinel);
  EXPECT_EQ(c.type, KORVATH_TWO_POINT);
  EXPECT_EQ(c.fault, 0);
  EXPECT_TRUE(IsPositiveZero(c.gamma));
  EXPECT_TRUE(std::isnan(c.delta) && std::isnan(c.lambda) && std::isnan(c.xi))
      << Show(c);
}

TEST(NonFiniteInputTest, NaNSkewFromSkewnessGivesSlOfItsSign) {
  for (const float skew : {kNaN, -kNaN}) {
    for (const float kurt : {-1.0f, kNaN}) {
      const Curve c = call_jnsn({1, 2, skew, kurt}, kSentinel);
      EXPECT_EQ(c.type, KORVATH_SL);
      EXPECT_EQ(c.fault, 0);
      EXPECT_EQ(c.lambda, std::signbit(skew) ? -1.0f : 1.0f);
      EXPECT_TRUE(std::isnan(c.delta)) << Show(c);
    }
  }
}

TEST(NonFiniteInputTest, InfiniteKurtOrMeanKeepsTheSuFit) {
  const Moments infinite_kurt{1, 2, 0.5f, kInf};
  const Curve a = call_jnsn(infinite_kurt, kSentinel);
  EXPECT_EQ(a.type, KORVATH_SU);
  EXPECT_EQ(a.fault, 0);
  EXPECT_TRUE(same_bits(a, DirectSu(infinite_kurt))) << Show(a);

  const Moments infinite_mean{kInf, 2, 0.5f, 4};
  const Curve b = call_jnsn(infinite_mean, kSentinel);
  EXPECT_EQ(b.type, KORVATH_SU);
  EXPECT_EQ(b.fault, 0);
  EXPECT_EQ(b.xi, kInf);
  EXPECT_TRUE(same_bits(b, DirectSu(infinite_mean))) << Show(b);
}

}  // namespace
