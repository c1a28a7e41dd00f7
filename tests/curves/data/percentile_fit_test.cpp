// SPDX-License-Identifier: MIT
// The fit by four percentiles: exact points of known curves give their
// parameters back, the family follows the ratio m n / p^2, samples from
// inside and outside the Johnson system converge to the true percentage
// points, and bad inputs are errors that say why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "korvath_data.h"
#include "support/table.hpp"

namespace {

// ---- Exact quantiles of known curves ----

struct Known {
  const char* name;
  int family;
  double gamma, delta, lambda, xi;  // all exact in float
  double z;
};

void PrintTo(const Known& k, std::ostream* os) { *os << k.name; }

// x(zeta) of the curve, in long double from the defining transformations.
long double quantile(const Known& k, long double zeta) {
  const long double u = (zeta - k.gamma) / k.delta;
  switch (k.family) {
    case KORVATH_SU:
      return k.xi + k.lambda * std::sinh(u);
    case KORVATH_SB:
      return k.xi + k.lambda / (1 + std::exp(-u));
    case KORVATH_SL:
      // x = xi + lambda exp((lambda zeta - gamma) / delta)
      return k.xi + k.lambda * std::exp((k.lambda * zeta - k.gamma) / k.delta);
    default:
      return (zeta - k.gamma) / k.delta;
  }
}

class ExactPoints : public testing::TestWithParam<Known> {};

TEST_P(ExactPoints, GiveTheParametersBack) {
  const Known& k = GetParam();
  const double z = k.z == 0 ? KORVATH_PERCENTILE_Z : k.z;
  double q[4];
  const long double zeta[4] = {-3.0L * z, -1.0L * z, 1.0L * z, 3.0L * z};
  for (int i = 0; i < 4; ++i) q[i] = static_cast<double>(quantile(k, zeta[i]));
  korvath_data_fit f;
  ASSERT_EQ(korvath_fit_quantiles(q, k.z, &f), KORVATH_OK) << f.message;
  EXPECT_EQ(f.curve.family, k.family);
  EXPECT_EQ(f.z, z);
  // Relative to the parameter's size, or to 1 for parameters near 0.
  const auto near = [](double got, double want) {
    return std::fabs(got - want) <= 1e-12 * std::max(1.0, std::fabs(want));
  };
  const korvath_curve& c = f.curve;
  EXPECT_PRED2(near, c.delta, k.delta);
  if (k.family != KORVATH_NORMAL) {
    EXPECT_PRED2(near, c.gamma, k.gamma);
    EXPECT_PRED2(near, c.lambda, k.lambda);
    EXPECT_PRED2(near, c.xi, k.xi);
  } else {
    // The normal curve is written about its mean: gamma 0, xi the mean.
    EXPECT_EQ(c.gamma, 0);
    EXPECT_PRED2(near, c.xi, -k.gamma / k.delta);
  }
  // The ratio: 1 on the SL line and at the normal point, else its side.
  if (k.family == KORVATH_SU) {
    EXPECT_GT(f.ratio, 1);
  }
  if (k.family == KORVATH_SB) {
    EXPECT_LT(f.ratio, 1);
  }
  if (k.family == KORVATH_SL || k.family == KORVATH_NORMAL) {
    EXPECT_NEAR(f.ratio, 1, 1e-12);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Curves, ExactPoints,
    testing::Values(Known{"su_skewed_left", KORVATH_SU, 0.75, 1.25, 2, 10, 0},
                    Known{"su_symmetric", KORVATH_SU, 0, 2.5, 0.5, -3, 0},
                    Known{"su_heavy_tail", KORVATH_SU, -1.5, 0.625, 4, 100,
                          0.3},
                    Known{"sb_right", KORVATH_SB, 0.75, 0.875, 6, -1, 0},
                    Known{"sb_left_wide_z", KORVATH_SB, -1.25, 1.5, 20, 5, 0.8},
                    Known{"sb_u_shaped", KORVATH_SB, 0.25, 0.375, 1, 0, 0},
                    Known{"sl_up", KORVATH_SL, 0.5, 1.5, 1, 3, 0},
                    Known{"sl_down", KORVATH_SL, -0.25, 2, -1, 50, 0.6},
                    Known{"normal", KORVATH_NORMAL, -2.5, 0.5, 0, 0, 0}),
    [](const testing::TestParamInfo<Known>& info) { return info.param.name; });

struct BadPoints {
  const char* name;
  double q[4];
  double z;
  const char* says;
};

void PrintTo(const BadPoints& b, std::ostream* os) { *os << b.name; }

class BadPointsTest : public testing::TestWithParam<BadPoints> {};

TEST_P(BadPointsTest, AreRejected) {
  const BadPoints& b = GetParam();
  korvath_data_fit f;
  EXPECT_EQ(korvath_fit_quantiles(b.q, b.z, &f), KORVATH_E_ARGUMENT);
  EXPECT_EQ(f.status, KORVATH_E_ARGUMENT);
  EXPECT_NE(std::string(f.message).find(b.says), std::string::npos)
      << f.message;
  EXPECT_EQ(f.curve.family, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Points, BadPointsTest,
    testing::Values(
        BadPoints{"not_increasing", {1, 2, 2, 3}, 0, "increase strictly"},
        BadPoints{"decreasing", {4, 3, 2, 1}, 0, "increase strictly"},
        BadPoints{"nan_point", {1, NAN, 3, 4}, 0, "quantile 1 is nan"},
        BadPoints{"negative_z", {1, 2, 3, 4}, -0.5, "z = -0.5"},
        BadPoints{"z_beyond_data", {1, 2, 3, 4}, 2, "3 z at most 5"},
        BadPoints{"nan_z", {1, 2, 3, 4}, NAN, "z = nan"}),
    [](const testing::TestParamInfo<BadPoints>& info) {
      return info.param.name;
    });

// ---- Samples: convergence to the true percentage points ----

// The truth table: name -> (probability, quantile) pairs; the first four are
// the fitted points.
std::map<std::string, std::vector<std::pair<double, double>>> truth() {
  std::map<std::string, std::vector<std::pair<double, double>>> t;
  for (const korvath_test::Record& r :
       korvath_test::read_records("percentile_truth.txt")) {
    t[r.text(0)].push_back({r.number(1), r.number(2)});
  }
  return t;
}

std::vector<double> draw(const std::string& name, std::size_t n,
                         std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<double> x(n);
  std::normal_distribution<double> normal;
  const std::map<std::string, korvath_curve> curves = {
      {"su", {KORVATH_SU, -0.5f, 1.25f, 2, 10}},
      {"sb", {KORVATH_SB, 0.75f, 0.875f, 6, -1}},
      {"sl", {KORVATH_SL, 0.5f, 1.5f, 1, 3}},
      {"normal", {KORVATH_NORMAL, -2.5f, 0.5f, 0, 0}}};
  if (const auto c = curves.find(name); c != curves.end()) {
    for (double& v : x) v = normal(rng);
    EXPECT_EQ(korvath_sample_normal(&c->second, x.data(), x.data(), n),
              KORVATH_OK);
  } else if (name == "gamma2") {
    std::gamma_distribution<double> g(2.0);
    for (double& v : x) v = g(rng);
  } else if (name == "t5") {
    std::student_t_distribution<double> t(5.0);
    for (double& v : x) v = t(rng);
  } else if (name == "uniform") {
    std::uniform_real_distribution<double> u;
    for (double& v : x) v = u(rng);
  } else if (name == "mixture") {
    std::bernoulli_distribution second(0.3);
    for (double& v : x) v = second(rng) ? 3 + 0.5 * normal(rng) : normal(rng);
  }
  return x;
}

// The largest error of the fitted curve's quantiles at the table's
// probabilities [from, to), in units of the true interquartile range.
double error(const korvath_curve& c,
             const std::vector<std::pair<double, double>>& t, std::size_t from,
             std::size_t to) {
  double q25 = 0, q75 = 0;
  for (const auto& [p, q] : t) {
    if (p == 0.25) q25 = q;
    if (p == 0.75) q75 = q;
  }
  double worst = 0;
  for (std::size_t i = from; i < to; ++i) {
    double x;
    EXPECT_EQ(korvath_ppf(&c, &t[i].first, &x, 1), KORVATH_OK);
    worst = std::max(worst, std::fabs(x - t[i].second) / (q75 - q25));
  }
  return worst;
}

struct Convergence {
  const char* name;
  bool johnson;  // inside the system: every percentage point converges
  int family;    // the family the fit chooses at n = 10^5 (0: any)
};

void PrintTo(const Convergence& c, std::ostream* os) { *os << c.name; }

class SampleConvergence : public testing::TestWithParam<Convergence> {};

// The tolerance at n = 10^5: the four fitted points within 0.03 of the true
// interquartile range, and for the curves of the system every percentage
// point from 1 % to 99 % within 0.1 (the extrapolated 1 % and 99 % points of
// the heavy SL and SU tails carry most of it). Measured over five seeds the
// worst errors fall about threefold a decade: 0.12, 0.05, 0.016, 0.005 at the
// fitted points for n = 10^3 .. 10^6. Outside the system the other points
// converge to the curve's, not the truth (gamma(2): 0.13 at the 99 % point).
TEST_P(SampleConvergence, FittedPointsApproachTheTruth) {
  const Convergence& k = GetParam();
  const auto t = truth().at(k.name);
  ASSERT_EQ(t.size(), 11u);
  double fitted_error[3], all_error[3];
  const std::size_t sizes[3] = {1000, 10000, 100000};
  for (int s = 0; s < 3; ++s) {
    const std::vector<double> x = draw(k.name, sizes[s], 20261222 + s);
    korvath_data_fit f;
    ASSERT_EQ(korvath_fit_data_percentiles(x.data(), x.size(), 0, nullptr, &f),
              KORVATH_OK)
        << f.message;
    fitted_error[s] = error(f.curve, t, 0, 4);
    all_error[s] = error(f.curve, t, 4, t.size());
    if (s == 2 && k.family != 0) {
      EXPECT_EQ(f.curve.family, k.family);
    }
  }
  EXPECT_LT(fitted_error[2], 0.03);
  EXPECT_LT(fitted_error[2], fitted_error[0]);
  if (k.johnson) {
    EXPECT_LT(all_error[2], 0.1);
    EXPECT_LT(all_error[2], all_error[0]);
  }
  RecordProperty("fitted_error_1e5", std::to_string(fitted_error[2]));
  RecordProperty("all_error_1e5", std::to_string(all_error[2]));
}

INSTANTIATE_TEST_SUITE_P(
    Distributions, SampleConvergence,
    testing::Values(Convergence{"su", true, KORVATH_SU},
                    Convergence{"sb", true, KORVATH_SB},
                    Convergence{"sl", true, 0}, Convergence{"normal", true, 0},
                    Convergence{"gamma2", false, KORVATH_SB},
                    Convergence{"t5", false, KORVATH_SU},
                    Convergence{"uniform", false, KORVATH_SB},
                    Convergence{"mixture", false, 0}),
    [](const testing::TestParamInfo<Convergence>& info) {
      return info.param.name;
    });

// The percentile fit recovers the parameters of a large sample of each
// family (10^6 values: the parameters within a few per cent).
TEST(PercentileFit, RecoversTheParametersOfALargeSample) {
  struct Case {
    const char* name;
    double gamma, delta, lambda, xi;
  };
  const Case cases[] = {{"su", -0.5, 1.25, 2, 10}, {"sb", 0.75, 0.875, 6, -1}};
  for (const Case& c : cases) {
    const std::vector<double> x = draw(c.name, 1000000, 7);
    korvath_data_fit f;
    ASSERT_EQ(korvath_fit_data_percentiles(x.data(), x.size(), 0, nullptr, &f),
              KORVATH_OK);
    EXPECT_NEAR(f.curve.gamma, c.gamma, 0.05) << c.name;
    EXPECT_NEAR(f.curve.delta / c.delta, 1, 0.03) << c.name;
    EXPECT_NEAR(f.curve.lambda / c.lambda, 1, 0.05) << c.name;
    EXPECT_NEAR(f.curve.xi, c.xi, 0.05 * c.lambda) << c.name;
  }
}

// ---- Data that the fit cannot use, and bounds inside the data ----

TEST(PercentileFit, RejectsTiesTooFewAndNonFiniteValues) {
  korvath_data_fit f;
  const std::vector<double> ties = {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3};
  EXPECT_EQ(
      korvath_fit_data_percentiles(ties.data(), ties.size(), 0, nullptr, &f),
      KORVATH_E_ARGUMENT);
  EXPECT_NE(std::string(f.message).find("ties"), std::string::npos)
      << f.message;
  const double three[] = {1, 2, 3};
  EXPECT_EQ(korvath_fit_data_percentiles(three, 3, 0, nullptr, &f),
            KORVATH_E_ARGUMENT);
  EXPECT_NE(std::string(f.message).find("at least four"), std::string::npos);
  const double with_nan[] = {1, 2, NAN, 4, 5};
  EXPECT_EQ(korvath_fit_data_percentiles(with_nan, 5, 0, nullptr, &f),
            KORVATH_E_NOT_FINITE);
  EXPECT_NE(std::string(f.message).find("value 2"), std::string::npos);
}

TEST(PercentileFit, CountsTheValuesBeyondABoundInsideTheData) {
  // Uniform data give an SB curve whose range the fitted points need not
  // cover: any value beyond it is counted and named, the curve kept.
  std::vector<double> x = draw("uniform", 2000, 3);
  x.push_back(-0.5);  // far below the others
  korvath_data_fit f;
  ASSERT_EQ(korvath_fit_data_percentiles(x.data(), x.size(), 0, nullptr, &f),
            KORVATH_OK);
  ASSERT_EQ(f.curve.family, KORVATH_SB);
  EXPECT_GE(f.below, 1u);
  EXPECT_NE(std::string(f.message).find("lower bound"), std::string::npos)
      << f.message;
  korvath_gof g;
  ASSERT_EQ(
      korvath_goodness_of_fit(&f.curve, x.data(), x.size(), 1, nullptr, &g),
      KORVATH_OK);
  EXPECT_EQ(g.below, f.below);
  EXPECT_EQ(g.ad, INFINITY);
}

TEST(SampleQuantiles, FollowTheMidpointRule) {
  // x(h) at h = n p + 1/2 for the sorted 10, 20, 30, 40: p = 0.5 gives
  // h = 2.5, halfway between 20 and 30; p = 0.1 gives h = 0.9, held at 10.
  const double x[] = {40, 10, 30, 20};
  double p[] = {0, 0.1, 0.3, 0.5, 0.875, 1};
  const double want[] = {10, 10, 17, 25, 40, 40};
  ASSERT_EQ(korvath_sample_quantiles(x, 4, p, p, 6, nullptr), KORVATH_OK);
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(p[i], want[i]) << i;
  EXPECT_EQ(x[0], 40);  // the data stay as they were
  double bad = 1.5, q;
  EXPECT_EQ(korvath_sample_quantiles(x, 4, &bad, &q, 1, nullptr),
            KORVATH_E_ARGUMENT);
}

// Many probabilities at once sort a copy (by radix beyond 2^16 values):
// every quantile is that of std::sort's order, for values of both signs,
// zeros of both signs and ties.
TEST(SampleQuantiles, ManyAtOnceAgreeWithASortedCopy) {
  std::mt19937_64 rng(5);
  std::normal_distribution<double> z;
  std::vector<double> x(300001);
  for (std::size_t i = 0; i < x.size(); ++i) {
    x[i] = i % 7 == 0 ? std::copysign(0.0, z(rng))
                      : std::ldexp(z(rng), static_cast<int>(i % 61) - 30);
  }
  x[17] = -1e300;
  x[18] = 1e300;
  std::vector<double> p(40), q(40);
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = i / 39.0;
  ASSERT_EQ(korvath_sample_quantiles(x.data(), x.size(), p.data(), q.data(),
                                     p.size(), nullptr),
            KORVATH_OK);
  std::vector<double> sorted = x;
  std::sort(sorted.begin(), sorted.end());
  const double n = static_cast<double>(x.size());
  for (std::size_t i = 0; i < p.size(); ++i) {
    const double h = n * p[i] + 0.5;
    double want;
    if (h <= 1) {
      want = sorted.front();
    } else if (h >= n) {
      want = sorted.back();
    } else {
      const std::size_t j = static_cast<std::size_t>(std::floor(h));
      want = sorted[j - 1] + (h - std::floor(h)) * (sorted[j] - sorted[j - 1]);
    }
    EXPECT_EQ(q[i], want) << "p = " << p[i];
  }
}

}  // namespace
