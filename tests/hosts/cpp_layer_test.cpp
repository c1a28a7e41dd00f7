// The C++ layer: the normal quantile against a long double root of the
// normal cdf; each family's density, cdf and quantile against each other and
// against the requested moments; sampling against the curve's moments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "korvath.hpp"

namespace {

using korvath::Curve;
using korvath::family;
using korvath::fault;

// The p-quantile of the standard normal, by bisection on erfcl in the lower
// tail (the upper tail by symmetry, so that 1 - p keeps its digits).
long double true_quantile(long double p) {
  if (p > 0.5L) return -true_quantile(1.0L - p);
  long double lo = -40, hi = 0;
  for (int i = 0; i < 200; ++i) {
    const long double mid = 0.5L * (lo + hi);
    const long double cdf = 0.5L * std::erfc(-mid / std::sqrt(2.0L));
    (cdf < p ? lo : hi) = mid;
  }
  return 0.5L * (lo + hi);
}

TEST(NormalQuantile, RelativeErrorBelow1e9) {
  double worst = 0;
  std::vector<double> ps;
  for (double e = -300; e <= -1; e += 0.25) ps.push_back(std::pow(10.0, e));
  for (int i = 1; i < 1000; ++i) ps.push_back(i / 1000.0);
  for (double e = -16; e <= -1; e += 0.25) ps.push_back(1 - std::pow(10.0, e));
  for (double p : ps) {
    const long double want = true_quantile(p);
    // Relative, but absolute where the quantile passes through 0 at 1/2.
    const double err = std::fabs((korvath::normal_quantile(p) - want) /
                                 std::max(std::fabs(want), 1e-6L));
    worst = std::max(worst, err);
  }
  EXPECT_LT(worst, 1e-9);
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", worst);
  RecordProperty("worst_relative_error", text);
}

TEST(NormalQuantile, Ends) {
  EXPECT_EQ(korvath::normal_quantile(0.5), 0.0);
  EXPECT_TRUE(std::isinf(korvath::normal_quantile(0.0)));
  EXPECT_LT(korvath::normal_quantile(0.0), 0);
  EXPECT_GT(korvath::normal_quantile(1.0), 0);
  EXPECT_TRUE(std::isnan(korvath::normal_quantile(-0.1)));
  EXPECT_TRUE(std::isnan(korvath::normal_quantile(NAN)));
}

struct Moments {
  double mean, sd, skew, kurt;
};

// Mass and moments of a curve's density by the trapezoidal rule in x over
// the central 1 - 2e-9 of the distribution.
Moments density_moments(const Curve& c, double* mass) {
  const double lo = c.quantile(1e-9), hi = c.quantile(1 - 1e-9);
  const int n = 400000;
  const double h = (hi - lo) / n;
  double s[5] = {};
  for (int i = 0; i <= n; ++i) {
    const double x = lo + i * h;
    const double w = (i == 0 || i == n) ? 0.5 : 1.0;
    const double f = c.pdf(static_cast<float>(x)) * w * h;
    double p = f;
    for (int k = 0; k < 5; ++k, p *= x) s[k] += p;
  }
  *mass = s[0];
  const double m = s[1] / s[0];
  const double v = s[2] / s[0] - m * m;
  const double m3 = s[3] / s[0] - 3 * m * s[2] / s[0] + 2 * m * m * m;
  const double m4 = s[4] / s[0] - 4 * m * s[3] / s[0] +
                    6 * m * m * s[2] / s[0] - 3 * m * m * m * m;
  return {m, std::sqrt(v), m3 / (v * std::sqrt(v)), m4 / (v * v)};
}

struct FitCase {
  const char* name;
  float mean, sd, skew, kurt;
  family type;
  double shape_tolerance;  // on skew and kurt: the fit's own accuracy
};

// One curve of each continuous family. The SU fit stops once its beta1 is
// within 0.01 of skew^2, so its skew is the loosest.
const FitCase fit_cases[] = {
    {"sl", 1, 2, 0.5f, -1, family::sl, 1e-3},
    {"su", 1, 2, 0.5f, 4, family::su, 3e-2},
    {"sb", 1, 2, 0.5f, 2.5f, family::sb, 2e-3},
    {"normal", 1, 2, 0.005f, 3.005f, family::normal, 1e-3},
};

class CurveFamilies : public ::testing::TestWithParam<FitCase> {};

TEST_P(CurveFamilies, DensityIntegratesToOneWithTheFittedMoments) {
  const FitCase& fc = GetParam();
  const korvath::FitResult r = korvath::fit(fc.mean, fc.sd, fc.skew, fc.kurt);
  ASSERT_EQ(r.fault, fault::none);
  ASSERT_EQ(r.curve.type, fc.type);
  double mass = 0;
  const Moments m = density_moments(r.curve, &mass);
  EXPECT_NEAR(mass, 1.0, 1e-6);
  EXPECT_NEAR(m.mean, fc.mean, 1e-4 * fc.sd);
  EXPECT_NEAR(m.sd, fc.sd, 1e-4 * fc.sd);
  if (fc.type != family::normal) {  // a normal curve fits only mean and sd
    EXPECT_NEAR(m.skew, fc.skew, fc.shape_tolerance);
  }
  if (fc.kurt > 0 && fc.type != family::normal) {
    EXPECT_NEAR(m.kurt, fc.kurt, 10 * fc.shape_tolerance);
  }
}

TEST_P(CurveFamilies, CdfOfQuantileIsP) {
  const korvath::FitResult r = korvath::fit(GetParam().mean, GetParam().sd,
                                            GetParam().skew, GetParam().kurt);
  for (double p : {0.00135, 0.01, 0.05, 0.25, 0.5, 0.75, 0.95, 0.99, 0.99865}) {
    const float x = r.curve.quantile(p);
    // x is a float: p can be met only to the cdf's change over one ulp of x.
    const double ulp = std::nextafter(x, INFINITY) - x;
    const double slope = r.curve.pdf(x);
    EXPECT_NEAR(r.curve.cdf(x), p, 4 * slope * ulp + 1e-6 * p) << p;
  }
}

TEST_P(CurveFamilies, SamplesHaveTheCurvesMoments) {
  const FitCase& fc = GetParam();
  const korvath::FitResult r = korvath::fit(fc.mean, fc.sd, fc.skew, fc.kurt);
  std::mt19937_64 urbg(20261222);
  const int n = 200000;
  double s1 = 0, s2 = 0;
  for (int i = 0; i < n; ++i) {
    const double x = r.curve.sample(urbg);
    s1 += x;
    s2 += x * x;
  }
  const double mean = s1 / n, sd = std::sqrt(s2 / n - mean * mean);
  // Five standard errors of the mean and of the sd (kurtosis below 5 here).
  EXPECT_NEAR(mean, fc.mean, 5 * fc.sd / std::sqrt(n));
  EXPECT_NEAR(sd, fc.sd, 5 * fc.sd * std::sqrt(4.0 / (4 * n)) * 2);
}

INSTANTIATE_TEST_SUITE_P(Fits, CurveFamilies, ::testing::ValuesIn(fit_cases),
                         [](const ::testing::TestParamInfo<FitCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(TwoPoint, StepCdfQuantileAndMass) {
  const korvath::FitResult r = korvath::fit(1, 2, 0.5f, 1.255f);
  ASSERT_EQ(r.curve.type, family::two_point);
  const Curve& c = r.curve;
  EXPECT_EQ(c.cdf(c.xi - 1), 0.0);
  EXPECT_FLOAT_EQ(c.cdf(c.xi), 1 - c.delta);
  EXPECT_EQ(c.cdf(c.lambda), 1.0);
  EXPECT_EQ(c.quantile(0.5), c.xi);
  EXPECT_EQ(c.quantile(0.9), c.lambda);
  EXPECT_FLOAT_EQ(c.pdf(c.lambda), c.delta);
  EXPECT_EQ(c.normal_score(0).fault, fault::no_transformation);
  std::mt19937 urbg(7);
  double s = 0;
  for (int i = 0; i < 100000; ++i) s += c.sample(urbg);
  EXPECT_NEAR(s / 100000, 1.0, 5 * 2 / std::sqrt(100000.0));
}

TEST(Faults, SurfacedAsEnumsWithWords) {
  EXPECT_EQ(korvath::fit(0, -1, 0, 3).fault, fault::negative_sd);
  EXPECT_EQ(korvath::fit(0, 1, 0.5f, 1.2f).fault, fault::impossible);
  const korvath::FitResult sub = korvath::fit(0, 1, 0.1f, 2.95f);
  EXPECT_EQ(sub.fault, fault::substitute);
  EXPECT_TRUE(sub.has_curve());
  EXPECT_EQ(sub.curve.type, family::sl);
  EXPECT_EQ(korvath::fit_su(0, 1, 0.5f, 3.1f).fault, fault::no_curve);
  EXPECT_EQ(korvath::fit_sb(0, 1, 0.5f, 1.2f).fault, fault::no_curve);
  EXPECT_EQ(korvath::fit_sb(1, 2, 0.5f, 2.5f).fault, fault::none);
  EXPECT_EQ(korvath::to_string(fault::impossible),
            "no distribution has these moments: kurtosis is below skewness "
            "squared + 1");

  const Curve sb{family::sb, 0.5f, 1.5f, 2.0f, 0.0f};
  EXPECT_EQ(sb.normal_score(2.5f).fault, fault::out_of_range);
  EXPECT_FALSE(sb.normal_score(2.5f));
  EXPECT_EQ(sb.cdf(2.5f), 1.0);
  EXPECT_EQ(sb.cdf(-1.0f), 0.0);
  EXPECT_EQ(sb.pdf(-1.0f), 0.0);
  const Curve sl_above{family::sl, 0, 1, -1.0f, 3.0f};  // bounded above by 3
  EXPECT_EQ(sl_above.cdf(4.0f), 1.0);
  EXPECT_GT(sl_above.cdf(2.0f), 0.0);
}

}  // namespace
