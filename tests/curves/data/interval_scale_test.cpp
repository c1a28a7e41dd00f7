// SPDX-License-Identifier: MIT
// The delta-method intervals of likelihood fits at any data scale. The fits
// are location-scale equivariant and a power of two scales a double
// exactly, so the data times 2^k must give percentage points and intervals
// times 2^k and the same capability indices and intervals (they have no
// units), from 2^-1000 to 2^1000, where the covariance in the data's units
// squared under- or overflows. The correlation the fits report is checked
// for its shape (symmetric, unit diagonal, within [-1, 1]) and against the
// covariance at the scales where that is representable.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "korvath_data.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr int kScales[] = {-1000, -700, -500, 0, 500, 700, 1000};
constexpr double kP[] = {0.00135, 0.1, 0.5, 0.9, 0.99865};
constexpr std::size_t kNp = sizeof kP / sizeof kP[0];

// A sample of the sum of three unit exponentials (a gamma(3) variate), with
// shape -1 a logistic sample, with shape -3 four times the sum of three
// uniforms (bounded on [0, 12]), from mt19937, whose output the C++
// standard fixes.
std::vector<double> sample(int shape, std::size_t n, std::uint32_t seed) {
  std::mt19937 g(seed);
  auto u = [&] { return (static_cast<double>(g()) + 0.5) / 4294967296.0; };
  std::vector<double> x(n);
  for (double& v : x) {
    if (shape == -3) {
      v = 4 * (u() + u() + u());
    } else if (shape < 0) {
      const double w = u();
      v = std::log(w / (1 - w));
    } else {
      v = 0;
      for (int i = 0; i < shape; ++i) v -= std::log(u());
    }
  }
  return x;
}

std::vector<double> times(const std::vector<double>& x, int k) {
  std::vector<double> y(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) y[i] = std::ldexp(x[i], k);
  return y;
}

// |a - b| within `ulps` units in the last place of b.
::testing::AssertionResult near_ulps(double a, double b, double ulps) {
  if (a == b) return ::testing::AssertionSuccess();
  const double ulp = std::nextafter(std::fabs(b), inf) - std::fabs(b);
  if (std::isfinite(a) && std::fabs(a - b) <= ulps * ulp)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << a << " is not within " << ulps << " ulps of " << b;
}

struct Intervals {
  double est[kNp], lo[kNp], hi[kNp];
};

Intervals intervals(const korvath_likelihood_fit& f) {
  Intervals r{};
  EXPECT_EQ(korvath_quantile_intervals(&f, kP, kNp, 0.95, r.est, r.lo, r.hi),
            KORVATH_OK);
  return r;
}

// The correlation's shape, and cov = se rho se where the covariance holds
// its digits.
void expect_correlation(const korvath_likelihood_fit& f, bool compare) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const double r = f.correlation[4 * i + j];
      SCOPED_TRACE(::testing::Message() << "entry " << i << "," << j);
      EXPECT_EQ(r, f.correlation[4 * j + i]);
      if (!f.estimated[i] || !f.estimated[j]) {
        EXPECT_EQ(r, 0);
      } else if (i == j) {
        EXPECT_EQ(r, 1);
      } else {
        EXPECT_LE(std::fabs(r), 1);
        if (compare) {
          const double cov = f.covariance[4 * i + j];
          EXPECT_NEAR(r, cov / f.standard_error[i] / f.standard_error[j],
                      1e-11);
        }
      }
    }
  }
}

// Every family but SL scales by xi and lambda alone, and its fits and
// intervals are equivariant to a few ulps. An SL curve has lambda = +-1 and
// takes the scale into gamma (gamma + delta ln 2^k, some 540 at 2^-500), so
// its gamma loses digits by cancellation, its gamma and delta correlate to
// within 1e-6 of 1 and the variance of a percentage point is the small
// difference of large terms: there the points agree to 1e-11 of the
// intervals' widths and the half-widths to 1e-6 relative (rounding, not
// scale, errors: before, the intervals had zero width or were NaN).
struct Tolerance {
  double ulps;          // 0: the relative tolerances below instead
  double point, width;  // relative, of the estimate and the half-width
};

::testing::AssertionResult agrees(double got_lo, double got_est, double got_hi,
                                  double lo, double est, double hi,
                                  const Tolerance& t) {
  if (t.ulps > 0) {
    auto r = near_ulps(got_est, est, t.ulps);
    if (r) r = near_ulps(got_lo, lo, t.ulps);
    if (r) r = near_ulps(got_hi, hi, t.ulps);
    return r;
  }
  const bool ok =
      std::fabs(got_est - est) <= t.point * (hi - lo) &&
      std::fabs((got_est - got_lo) - (est - lo)) <= t.width * (est - lo) &&
      std::fabs((got_hi - got_est) - (hi - est)) <= t.width * (hi - est);
  if (ok) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << got_lo << ", " << got_est << ", " << got_hi << ") against ("
         << lo << ", " << est << ", " << hi << ")";
}

struct Case {
  std::string name;
  int shape;   // of the sample, as sample() reads it
  int family;  // the fitted family
  bool known;  // the range known (the sample's own: [0, inf) or [0, 40])
  Tolerance tol{4, 0, 0};
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class IntervalScale : public ::testing::TestWithParam<Case> {
 protected:
  // The fit of the sample times 2^k.
  korvath_likelihood_fit fit(int k) const {
    const Case& c = GetParam();
    const std::vector<double> y = times(sample(c.shape, 400, 7), k);
    korvath_likelihood_fit f{};
    int status;
    if (c.known) {
      const double upper = c.family == KORVATH_SB ? std::ldexp(40.0, k) : inf;
      const double lower = c.family == KORVATH_NORMAL ? -inf : 0;
      status =
          korvath_fit_mle_known(y.data(), y.size(), c.family, lower, upper, &f);
    } else {
      status = korvath_fit_mle(y.data(), y.size(), c.family, nullptr, &f);
    }
    EXPECT_EQ(status, KORVATH_OK) << f.fit.message;
    EXPECT_EQ(f.estimator, KORVATH_BY_MAXIMUM) << f.fit.message;
    return f;
  }
};

TEST_P(IntervalScale, IntervalsScaleWithTheDataAndIndicesDoNot) {
  const korvath_likelihood_fit base = fit(0);
  const Intervals b = intervals(base);
  for (std::size_t i = 0; i < kNp; ++i) {
    ASSERT_LT(b.lo[i], b.est[i]);
    ASSERT_GT(b.hi[i], b.est[i]);
  }
  // Limits inside the data's spread, so that every index is finite.
  const double lsl = 0.25, usl = 12, target = 3;
  double ce[5], cl[5], cu[5];
  ASSERT_EQ(
      korvath_capability_intervals(&base, lsl, usl, target, 0.95, ce, cl, cu),
      KORVATH_OK);
  for (int k : kScales) {
    SCOPED_TRACE(::testing::Message() << "scale 2^" << k);
    const korvath_likelihood_fit f = fit(k);
    expect_correlation(f, k == 0);
    const Intervals r = intervals(f);
    for (std::size_t i = 0; i < kNp; ++i) {
      SCOPED_TRACE(::testing::Message() << "p = " << kP[i]);
      EXPECT_TRUE(agrees(std::ldexp(r.lo[i], -k), std::ldexp(r.est[i], -k),
                         std::ldexp(r.hi[i], -k), b.lo[i], b.est[i], b.hi[i],
                         GetParam().tol));
    }
    double e[5], l[5], u[5];
    ASSERT_EQ(
        korvath_capability_intervals(&f, std::ldexp(lsl, k), std::ldexp(usl, k),
                                     std::ldexp(target, k), 0.95, e, l, u),
        KORVATH_OK);
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(::testing::Message() << "index " << i);
      ASSERT_TRUE(std::isfinite(cl[i]) && std::isfinite(cu[i]));
      EXPECT_TRUE(
          agrees(l[i], e[i], u[i], cl[i], ce[i], cu[i], GetParam().tol));
    }
  }
}

// A fit assembled by a caller from the curve, the standard errors and the
// covariance alone (its correlation left 0, as a host that stores only
// those builds it) gets the same intervals at an ordinary scale.
TEST_P(IntervalScale, ACallerWithoutTheCorrelationGetsTheSameIntervals) {
  const korvath_likelihood_fit f = fit(0);
  korvath_likelihood_fit g{};
  g.fit.curve = f.fit.curve;
  g.fit.status = KORVATH_OK;
  g.fit.method = f.fit.method;
  for (int j = 0; j < 4; ++j) {
    g.estimated[j] = f.estimated[j];
    g.standard_error[j] = f.standard_error[j];
  }
  for (int j = 0; j < 16; ++j) g.covariance[j] = f.covariance[j];
  const Intervals a = intervals(f), b = intervals(g);
  for (std::size_t i = 0; i < kNp; ++i) {
    SCOPED_TRACE(::testing::Message() << "p = " << kP[i]);
    EXPECT_NEAR(b.lo[i], a.lo[i], 1e-12 * (a.hi[i] - a.lo[i]));
    EXPECT_NEAR(b.hi[i], a.hi[i], 1e-12 * (a.hi[i] - a.lo[i]));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fits, IntervalScale,
    ::testing::Values(Case{"SL_free", 3, KORVATH_SL, false, {0, 1e-11, 1e-6}},
                      Case{"SB_free", -3, KORVATH_SB, false},
                      Case{"SU_free", -1, KORVATH_SU, false},
                      Case{"normal_free", 3, KORVATH_NORMAL, false},
                      Case{"SL_known", 3, KORVATH_SL, true, {0, 1e-11, 1e-6}},
                      Case{"SB_known", 3, KORVATH_SB, true},
                      Case{"normal_known", 3, KORVATH_NORMAL, true}),
    [](const auto& info) { return info.param.name; });

// A fit that is not at the likelihood's maximum (SB on gamma data rises
// toward SL) has no covariance, and no correlation either.
TEST(IntervalScaleCorrelation, NanWhereTheCovarianceIsNan) {
  const std::vector<double> x = sample(3, 400, 7);
  korvath_likelihood_fit f{};
  ASSERT_EQ(korvath_fit_mle(x.data(), x.size(), KORVATH_SB, nullptr, &f),
            KORVATH_OK);
  ASSERT_NE(f.estimator, KORVATH_BY_MAXIMUM);
  for (int j = 0; j < 16; ++j) {
    EXPECT_TRUE(std::isnan(f.covariance[j])) << "entry " << j;
    EXPECT_TRUE(std::isnan(f.correlation[j])) << "entry " << j;
  }
}

}  // namespace
