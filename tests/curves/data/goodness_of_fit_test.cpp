// SPDX-License-Identifier: MIT
// Goodness of fit: the statistics against SciPy (tests/data/gof_truth.txt),
// the p-values at their nominal levels for samples from the curve itself,
// and what a fitted curve, a value beyond a bound and bad inputs give.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "korvath_data.h"
#include "support/table.hpp"

namespace {

// The curve of the truth table: SU, gamma 0.5, delta 1.25, lambda 2, xi 10.
const korvath_curve su = {KORVATH_SU, 0.5f, 1.25f, 2, 10};

struct Case {
  std::string name;
  double D, p_exact, A2;
  std::vector<double> x;
};

std::vector<Case> cases() {
  // 'case NAME n D p_exact A2', then the n values
  std::vector<Case> out;
  for (const korvath_test::CaseRecord& r :
       korvath_test::read_cases("gof_truth.txt", "case", 2)) {
    out.push_back({r.head.text(1), r.head.number(3), r.head.number(4),
                   r.head.number(5), r.values});
  }
  return out;
}

TEST(GoodnessOfFit, StatisticsMatchSciPy) {
  const std::vector<Case> all = cases();
  ASSERT_EQ(all.size(), 4u);
  for (const Case& c : all) {
    korvath_gof g;
    ASSERT_EQ(
        korvath_goodness_of_fit(&su, c.x.data(), c.x.size(), 0, nullptr, &g),
        KORVATH_OK)
        << c.name << ": " << g.message;
    EXPECT_EQ(g.count, static_cast<double>(c.x.size()));
    EXPECT_NEAR(g.ks, c.D, 1e-12) << c.name;
    // (1e-9: the far-tail case carries a term ln Phi(-11) = -64 from a
    // normal score computed through asinh(-5005).)
    EXPECT_NEAR(g.ad / c.A2, 1, 1e-9) << c.name;
    // Stephens' form against the exact distribution (kstest): within 0.025,
    // and within a factor 1.5 in the far tail.
    EXPECT_NEAR(g.ks_pvalue, c.p_exact, 0.025) << c.name;
    if (c.p_exact < 1e-3) {
      EXPECT_NEAR(g.ks_pvalue / c.p_exact, 1, 0.5) << c.name;
    }
    EXPECT_GE(g.ad_pvalue, 0);
    EXPECT_LE(g.ad_pvalue, 1);
    EXPECT_EQ(g.below + g.above, 0u);
  }
}

// Samples drawn from the curve itself: the fraction of p-values below 0.05
// and 0.1 is near those levels (2000 samples of 30: binomial sd 0.005 and
// 0.007), and a shifted curve is rejected far more often.
TEST(GoodnessOfFit, PValuesHoldTheirLevel) {
  std::mt19937_64 rng(99);
  std::normal_distribution<double> normal;
  const int R = 2000;
  const std::size_t n = 30;
  int ks05 = 0, ks10 = 0, ad05 = 0, ad10 = 0, shifted = 0;
  std::vector<double> x(n);
  const korvath_curve moved = {KORVATH_SU, 0.5f, 1.25f, 2, 11};
  for (int r = 0; r < R; ++r) {
    for (double& v : x) v = normal(rng);
    ASSERT_EQ(korvath_sample_normal(&su, x.data(), x.data(), n), KORVATH_OK);
    korvath_gof g;
    ASSERT_EQ(korvath_goodness_of_fit(&su, x.data(), n, 0, nullptr, &g),
              KORVATH_OK);
    ks05 += g.ks_pvalue < 0.05;
    ks10 += g.ks_pvalue < 0.1;
    ad05 += g.ad_pvalue < 0.05;
    ad10 += g.ad_pvalue < 0.1;
    ASSERT_EQ(korvath_goodness_of_fit(&moved, x.data(), n, 0, nullptr, &g),
              KORVATH_OK);
    shifted += g.ad_pvalue < 0.05;
  }
  EXPECT_NEAR(ks05 / double(R), 0.05, 0.02);
  EXPECT_NEAR(ks10 / double(R), 0.10, 0.025);
  EXPECT_NEAR(ad05 / double(R), 0.05, 0.02);
  EXPECT_NEAR(ad10 / double(R), 0.10, 0.025);
  EXPECT_GT(shifted / double(R), 0.5);
}

TEST(GoodnessOfFit, AFittedCurveHasNoPValue) {
  const Case c = cases()[1];
  korvath_gof g;
  ASSERT_EQ(
      korvath_goodness_of_fit(&su, c.x.data(), c.x.size(), 1, nullptr, &g),
      KORVATH_OK);
  EXPECT_NEAR(g.ks, c.D, 1e-12);
  EXPECT_TRUE(std::isnan(g.ks_pvalue));
  EXPECT_TRUE(std::isnan(g.ad_pvalue));
  EXPECT_NE(std::string(g.message).find("fitted"), std::string::npos);
}

TEST(GoodnessOfFit, ValuesBeyondTheRangeCountAndMakeA2Infinite) {
  // SB on (0, 1): one value below, two above.
  const korvath_curve sb = {KORVATH_SB, 0, 1, 1, 0};
  const double x[] = {-0.5, 0.2, 0.4, 0.5, 0.6, 1.0, 3};
  korvath_gof g;
  ASSERT_EQ(korvath_goodness_of_fit(&sb, x, 7, 0, nullptr, &g), KORVATH_OK);
  EXPECT_EQ(g.below, 1u);
  EXPECT_EQ(g.above, 2u);
  EXPECT_EQ(g.ad, INFINITY);
  EXPECT_EQ(g.ad_pvalue, 0);
  EXPECT_GE(g.ks, 2.0 / 7);  // the two values at u = 1
}

TEST(GoodnessOfFit, RejectsWhatHasNoNormalScores) {
  korvath_gof g;
  const double x[] = {1, 2, 3};
  const korvath_curve two_point = {KORVATH_TWO_POINT, 0, 0.5f, 2, 1};
  EXPECT_EQ(korvath_goodness_of_fit(&two_point, x, 3, 0, nullptr, &g),
            KORVATH_E_NO_TRANSFORM);
  const korvath_curve bad = {KORVATH_SU, 0, -1, 1, 0};
  EXPECT_EQ(korvath_goodness_of_fit(&bad, x, 3, 0, nullptr, &g),
            KORVATH_E_CURVE);
  EXPECT_NE(std::string(g.message).find("delta"), std::string::npos)
      << g.message;
  const double with_nan[] = {1, NAN, 3};
  EXPECT_EQ(korvath_goodness_of_fit(&su, with_nan, 3, 0, nullptr, &g),
            KORVATH_E_NOT_FINITE);
  EXPECT_NE(std::string(g.message).find("value 1"), std::string::npos);
  EXPECT_EQ(korvath_goodness_of_fit(&su, x, 0, 0, nullptr, &g),
            KORVATH_E_ARGUMENT);
  // A caller's work array serves as well as the allocated one.
  double work[3];
  EXPECT_EQ(korvath_goodness_of_fit(&su, x, 3, 0, work, &g), KORVATH_OK);
}

}  // namespace
