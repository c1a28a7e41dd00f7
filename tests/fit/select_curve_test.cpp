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
// listed values, to the digits given. Where a path must give the curve of
// another path (a substitute, a delegated fit, the SL curve on the line),
// the two results are compared bit for bit. The moments of the fitted curves
// over the whole moment plane are checked in select_curve_grid_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>

#include "korvath.h"
#include "support/johnson_moments.hpp"
#include "support/tolerance.hpp"

namespace {

using korvath_test::lognormal_line_kurt;
using korvath_test::same_bits;
using korvath_test::tier16;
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

struct Moments {
  float mean, sd, skew, kurt;
};

struct Curve {
  korvath_int32 type;
  float gamma, delta, lambda, xi;
  korvath_int32 fault;
};

// Output sentinels: none of them is a value any path writes.
constexpr Curve kSentinel{-7, 123.25f, -0.0f, kNaN, -kInf, 99};
constexpr Curve kZeroSentinel{0, 0.0f, 0.0f, 0.0f, 0.0f, 0};

bool SameBits(const Curve& a, const Curve& b) {
  return a.type == b.type && same_bits(a.gamma, b.gamma) &&
         same_bits(a.delta, b.delta) && same_bits(a.lambda, b.lambda) &&
         same_bits(a.xi, b.xi) && a.fault == b.fault;
}

std::string Show(const Curve& c) {
  return "type " + std::to_string(c.type) + " gamma " +
         std::to_string(c.gamma) + " delta " + std::to_string(c.delta) +
         " lambda " + std::to_string(c.lambda) + " xi " + std::to_string(c.xi) +
         " fault " + std::to_string(c.fault);
}

// Calls jnsn_ with the given values in the outputs and checks that the
// inputs come back unchanged.
Curve Fit(const Moments& in, const Curve& before = kSentinel) {
  Moments m = in;
  Curve c = before;
  jnsn_(&m.mean, &m.sd, &m.skew, &m.kurt, &c.type, &c.gamma, &c.delta,
        &c.lambda, &c.xi, &c.fault);
  EXPECT_TRUE(same_bits(m.mean, in.mean) && same_bits(m.sd, in.sd) &&
              same_bits(m.skew, in.skew) && same_bits(m.kurt, in.kurt))
      << "jnsn_ wrote to an input";
  return c;
}

Curve Fit(float mean, float sd, float skew, float kurt) {
  return Fit(Moments{mean, sd, skew, kurt});
}

// The direct SU and SB fits of the same moments, as curve sets; the SB set
// has fault 1 when the fit failed (its outputs then hold the sentinel).
Curve DirectSu(const Moments& m) {
  Curve c = kSentinel;
  c.type = KORVATH_SU;
  c.fault = 0;
  sufit_(&m.mean, &m.sd, &m.skew, &m.kurt, &c.gamma, &c.delta, &c.lambda,
         &c.xi);
  return c;
}

Curve DirectSb(const Moments& m) {
  Curve c = kSentinel;
  c.type = KORVATH_SB;
  korvath_flag failed = 7;
  sbfit_(&m.mean, &m.sd, &m.skew, &m.kurt, &c.gamma, &c.delta, &c.lambda, &c.xi,
         &failed);
  c.fault = failed ? 1 : 0;
  return c;
}

bool AllFinite(const Curve& c) {
  return std::isfinite(c.gamma) && std::isfinite(c.delta) &&
         std::isfinite(c.lambda) && std::isfinite(c.xi);
}

bool IsPositiveZero(float v) { return same_bits(v, 0.0f); }

void ExpectListed(float got, double want, double rel, const char* what) {
  EXPECT_LE(std::fabs(got - want), rel * std::fabs(want))
      << what << " = " << got << ", listed " << want;
}

// The curve that the fit from the skewness alone gives (kurt -1): the SL
// curve on the lognormal line, or the normal curve.
Curve FromSkewness(float mean, float sd, float skew) {
  return Fit(mean, sd, skew, -1.0f);
}

// The two-point curve jnsn_ must give, against its defining properties:
// weight delta of the upper value lambda, mean and sd reproduced, the
// skewness (1 - 2 delta) / sqrt(delta (1 - delta)) equal to skew, gamma +0.
void ExpectTwoPoint(const Curve& c, const Moments& m) {
  EXPECT_EQ(c.type, KORVATH_TWO_POINT);
  EXPECT_TRUE(IsPositiveZero(c.gamma)) << "gamma = " << c.gamma;
  const double s = m.skew;
  const double want_delta = 0.5 * (1 - s / std::sqrt(s * s + 4));
  EXPECT_LE(std::fabs(c.delta - want_delta), tier16)
      << "delta = " << c.delta << ", want " << want_delta;
  EXPECT_LT(c.xi, c.lambda);
  const double p = c.delta;
  const double mean = (1 - p) * c.xi + p * c.lambda;
  const double sd =
      (static_cast<double>(c.lambda) - c.xi) * std::sqrt(p * (1 - p));
  // xi and lambda are rounded to floats; their rounding carries into the
  // mean and sd in proportion to their size.
  const double scale = 1 + (std::fabs(c.xi) + std::fabs(c.lambda)) / m.sd;
  EXPECT_LE(std::fabs(mean - m.mean), tier16 * scale * m.sd) << "mean";
  EXPECT_LE(std::fabs(sd - m.sd), tier16 * scale * m.sd) << "sd";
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
    const Curve c = Fit(m, before);
    EXPECT_TRUE(SameBits(c, expected)) << Show(c);
  }
}

INSTANTIATE_TEST_SUITE_P(
    SdBelowZero, NegativeSdTest,
    ::testing::Combine(::testing::Values(-1.0f, -kTiny, -kInf),
                       ::testing::Values(Moments{1, 0, 0.5f, 4},
                                         Moments{1, 0, 0.5f, 1.2f},
                                         Moments{1, 0, 0.5f, -1},
                                         Moments{kNaN, 0, kNaN, kNaN})));

// ---------------------------------------------------------------------------
// sd not above 0 (+0, -0, either NaN): all mass at the mean, whatever skew
// and kurt are, before any test of them.

class DegenerateSdTest
    : public ::testing::TestWithParam<std::tuple<float, Moments>> {};

TEST_P(DegenerateSdTest, PutsAllMassAtTheMean) {
  Moments m = std::get<1>(GetParam());
  m.sd = std::get<0>(GetParam());
  const Curve c = Fit(m);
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
                          Moments{kNaN, 0, kNaN, kNaN})));

// ---------------------------------------------------------------------------
// Fault 2: 0 <= kurt < skew^2 + 1. The parameters are reset to +0 and
// curve_type keeps the caller's value.

class ImpossibleTest : public ::testing::TestWithParam<Moments> {};

TEST_P(ImpossibleTest, ResetsParametersAndKeepsCurveType) {
  for (const Curve& before : {kSentinel, Curve{3, 1, 1, 1, 1, 0}}) {
    const Curve c = Fit(GetParam(), before);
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
                      Moments{1, 2, -2.5f, -0.0f}, Moments{1, 2, kInf, 5}));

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

class BandTest : public ::testing::TestWithParam<BandCase> {};

TEST_P(BandTest, GivesTheTwoPointCurve) {
  const BandCase& p = GetParam();
  const Curve c = Fit(p.m);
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
  const Curve c = Fit(0, 1, 0, 1);
  EXPECT_TRUE(SameBits(c, Curve{KORVATH_TWO_POINT, 0, 0.5f, 1, -1, 0}))
      << Show(c);
}

// Just above the band the moments belong to the SB region: the SB fit, or
// after its failure the two-point substitute (k <= b1 + 2) with fault 3.
TEST(BandTest, JustAboveTheUpperEdgeIsNoLongerTheBand) {
  const Moments m{0, 1, 0, std::nextafter(1.01f, 2.0f)};
  const Curve c = Fit(m);
  const Curve sb = DirectSb(m);
  if (sb.fault == 0) {
    EXPECT_TRUE(SameBits(c, sb)) << Show(c);
  } else {
    EXPECT_EQ(c.fault, 3);
    ExpectTwoPoint(c, m);
  }
}

// ---------------------------------------------------------------------------
// The normal point: above the band, |skew| <= 0.01 and |kurt - 3| <= 0.01.

class NormalPointTest : public ::testing::TestWithParam<Moments> {};

TEST_P(NormalPointTest, GivesTheNormalCurve) {
  const Curve c = Fit(GetParam());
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
        Moments{3, 0.3f, 0.005f, 3.005f}));

TEST(NormalPointTest, ListedValues) {
  EXPECT_TRUE(SameBits(Fit(1, 2, 0.005f, 3.005f),
                       Curve{KORVATH_NORMAL, -0.5f, 0.5f, 0, 0, 0}));
  // gamma = -(mean / sd) is the negation of +0.
  EXPECT_TRUE(SameBits(Fit(0, 1, 0.005f, 3.005f),
                       Curve{KORVATH_NORMAL, -0.0f, 1, 0, 0, 0}));
}

// One float past a tolerance the point leaves the normal point.
TEST(NormalPointTest, JustOutsideTheTolerances) {
  // |skew| just above 0.01: the lognormal line lies at about 3.0002, so
  // kurt 3 is on the line and the curve is SL.
  const float skew = std::nextafter(0.01f, 1.0f);
  const Curve on_line = Fit(-1.25f, 0.75f, skew, 3);
  EXPECT_EQ(on_line.type, KORVATH_SL);
  EXPECT_TRUE(SameBits(on_line, FromSkewness(-1.25f, 0.75f, skew)))
      << Show(on_line);

  // kurt just above 3.01 with skew 0: above the line (3 for skew 0), SU.
  const Moments above{-1.25f, 0.75f, 0, std::nextafter(3.01f, 4.0f)};
  EXPECT_TRUE(SameBits(Fit(above), DirectSu(above)));

  // kurt just below 2.99 with skew 0: below the line, the SB fit or, after
  // its failure, the normal substitute with fault 3 (k > b1 + 2).
  const Moments below{-1.25f, 0.75f, 0, std::nextafter(2.99f, 0.0f)};
  const Curve c = Fit(below);
  const Curve sb = DirectSb(below);
  if (sb.fault == 0) {
    EXPECT_TRUE(SameBits(c, sb)) << Show(c);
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
  const Curve c = Fit(m);
  EXPECT_EQ(c.fault, 0);
  if (std::fabs(skew) <= 0.01f) {
    ExpectNormal(c, m);
  } else {
    EXPECT_EQ(c.type, KORVATH_SL);
    EXPECT_EQ(c.lambda, skew > 0 ? 1.0f : -1.0f);
    EXPECT_TRUE(AllFinite(c)) << Show(c);
  }
  EXPECT_TRUE(SameBits(c, FromSkewness(m.mean, m.sd, skew))) << Show(c);
}

INSTANTIATE_TEST_SUITE_P(
    NegativeOrNaNKurt, FromSkewnessTest,
    ::testing::Combine(
        ::testing::Values(0.005f, -0.01f, 0.0101f, 0.5f, -0.5f, 2.5f, -3),
        ::testing::Values(-1.0f, -kTiny, -1e30f, -kInf, kNaN, -kNaN)));

TEST(FromSkewnessTest, ListedValues) {
  const Curve normal = Fit(1, 2, 0.005f, -1);
  EXPECT_TRUE(SameBits(normal, Curve{KORVATH_NORMAL, -0.5f, 0.5f, 0, 0, 0}))
      << Show(normal);

  const Curve up = Fit(1, 2, 0.5f, -1);
  EXPECT_EQ(up.type, KORVATH_SL);
  EXPECT_EQ(up.fault, 0);
  EXPECT_EQ(up.lambda, 1.0f);
  ExpectListed(up.delta, 6.09553, kListed, "delta");
  ExpectListed(up.gamma, -15.1200, kListed, "gamma");
  ExpectListed(up.xi, -11.1091, kListed, "xi");

  const Curve down = Fit(1, 2, -0.5f, -1);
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
            tier16 * (std::fabs(up.xi) + std::fabs(down.xi)))
      << "xi " << up.xi << " and " << down.xi;
  EXPECT_LT(up.xi, mean);
  EXPECT_GT(down.xi, mean);
}

INSTANTIATE_TEST_SUITE_P(Skews, SlMirrorTest,
                         ::testing::Values(0.0101f, 0.1f, 0.5f, 2.5f, 4));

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
  const Curve c = Fit(m);
  EXPECT_EQ(c.type, KORVATH_SL);
  EXPECT_EQ(c.fault, 0);
  EXPECT_TRUE(SameBits(c, FromSkewness(m.mean, m.sd, skew))) << Show(c);
}

INSTANTIATE_TEST_SUITE_P(
    WithinTheTolerance, OnTheLineTest,
    ::testing::Combine(::testing::Values(0.0101f, 0.1f, 0.5f, -1, 2, -3, 4),
                       ::testing::Values(-0.0095, 0.0, 0.0095)));

// ---------------------------------------------------------------------------
// Above the line: the SU fit of sufit_ for the same moments.

struct Params {
  float gamma, delta, lambda, xi;
};

struct FitCase {
  const char* name;
  Moments m;
  double tolerance;  // for the listed values
  Params want;
};

class SuRegionTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(SuRegionTest, GivesTheSuFit) {
  const FitCase& p = GetParam();
  const Curve c = Fit(p.m);
  EXPECT_EQ(c.type, KORVATH_SU);
  EXPECT_EQ(c.fault, 0);
  EXPECT_TRUE(AllFinite(c)) << Show(c);
  EXPECT_TRUE(SameBits(c, DirectSu(p.m))) << Show(c);
  ExpectListed(c.gamma, p.want.gamma, p.tolerance, "gamma");
  ExpectListed(c.delta, p.want.delta, p.tolerance, "delta");
  ExpectListed(c.lambda, p.want.lambda, p.tolerance, "lambda");
  ExpectListed(c.xi, p.want.xi, p.tolerance, "xi");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    AboveTheLine, SuRegionTest,
    ::testing::Values(
        FitCase{"skewed", {1, 2, 0.5f, 4}, kListed,
                {-1.19140f, 2.73906f, 4.64287f, -1.22738f}},
        FitCase{"unit_skew", {0, 1, 1, 6}, kListed,
                {-1.12983f, 1.96655f, 1.44447f, -0.997245f}},
        FitCase{"negative_skew", {0, 1, -2, 15}, kListed,
                {0.85066f, 1.36156f, 0.812477f, 0.708854f}},
        // 0.05 above the line at skew 4
        FitCase{"near_the_line", {0, 1, 4, 41.05f}, kIterated,
                {-4.24893f, 1.20019f, 0.0409397f, -0.997668f}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(SuRegionTest, SymmetricFitKeepsTheMean) {
  const Curve c = Fit(0, 1, 0, 3.5f);
  EXPECT_EQ(c.type, KORVATH_SU);
  EXPECT_EQ(c.fault, 0);
  EXPECT_EQ(c.gamma, 0.0f);
  EXPECT_EQ(c.xi, 0.0f);
  ExpectListed(c.delta, 3.07194, kListed, "delta");
  ExpectListed(c.lambda, 2.91069, kListed, "lambda");
}

// ---------------------------------------------------------------------------
// Below the line and above the band: the SB fit of sbfit_.

class SbRegionTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(SbRegionTest, GivesTheSbFit) {
  const FitCase& p = GetParam();
  const Curve sb = DirectSb(p.m);
  ASSERT_EQ(sb.fault, 0) << "sbfit_ fails for these moments";
  const Curve c = Fit(p.m);
  EXPECT_EQ(c.type, KORVATH_SB);
  EXPECT_EQ(c.fault, 0);
  EXPECT_TRUE(SameBits(c, sb)) << Show(c);
  ExpectListed(c.gamma, p.want.gamma, p.tolerance, "gamma");
  ExpectListed(c.delta, p.want.delta, p.tolerance, "delta");
  ExpectListed(c.lambda, p.want.lambda, p.tolerance, "lambda");
  ExpectListed(c.xi, p.want.xi, p.tolerance, "xi");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    BelowTheLine, SbRegionTest,
    ::testing::Values(
        FitCase{"skewed", {1, 2, 0.5f, 2.5f}, kIterated,
                {0.694527f, 0.998883f, 10.2263f, -2.67932f}},
        FitCase{"symmetric", {0, 1, 0, 2}, kShortListed,
                {0, 0.840f, 4.259f, -2.130f}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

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

class SbSubstituteTest : public ::testing::TestWithParam<SubstituteCase> {};

TEST_P(SbSubstituteTest, FitsTheSubstitute) {
  const SubstituteCase& p = GetParam();
  ASSERT_NE(DirectSb(p.m).fault, 0)
      << "sbfit_ now fits these moments; no substitute to test";
  const Curve c = Fit(p.m);
  EXPECT_EQ(c.fault, 3);
  EXPECT_EQ(c.type, p.type);
  const double b1 = static_cast<double>(p.m.skew) * p.m.skew;
  switch (p.type) {
    case KORVATH_SL: {
      Curve expected = FromSkewness(p.m.mean, p.m.sd, p.m.skew);
      expected.fault = 3;
      EXPECT_TRUE(SameBits(c, expected)) << Show(c);
      break;
    }
    case KORVATH_NORMAL:
      ExpectNormal(c, p.m);
      break;
    case KORVATH_TWO_POINT: {
      ExpectTwoPoint(c, p.m);
      // The same curve as on the boundary itself (b1 + 1 is exact here).
      Curve expected =
          Fit(p.m.mean, p.m.sd, p.m.skew, static_cast<float>(b1 + 1));
      expected.fault = 3;
      EXPECT_TRUE(SameBits(c, expected)) << Show(c);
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
  const Curve c = Fit(0, 1, 0.005f, 2.9f);
  EXPECT_TRUE(SameBits(c, Curve{KORVATH_NORMAL, -0.0f, 1, 0, 0, 3})) << Show(c);
}

// ---------------------------------------------------------------------------
// Fault 3 for an SU fit without a finite curve: just above the lognormal line
// at skew 4 the SU shape iteration ends with no valid shape and sufit_
// writes NaN parameters; jnsn_ fits the SL curve on the line instead.

class SuSubstituteTest : public ::testing::TestWithParam<Moments> {};

TEST_P(SuSubstituteTest, FitsTheSlCurveOnTheLine) {
  const Moments& m = GetParam();
  ASSERT_FALSE(AllFinite(DirectSu(m)))
      << "sufit_ now gives a finite curve; no substitute to test";
  const Curve c = Fit(m);
  Curve expected = FromSkewness(m.mean, m.sd, m.skew);
  expected.fault = 3;
  EXPECT_TRUE(SameBits(c, expected)) << Show(c);
  EXPECT_EQ(c.type, KORVATH_SL);
  EXPECT_EQ(c.lambda, m.skew > 0 ? 1.0f : -1.0f);
  EXPECT_TRUE(AllFinite(c)) << Show(c);
}

INSTANTIATE_TEST_SUITE_P(JustAboveTheLine, SuSubstituteTest,
                         ::testing::Values(Moments{0, 1, 4, 41.015f},
                                           Moments{0, 1, -4, 41.015f},
                                           Moments{1.5f, 0.5f, 4, 41.015f}));

// ---------------------------------------------------------------------------
// NaN and infinite inputs take the branches of the comparisons they fail,
// with fault 0; the SU substitute is only for finite inputs.

TEST(NonFiniteInputTest, NaNSkewWithKurtGivesTwoPoint) {
  const Curve c = Fit(1, 2, kNaN, 2);
  EXPECT_EQ(c.type, KORVATH_TWO_POINT);
  EXPECT_EQ(c.fault, 0);
  EXPECT_TRUE(IsPositiveZero(c.gamma));
  EXPECT_TRUE(std::isnan(c.delta) && std::isnan(c.lambda) && std::isnan(c.xi))
      << Show(c);
}

TEST(NonFiniteInputTest, NaNSkewFromSkewnessGivesSlOfItsSign) {
  for (const float skew : {kNaN, -kNaN}) {
    for (const float kurt : {-1.0f, kNaN}) {
      const Curve c = Fit(1, 2, skew, kurt);
      EXPECT_EQ(c.type, KORVATH_SL);
      EXPECT_EQ(c.fault, 0);
      EXPECT_EQ(c.lambda, std::signbit(skew) ? -1.0f : 1.0f);
      EXPECT_TRUE(std::isnan(c.delta)) << Show(c);
    }
  }
}

TEST(NonFiniteInputTest, InfiniteKurtOrMeanKeepsTheSuFit) {
  const Moments infinite_kurt{1, 2, 0.5f, kInf};
  const Curve a = Fit(infinite_kurt);
  EXPECT_EQ(a.type, KORVATH_SU);
  EXPECT_EQ(a.fault, 0);
  EXPECT_TRUE(SameBits(a, DirectSu(infinite_kurt))) << Show(a);

  const Moments infinite_mean{kInf, 2, 0.5f, 4};
  const Curve b = Fit(infinite_mean);
  EXPECT_EQ(b.type, KORVATH_SU);
  EXPECT_EQ(b.fault, 0);
  EXPECT_EQ(b.xi, kInf);
  EXPECT_TRUE(SameBits(b, DirectSu(infinite_mean))) << Show(b);
}

}  // namespace
