// SPDX-License-Identifier: MIT
// The quantiles of log probabilities against mpmath (tests/data/
// host_log_quantiles.csv, which the R package reads too): the standard
// normal one where exp(ln p) underflows or rounds to 1, and a curve's
// ppf_log and isf_log, which must agree with from_normal of that quantile and
// undo logcdf and logsf far into the tails.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "korvath_curves.h"
#include "support/table.hpp"

namespace {

using korvath_test::Table;

TEST(NormalQuantileLog, MatchesTheFiftyDigitRoots) {
  const Table t = Table::read("host_log_quantiles.csv");
  ASSERT_GT(t.size(), 10u);
  for (std::size_t i = 0; i < t.size(); ++i) {
    const double lp = t[i].number("log_p"), z = t[i].number("z");
    const double got = korvath_normal_quantile_log(lp);
    // Relative 4e-15, absolute near the median (where z is the rounding of
    // ln 0.5 itself).
    EXPECT_LE(std::fabs(got - z), 4e-15 * std::max(1.0, std::fabs(z)))
        << "log_p " << lp << ": " << got << " against " << z;
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(korvath_normal_quantile_log(1e-3)));
  EXPECT_TRUE(std::isnan(korvath_normal_quantile_log(nan)));
  EXPECT_EQ(korvath_normal_quantile_log(0.0), INFINITY);
  EXPECT_EQ(korvath_normal_quantile_log(-INFINITY), -INFINITY);
}

// ppf_log(ln p) = x(z(ln p)) and isf_log(ln q) = x(-z(ln q)); logcdf and
// logsf then give the log probabilities back, also at -800 and -1e5, where
// p itself is 0.
TEST(CurveQuantileLog, InvertsTheLogTails) {
  const korvath_curve curves[] = {
      {KORVATH_NORMAL, 0, 1, 0, 0},      {KORVATH_NORMAL, 0, 1e3, 0, 1e9},
      {KORVATH_SU, -1.1, 2.7, 4.6, 7.8}, {KORVATH_SB, 0.5, 1.5, 3, 0},
      {KORVATH_SL, -0.5, 1.2, 1, 0},
  };
  const double lps[] = {-1e-300, -1e-8, -0.3, -5, -300, -800, -1e5};
  for (const korvath_curve& c : curves) {
    for (double lp : lps) {
      double z = korvath_normal_quantile_log(lp), x, back, upper, back_up;
      ASSERT_EQ(korvath_ppf_log(&c, &lp, &x, 1), KORVATH_OK);
      double want;
      korvath_from_normal(&c, &z, &want, 1);
      EXPECT_EQ(x, want) << "family " << c.family << " ln p " << lp;
      ASSERT_EQ(korvath_isf_log(&c, &lp, &upper, 1), KORVATH_OK);
      const double mz = -z;
      korvath_from_normal(&c, &mz, &want, 1);
      EXPECT_EQ(upper, want) << "family " << c.family << " ln q " << lp;
      // Round trips where the value is not an end of the range, for curves
      // near 0 (at 1e9 the value's own rounding moves ln p by z ulp / sd;
      // the bounded curves have their lower end at 0, where distances keep
      // their digits).
      if (std::fabs(c.xi) > 1e3) continue;
      korvath_logcdf(&c, &x, &back, 1);
      korvath_logsf(&c, &upper, &back_up, 1);
      const double lo_range = c.family == KORVATH_SB ? c.xi : -INFINITY;
      if (x > lo_range && std::isfinite(x) && std::fabs(lp) < 1e4) {
        EXPECT_NEAR(back, lp, 1e-9 * std::max(1.0, std::fabs(lp)))
            << "family " << c.family << " ln p " << lp;
      }
      if (std::isfinite(upper) && c.family != KORVATH_SB &&
          std::fabs(lp) < 1e4) {
        EXPECT_NEAR(back_up, lp, 1e-9 * std::max(1.0, std::fabs(lp)))
            << "family " << c.family << " ln q " << lp;
      }
    }
  }
  // The normal curve at 1e9, sd 1e-3: ln p = -800 is 39.88 sd below.
  const korvath_curve far{KORVATH_NORMAL, 0, 1e3, 0, 1e9};
  double lp = -800, x;
  korvath_ppf_log(&far, &lp, &x, 1);
  EXPECT_NEAR(x, 1e9 - 39.884694838256678e-3, 2e-7);
  // A log probability above 0 is no probability.
  lp = 0.5;
  korvath_ppf_log(&far, &lp, &x, 1);
  EXPECT_TRUE(std::isnan(x));
}

}  // namespace
