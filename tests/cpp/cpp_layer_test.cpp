// SPDX-License-Identifier: MIT
// The C++ layer: the normal quantile against a long double root of the
// normal cdf; each family's density, cdf and quantile against each other and
// against the requested moments; sampling against the curve's moments; curves
// checked where they are made, and faults with messages that name the
// argument.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <span>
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
  long double lo = -40, hi = 0;  // Phi(-40) is below every double
  for (int i = 0; i < 200; ++i) {
    const long double mid = 0.5L * (lo + hi);
    const long double cdf = 0.5L * std::erfc(-mid / std::sqrt(2.0L));
    (cdf < p ? lo : hi) = mid;
  }
  return 0.5L * (lo + hi);
}

TEST(NormalQuantile, RelativeErrorBelow1e14) {
  double worst = 0;
  std::vector<double> ps = {4.9e-324, 1e-320, 3e-311, 1e-308};
  // Exponents in quarters (exact in binary): -300 to -1, then -16 to -1.
  for (int q = -1200; q <= -4; ++q) ps.push_back(std::pow(10.0, q / 4.0));
  for (int i = 1; i < 1000; ++i) ps.push_back(i / 1000.0);
  for (int q = -64; q <= -4; ++q) ps.push_back(1 - std::pow(10.0, q / 4.0));
  for (double p : ps) {
    const long double want = true_quantile(p);
    // Relative, but absolute where the quantile passes through 0 at 1/2.
    const auto err =
        static_cast<double>(std::fabs((korvath::normal_quantile(p) - want) /
                                      std::max(std::fabs(want), 1e-3L)));
    worst = std::max(worst, err);
  }
  EXPECT_LT(worst, 1e-14);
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
  const double lo = c.ppf(1e-9), hi = c.ppf(1 - 1e-9);
  const int n = 400000;
  const double h = (hi - lo) / n;
  double s[5] = {};
  for (int i = 0; i <= n; ++i) {
    const double x = lo + i * h;
    const double w = (i == 0 || i == n) ? 0.5 : 1.0;
    const double f = c.pdf(x) * w * h;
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

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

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
  const korvath::FitResult r =
      fc.kurt < 0 ? korvath::fit(fc.mean, fc.sd, fc.skew)
                  : korvath::fit(fc.mean, fc.sd, fc.skew, fc.kurt);
  ASSERT_EQ(r.fault, fault::none);
  ASSERT_EQ(r.curve.type(), fc.type);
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

TEST_P(CurveFamilies, CdfOfQuantileIsPInBothTails) {
  const FitCase& fc = GetParam();
  const korvath::FitResult r =
      fc.kurt < 0 ? korvath::fit(fc.mean, fc.sd, fc.skew)
                  : korvath::fit(fc.mean, fc.sd, fc.skew, fc.kurt);
  // In the normal score: the score of the quantile is the normal quantile,
  // up to what the rounding of x to double moves it (its slope times half a
  // unit in the last place of x) and the rounding of the score, which
  // cancels gamma.
  auto expect_round_trip = [&](double x, double z) {
    const double ulp = std::nextafter(x, INFINITY) - x;
    const double slope = r.curve.pdf(x) / std::exp(-0.5 * z * z) * 2.5066283;
    EXPECT_NEAR(
        r.curve.normal_score(x), z,
        slope * ulp + 1e-15 * (1 + std::fabs(z) + std::fabs(r.curve.gamma())))
        << "x " << x;
  };
  for (double p : {1e-300, 1e-20, 0.00135, 0.01, 0.25, 0.5, 0.75, 0.99}) {
    SCOPED_TRACE(p);
    const double z = korvath::normal_quantile(p);
    expect_round_trip(r.curve.ppf(p), z);
    expect_round_trip(r.curve.isf(p), -z);
    // And in probability, where x keeps its digits.
    if (std::fabs(z) < 8) {
      EXPECT_NEAR(r.curve.cdf(r.curve.ppf(p)), p, 1e-12 * p);
      EXPECT_NEAR(r.curve.sf(r.curve.isf(p)), p, 1e-12 * p);
    }
  }
}

TEST_P(CurveFamilies, SamplesHaveTheCurvesMoments) {
  const FitCase& fc = GetParam();
  const korvath::FitResult r =
      fc.kurt < 0 ? korvath::fit(fc.mean, fc.sd, fc.skew)
                  : korvath::fit(fc.mean, fc.sd, fc.skew, fc.kurt);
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
  const korvath::FitResult r = korvath::fit(1, 2, 0.5, 1.255);
  ASSERT_EQ(r.curve.type(), family::two_point);
  const Curve& c = r.curve;
  EXPECT_EQ(c.cdf(c.xi() - 1), 0.0);
  EXPECT_FLOAT_EQ(c.cdf(c.xi()), 1 - c.delta());
  EXPECT_EQ(c.cdf(c.lambda()), 1.0);
  EXPECT_FLOAT_EQ(c.sf(c.xi()), c.delta());
  EXPECT_EQ(c.ppf(0.5), c.xi());
  EXPECT_EQ(c.ppf(0.9), c.lambda());
  EXPECT_FLOAT_EQ(c.pdf(c.lambda()), c.delta());
  // NaN in, NaN out; probabilities outside [0, 1] are no probabilities.
  EXPECT_TRUE(std::isnan(c.cdf(NAN)));
  EXPECT_TRUE(std::isnan(c.ppf(NAN)));
  EXPECT_TRUE(std::isnan(c.ppf(-1)));
  EXPECT_TRUE(std::isnan(c.ppf(1.5)));
  EXPECT_TRUE(std::isnan(c.normal_score(0)));
  const double x[1] = {0};
  double z[1] = {7};
  EXPECT_EQ(c.normal_score(x, z), fault::no_transformation);
  EXPECT_EQ(z[0], 7);
  std::mt19937 urbg(7);
  double s = 0;
  for (int i = 0; i < 100000; ++i) s += c.sample(urbg);
  EXPECT_NEAR(s / 100000, 1.0, 5 * 2 / std::sqrt(100000.0));
}

// Parameter sets that are no curve are refused where a Curve is made.
TEST(Curves, InvalidParameterSetsAreRefusedWithTheReason) {
  struct Case {
    family type;
    float gamma, delta, lambda, xi;
    const char* reason;
  };
  for (const Case& k : {Case{family::sb, 0, 1, 0, 0, "lambda"},
                        Case{family::su, 0, 1, -2, 0, "lambda"},
                        Case{family::sl, 0, 1, 0, 0, "lambda"},
                        Case{family::sl, 0, 1, 0.5f, 0, "lambda"},
                        Case{family::normal, 0, -1, 0, 0, "delta"},
                        Case{family::su, 0, 0, 1, 0, "delta"},
                        Case{family::sb, NAN, 1, 1, 0, "gamma"},
                        Case{family::two_point, 0, 1.5f, 1, 0, "delta"},
                        Case{static_cast<family>(6), 0, 1, 1, 0, "family"}}) {
    const korvath::CurveResult r =
        Curve::make(k.type, k.gamma, k.delta, k.lambda, k.xi);
    EXPECT_EQ(r.fault, fault::invalid_curve) << k.reason;
    EXPECT_NE(r.message.find(k.reason), std::string::npos) << r.message;
  }
  EXPECT_TRUE(Curve::make(family::sb, 0.5f, 1.5f, 2.0f, 0.0f));
}

TEST(Faults, SurfacedAsEnumsWithMessagesNamingTheArgument) {
  EXPECT_EQ(korvath::fit(0, -1, 0, 3).fault, fault::negative_sd);
  EXPECT_EQ(korvath::fit(0, 1, 0.5, 1.2).fault, fault::impossible);
  const korvath::FitResult sub = korvath::fit(0, 1, 0.1, 2.95);
  EXPECT_EQ(sub.fault, fault::substitute);
  EXPECT_TRUE(sub.has_curve());
  EXPECT_EQ(sub.curve.type(), family::sl);
  EXPECT_EQ(korvath::fit_su(0, 1, 0.5, 3.1).fault, fault::no_curve);
  EXPECT_EQ(korvath::fit_sb(0, 1, 0.5, 1.2).fault, fault::impossible);
  EXPECT_EQ(korvath::fit_sb(1, 2, 0.5, 2.5).fault, fault::none);
  EXPECT_EQ(korvath::to_string(fault::impossible),
            "no distribution has these moments: kurtosis is below skewness "
            "squared + 1");
  struct Case {
    double mean, sd, skew, kurt;
    fault expected;
    const char* names;
  };
  for (const Case& k : {Case{NAN, 1, 0.5, 4, fault::not_finite, "mean"},
                        Case{0, INFINITY, 0.5, 4, fault::not_finite, "sd"},
                        Case{0, 1, 0.5, NAN, fault::not_finite, "kurt"},
                        Case{0, 1e-310, 0.5, 4, fault::out_of_range, "sd"},
                        Case{0, 1, 1e39, 4, fault::out_of_range, "skew"},
                        Case{0, 1, 0.5, -1.2, fault::negative_kurt, "beta2"}}) {
    const korvath::FitResult r = korvath::fit(k.mean, k.sd, k.skew, k.kurt);
    EXPECT_EQ(r.fault, k.expected) << k.names;
    EXPECT_FALSE(r.has_curve());
    EXPECT_NE(r.message.find(k.names), std::string::npos) << r.message;
  }

  const Curve sb = Curve::make(family::sb, 0.5f, 1.5f, 2.0f, 0.0f).curve;
  EXPECT_EQ(sb.normal_score(2.5), INFINITY);
  EXPECT_EQ(sb.cdf(2.5), 1.0);
  EXPECT_EQ(sb.cdf(-1.0), 0.0);
  EXPECT_EQ(sb.pdf(-1.0), 0.0);
  const Curve sl_above = Curve::make(family::sl, 0, 1, -1.0f, 3.0f).curve;
  EXPECT_EQ(sl_above.cdf(4.0), 1.0);
  EXPECT_GT(sl_above.cdf(2.0), 0.0);
}

}  // namespace

namespace {

std::uint64_t bits(double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

// One curve of each family, from the fits above and a two-point fit.
std::vector<Curve> family_curves() {
  std::vector<Curve> curves;
  for (const FitCase& fc : fit_cases) {
    const korvath::FitResult r =
        fc.kurt < 0 ? korvath::fit(fc.mean, fc.sd, fc.skew)
                    : korvath::fit(fc.mean, fc.sd, fc.skew, fc.kurt);
    curves.push_back(r.curve);
  }
  curves.push_back(korvath::fit(1, 2, 0.5, 1.255).curve);
  return curves;
}

// Values of every kind for every function: x over and beyond the ranges,
// probabilities with their ends, NaN and infinities.
const std::vector<double> kValues = {-9,
                                     -3,
                                     -1,
                                     -0.5,
                                     0,
                                     1e-300,
                                     0.1,
                                     0.5,
                                     0.9,
                                     1,
                                     1.5,
                                     3,
                                     9,
                                     -std::numeric_limits<double>::infinity(),
                                     std::numeric_limits<double>::infinity(),
                                     std::numeric_limits<double>::quiet_NaN()};

using SpanForm = fault (Curve::*)(std::span<const double>,
                                  std::span<double>) const;
using ScalarForm = double (Curve::*)(double) const;
using ArrayForm =
    std::function<fault(std::span<const Curve>, std::span<const double>,
                        std::span<double>, std::size_t*)>;

struct Form {
  const char* name;
  SpanForm span;
  ScalarForm scalar;
  ArrayForm array;
  bool two_point;  // has a meaning for two-point curves
};

const Form kForms[] = {
    {"cdf", &Curve::cdf, &Curve::cdf, korvath::cdf, true},
    {"sf", &Curve::sf, &Curve::sf, korvath::sf, true},
    {"logcdf", &Curve::logcdf, &Curve::logcdf, korvath::logcdf, true},
    {"logsf", &Curve::logsf, &Curve::logsf, korvath::logsf, true},
    {"ppf", &Curve::ppf, &Curve::ppf, korvath::ppf, true},
    {"isf", &Curve::isf, &Curve::isf, korvath::isf, true},
    {"pdf", &Curve::pdf, &Curve::pdf, korvath::pdf, true},
    {"logpdf", &Curve::logpdf, &Curve::logpdf, korvath::logpdf, true},
    {"normal_score", &Curve::normal_score, &Curve::normal_score,
     korvath::normal_score, false},
    {"from_normal", &Curve::from_normal, &Curve::from_normal,
     korvath::from_normal, false},
};

// Each function over a span is its scalar form value by value, for every
// family; the scalar form is NaN where the span form is refused.
TEST(Spans, EveryFunctionOverASpanIsItsScalarForm) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    for (const Curve& c : family_curves()) {
      std::vector<double> out(kValues.size(), -7);
      const fault f = (c.*form.span)(kValues, out);
      if (!form.two_point && c.type() == family::two_point) {
        EXPECT_EQ(f, fault::no_transformation);
        EXPECT_TRUE(std::isnan((c.*form.scalar)(0.5)));
        continue;
      }
      ASSERT_EQ(f, fault::none);
      for (std::size_t i = 0; i < kValues.size(); ++i) {
        EXPECT_EQ(bits(out[i]), bits((c.*form.scalar)(kValues[i])))
            << to_string(c.type()) << " at " << kValues[i];
      }
    }
  }
  const Curve c;
  std::vector<double> out(2);
  EXPECT_EQ(c.logpdf(kValues, out), fault::bad_argument);
  EXPECT_EQ(c.quantile(0.25), c.ppf(0.25));  // the older name
  EXPECT_EQ(c.ppf(0.5), 0.0);
}

// Over an array of curves, a column of curves broadcast against a row of
// values: each row has the bits of its curve's span form.
TEST(Spans, ArraysOfCurvesAreEachCurvesSpanForm) {
  const std::vector<Curve> column = family_curves();
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    std::vector<Curve> curves;
    std::vector<double> in;
    for (const Curve& c : column) {
      if (!form.two_point && c.type() == family::two_point) continue;
      for (double v : kValues) {
        curves.push_back(c);
        in.push_back(v);
      }
    }
    std::vector<double> out(in.size(), -7), row(kValues.size());
    ASSERT_EQ(form.array(curves, in, out, nullptr), fault::none);
    for (std::size_t i = 0; i < in.size(); i += kValues.size()) {
      ASSERT_EQ((curves[i].*form.span)(kValues, row), fault::none);
      for (std::size_t k = 0; k < row.size(); ++k) {
        EXPECT_EQ(bits(out[i + k]), bits(row[k])) << in[i + k];
      }
    }
  }
}

TEST(Spans, ArraysOfCurvesRefuseUnequalSpansAndTwoPointScores) {
  const std::vector<Curve> curves = family_curves();  // two-point last
  std::vector<double> in(curves.size(), 0.5), out(curves.size(), -7);
  std::size_t bad = 99;
  EXPECT_EQ(korvath::cdf(curves, std::span(in).first(2), out, &bad),
            fault::bad_argument);
  EXPECT_EQ(korvath::cdf(curves, in, std::span(out).first(2)),
            fault::bad_argument);
  EXPECT_EQ(bad, 99u);
  EXPECT_EQ(korvath::normal_score(curves, in, out, &bad),
            fault::no_transformation);
  EXPECT_EQ(bad, curves.size() - 1);
  for (double v : out) EXPECT_EQ(v, -7);
  EXPECT_EQ(korvath::cdf(std::span<const Curve>(), {}, {}), fault::none);
}

// A substitute from the exact fit is a curve with its fault visible, as from
// fit(); an error is no curve.
TEST(Faults, ExactFitSubstituteIsACurveWithItsWarning) {
  korvath_exact e{};
  e.fit.curve = {KORVATH_SU, 0.5, 1.5, 2, -1};
  e.fit.status = KORVATH_W_SUBSTITUTE;
  std::snprintf(e.fit.message, sizeof e.fit.message, "a substitute");
  e.converged = 1;
  e.iterations = 4;
  e.max_error = 1e-12;
  const korvath::ExactFitResult sub = korvath::detail::wrap(e);
  EXPECT_TRUE(sub.has_curve());
  EXPECT_EQ(sub.fault, fault::substitute);
  EXPECT_EQ(sub.message, "a substitute");
  EXPECT_EQ(sub.curve.type(), family::su);
  EXPECT_EQ(sub.curve.xi(), -1);
  EXPECT_TRUE(sub.status.converged);
  EXPECT_EQ(sub.status.iterations, 4);
  e.fit.status = KORVATH_E_NO_CURVE;
  const korvath::ExactFitResult none = korvath::detail::wrap(e);
  EXPECT_FALSE(none.has_curve());
  EXPECT_EQ(none.curve.type(), family::normal);  // the default curve
  const korvath::ExactFitResult ok = korvath::fit_exact(1, 2, 0.5, 4);
  EXPECT_EQ(ok.fault, fault::none);
  EXPECT_TRUE(ok.has_curve());
}

}  // namespace
