// SPDX-License-Identifier: MIT
// mom_: the first six raw moments of the standard SB variate.
//
// Truth comes from two places. The moments of converged calls are compared
// with E[y^i] integrated over the normal variate in long double
// (support/sb_quadrature.hpp), which is itself checked here against exact
// answers. Selected curves are also compared with their listed values
// (tests/data/core_sb_moments.csv for converged calls), which hold to about
// six significant digits (2e-6 relative) and, for the failed series, give the
// raw sums the call leaves behind.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "korvath.h"
#include "support/calls.hpp"
#include "support/core_types.hpp"
#include "support/sb_quadrature.hpp"
#include "support/table.hpp"
#include "support/tolerance.hpp"

namespace {

using korvath_test::call_mom;
using korvath_test::same_bits;
using korvath_test::sb_raw_moments;
using korvath_test::sb_raw_moments_ld;
using korvath_test::SbMoments;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A listed value holds to half a unit in its last printed digit (exact
// values such as 1/2 are written with seven digits), and the float result
// may differ from it by a further 2e-6 relative (its last digits depend on
// the exponential).
constexpr double kListed = 2e-6;

struct Listed {
  double value, tol;
};

// The value and tolerance of a listed number given as its printed text.
Listed ParseListed(const std::string& text) {
  const double value = std::stod(text);
  const auto e = text.find_first_of("eE");
  const std::string mantissa = text.substr(0, e);
  const int exponent =
      e == std::string::npos ? 0 : std::stoi(text.substr(e + 1));
  const auto dot = mantissa.find('.');
  const int decimals = dot == std::string::npos
                           ? 0
                           : static_cast<int>(mantissa.size() - dot - 1);
  const double unit = std::pow(10.0, exponent - decimals);
  return {value, 0.5 * unit + kListed * std::fabs(value)};
}

// Expects got to match the listed value printed as text.
void ExpectListed(float got, const std::string& text, const std::string& what) {
  const Listed l = ParseListed(text);
  EXPECT_NEAR(got, l.value, l.tol) << what << " (listed " << text << ")";
}

// A converged call stops once two steps agree to 1e-5; the error left is
// then the float rounding of the terms and sums, far below that.
constexpr double kSeries = 1e-5;
// For ratios gamma / delta of 8 and more the float exponent arguments
// u = w - n k and t = w + n k, stepped once per inner pass, gather rounding
// over the many passes that carry the higher moments; m_i drifts by about
// i^2 * 1e-6, some 4e-5 in m6.
constexpr double kSeriesLargeRatio = 5e-5;

// The value the six moments hold before each call (call_mom presets them):
// an element that still holds it was not written.
constexpr float kSentinel = korvath_test::kOutputSentinel;

std::string Name(float gamma, float delta) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "gamma %.9g delta %.9g", gamma, delta);
  return buf;
}

struct Shape {
  float gamma, delta;
};

void PrintTo(const Shape& s, std::ostream* os) {
  *os << Name(s.gamma, s.delta);
}

// A test name for a shape: gamma and delta with "m" for a minus sign and
// "p" for the point, e.g. g0p5_d1p5.
std::string ShapeName(const testing::TestParamInfo<Shape>& info) {
  auto part = [](float v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.8g", v);
    return korvath_test::name_part(std::string(buf));
  };
  return "g" + part(info.param.gamma) + "_d" + part(info.param.delta);
}

// Checks the six moments of a converged call against the quadrature.
void ExpectMatchesQuadrature(float gamma, float delta, const SbMoments& r,
                             double tol) {
  SCOPED_TRACE(Name(gamma, delta));
  ASSERT_EQ(r.fault, 0);
  const auto truth = sb_raw_moments(gamma, delta);
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(r.m[i], truth[i], tol * truth[i]) << "m" << i + 1;
  }
}

// ---------------------------------------------------------------------------
// The reference itself: exact answers the quadrature must reproduce.

TEST(SbQuadrature, ReproducesExactAnswers) {
  // gamma 0 is symmetric about 1/2: y and 1 - y have the same law, so
  // m1 = 1/2 and E[(1 - y)^3] = m3 gives m3 = 1.5 m2 - 0.25.
  for (double delta : {0.05, 0.4, 1.0, 7.0}) {
    const auto m = sb_raw_moments_ld(0, delta);
    EXPECT_NEAR(m[0], 0.5L, 1e-17L) << delta;
    EXPECT_NEAR(m[2], 1.5L * m[1] - 0.25L, 1e-17L) << delta;
  }
  // -gamma mirrors y into 1 - y: m1(-g) = 1 - m1(g) and
  // m2(-g) = 1 - 2 m1(g) + m2(g).
  const auto p = sb_raw_moments_ld(1.3, 0.7);
  const auto q = sb_raw_moments_ld(-1.3, 0.7);
  EXPECT_NEAR(q[0], 1 - p[0], 1e-17L);
  EXPECT_NEAR(q[1], 1 - 2 * p[0] + p[1], 1e-17L);
  // An infinite delta holds y at 1/2; a huge negative ratio holds it at 1.
  const auto half = sb_raw_moments_ld(0.7, kInf);
  const auto one = sb_raw_moments_ld(-60, 1);
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(half[i], std::ldexp(1.0L, -(i + 1)), 1e-17L);
    EXPECT_NEAR(one[i], 1.0L, 1e-17L);
  }
  // Three times as many panels change nothing that matters.
  for (auto [g, d] : {std::pair{4.233, 0.8}, {0.0, 0.05}, {17.0, 1.0}}) {
    const auto a = sb_raw_moments_ld(g, d);
    const auto b = sb_raw_moments_ld(g, d, 3);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(a[i], b[i], 1e-16L * b[i]);
  }
}

// ---------------------------------------------------------------------------
// Converged calls with listed values.

// A listed call of core_sb_moments.csv: the shape and the six moments as
// text ("" where no value is listed).
struct ListedCase {
  std::string name;
  float gamma, delta;
  std::array<std::string, 6> m;
};

void PrintTo(const ListedCase& c, std::ostream* os) {
  *os << c.name << ": " << Name(c.gamma, c.delta);
}

std::vector<ListedCase> ListedCases() {
  const korvath_test::Table t =
      korvath_test::Table::read("core_sb_moments.csv");
  std::vector<ListedCase> out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const korvath_test::Table::Row r = t[i];
    ListedCase c{r.text("name"), r.real("gamma"), r.real("delta"), {}};
    for (int k = 0; k < 6; ++k) c.m[k] = r.text("m" + std::to_string(k + 1));
    out.push_back(c);
  }
  return out;
}

class MomListed : public testing::TestWithParam<ListedCase> {};

TEST_P(MomListed, MatchesListedValuesAndQuadrature) {
  const ListedCase& c = GetParam();
  const SbMoments r = call_mom(c.gamma, c.delta);
  ASSERT_EQ(r.fault, 0);
  for (int i = 0; i < 6; ++i) {
    if (!c.m[i].empty()) {
      ExpectListed(r.m[i], c.m[i], "m" + std::to_string(i + 1));
    }
  }
  ExpectMatchesQuadrature(c.gamma, c.delta, r, kSeries);
}

INSTANTIATE_TEST_SUITE_P(Curves, MomListed, testing::ValuesIn(ListedCases()),
                         [](const testing::TestParamInfo<ListedCase>& i) {
                           return i.param.name;
                         });

TEST(Mom, InfiniteDeltaGivesExactPowersOfOneHalf) {
  const SbMoments r = call_mom(0.0f, kInf);
  ASSERT_EQ(r.fault, 0);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(r.m[i], std::ldexp(1.0f, -(i + 1))) << "m" << i + 1;
  }
}

TEST(Mom, SymmetricCurveHasFirstMomentOneHalf) {
  // 0.49999997, one ulp below, is a correct result.
  const SbMoments r = call_mom(0.0f, 1.0f);
  ASSERT_EQ(r.fault, 0);
  EXPECT_LE(korvath_test::ulp_distance(r.m[0], 0.5f), 1);
}

// ---------------------------------------------------------------------------
// Converged calls against the quadrature, over a grid of shapes.

class MomGrid : public testing::TestWithParam<Shape> {};

TEST_P(MomGrid, MatchesQuadrature) {
  const Shape s = GetParam();
  ExpectMatchesQuadrature(s.gamma, s.delta, call_mom(s.gamma, s.delta),
                          kSeries);
}

std::vector<Shape> OrdinaryShapes() {
  std::vector<Shape> out;
  for (float g : {-8.0f, -4.0f, -1.5f, -0.3f, 0.0f, 0.5f, 1.0f, 2.5f, 5.0f}) {
    for (float d : {0.12f, 0.3f, 0.6f, 1.0f, 1.7f, 2.5f, 2.9999998f, 3.0f, 6.0f,
                    20.0f, 1000.0f}) {
      if (std::fabs(g / d) <= 6) out.push_back({g, d});
    }
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Ordinary, MomGrid, testing::ValuesIn(OrdinaryShapes()),
                         ShapeName);

// Ratios of 8 to 17: the higher sums lie many orders below the first. From
// a ratio of about 10 they keep their tails, and converge, only because the
// new sums carry a 64-bit significand.
class MomLargeRatio : public testing::TestWithParam<Shape> {};

TEST_P(MomLargeRatio, ConvergesAndMatchesQuadrature) {
  const Shape s = GetParam();
  ExpectMatchesQuadrature(s.gamma, s.delta, call_mom(s.gamma, s.delta),
                          kSeriesLargeRatio);
}

INSTANTIATE_TEST_SUITE_P(Ratios, MomLargeRatio,
                         testing::Values(Shape{8, 1}, Shape{5, 0.6f},
                                         Shape{1, 0.12f}, Shape{10, 1},
                                         Shape{12, 1}, Shape{14, 1},
                                         Shape{17, 1}, Shape{9.983f, 0.851f}),
                         ShapeName);

// ---------------------------------------------------------------------------
// Rejected calls: fault true and the caller's six values untouched.

class MomRejected : public testing::TestWithParam<Shape> {};

TEST_P(MomRejected, LeavesMomentsUnwritten) {
  const Shape s = GetParam();
  const SbMoments r = call_mom(s.gamma, s.delta);
  EXPECT_EQ(r.fault, 1) << Name(s.gamma, s.delta);
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(same_bits(r.m[i], kSentinel))
        << Name(s.gamma, s.delta) << " m" << i + 1 << " = " << r.m[i];
  }
}

INSTANTIATE_TEST_SUITE_P(
    RatioAbove80OrNegativeDelta, MomRejected,
    testing::Values(Shape{80.00001f, 1}, Shape{1, 0},  // ratio > 80, +inf
                    Shape{1e30f, 1}, Shape{-100, -1},  // ratio 1e30, 100
                    Shape{0, -1}, Shape{1, -1},        // delta below zero
                    Shape{100, -1}, Shape{0, -kInf}),  // ratio -100, -0
    ShapeName);

// ---------------------------------------------------------------------------
// Failed series: fault true and the six intermediate values written.

TEST(Mom, RatioExactly80EndsWithZeroSum) {
  // The guard is strict, so 80 is let through; the second sum underflows.
  const SbMoments r = call_mom(80.0f, 1.0f);
  EXPECT_EQ(r.fault, 1);
  ExpectListed(r.m[0], "1.86e-34", "m1");
  for (int i = 1; i < 6; ++i) EXPECT_EQ(r.m[i], 0.0f) << "m" << i + 1;
}

TEST(Mom, Ratio25EndsWithZeroSumAtTheFifth) {
  const SbMoments r = call_mom(25.0f, 1.0f);
  EXPECT_EQ(r.fault, 1);
  ExpectListed(r.m[0], "1.431155e-10", "m1");
  ExpectListed(r.m[1], "9.959419e-21", "m2");
  ExpectListed(r.m[2], "1.708333e-30", "m3");
  // Subnormal: a float step there is already 2e-6 of the value.
  EXPECT_LE(korvath_test::ulp_distance(r.m[3], 7.862251e-40f), 2);
  EXPECT_EQ(r.m[4], 0.0f);
  EXPECT_EQ(r.m[5], 0.0f);
}

TEST(Mom, Ratio20EndsWithInnerLimitInSixthOuterPass) {
  // The raw sums are left unscaled. The first has long converged, so it is
  // the first moment divided by the scale 0.5641896 h of the sixth step,
  // h = 0.25 / 2^5; any other pass would be off by a power of two.
  const SbMoments r = call_mom(20.0f, 1.0f);
  EXPECT_EQ(r.fault, 1);
  const double scale = 0.5641896 * (0.25 / 32);
  const double m1 = sb_raw_moments(20, 1)[0];
  // 1e-2 is loose next to a factor of two, and leaves room for the rounding
  // that u and t gather over 500 inner passes of a fine step.
  EXPECT_NEAR(r.m[0] * scale, m1, 1e-2 * m1);
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(std::isfinite(r.m[i]) && r.m[i] > 0) << "m" << i + 1;
  }
}

TEST(Mom, SmallDeltaEndsWithInnerLimitAndRawSums) {
  // delta 0.05 fails in the second outer pass, delta 0.01 in the first.
  const SbMoments a = call_mom(0.0f, 0.05f);
  EXPECT_EQ(a.fault, 1);
  const std::array<const char*, 6> raw = {"141.7949", "136.1611", "133.3443",
                                          "131.4687", "130.0637", "128.9411"};
  for (int i = 0; i < 6; ++i) {
    ExpectListed(a.m[i], raw[i], "m" + std::to_string(i + 1));
  }
  const SbMoments b = call_mom(0.0f, 0.01f);
  EXPECT_EQ(b.fault, 1);
  ExpectListed(b.m[0], "327.26", "m1");
}

class MomNaNRatio : public testing::TestWithParam<Shape> {};

TEST_P(MomNaNRatio, FailsWithSixNaNMoments) {
  // A NaN ratio runs the series to six NaN moments; they are written, but
  // not finite moments, so the call reports failure.
  const Shape s = GetParam();
  const SbMoments r = call_mom(s.gamma, s.delta);
  EXPECT_EQ(r.fault, 1) << Name(s.gamma, s.delta);
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(std::isnan(r.m[i])) << Name(s.gamma, s.delta) << " m" << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, MomNaNRatio,
                         testing::Values(Shape{kNaN, 1}, Shape{0, 0},
                                         Shape{-1, 0}),
                         ShapeName);

}  // namespace
