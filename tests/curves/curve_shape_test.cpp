// SPDX-License-Identifier: MIT
// The shape of the distribution functions over dense grids, for every
// continuous curve of tests/data/curves.csv: monotone functions, cdf + sf = 1,
// the round trips ppf(cdf(x)) and isf(sf(x)) deep in both tails, variates
// strictly inside the range of SL and SB curves (the concentrated SB curve
// included), and the density integrating to 1 (integrated in long double
// over z, the value x(z) from the defining formula).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "curves/curve_table.hpp"
#include "korvath_curves.h"

namespace {

using namespace curves_test;
using ld = long double;

std::vector<NamedCurve> continuous_curves() {
  std::vector<NamedCurve> out;
  for (const auto& c : table_curves()) {
    if (continuous(c.curve)) out.push_back(c);
  }
  return out;
}

// The open range of x.
struct Range {
  double lo, hi;
};

Range range(const korvath_curve& c) {
  const double xi = c.xi, lambda = c.lambda;
  if (c.family == KORVATH_SL)
    return lambda > 0 ? Range{xi, kInf} : Range{-kInf, xi};
  if (c.family == KORVATH_SB) return {xi, xi + lambda};
  return {-kInf, kInf};
}

// x(z) and dx/dz from the defining formula, in long double.
struct Variate {
  ld x, dxdz;
};

Variate variate(const korvath_curve& c, ld z) {
  const ld g = c.gamma, d = c.delta, l = c.lambda, xi = c.xi;
  switch (c.family) {
    case KORVATH_SL: {
      const ld e = std::exp((l * z - g) / d);
      return {xi + l * e, e / d};
    }
    case KORVATH_SU: {
      const ld w = (z - g) / d;
      return {xi + l * std::sinh(w), l * std::cosh(w) / d};
    }
    case KORVATH_SB: {
      const ld w = (z - g) / d;
      const ld s = 1 / (1 + std::exp(-w));
      return {xi + l * s, l * s * (1 - s) / d};
    }
    default:
      return {(z - g) / d, 1 / d};
  }
}

std::vector<double> z_grid(double from, double to, double step) {
  std::vector<double> z;
  for (int k = 0; from + k * step <= to + 1e-12; ++k)
    z.push_back(from + k * step);
  return z;
}

class Shape : public ::testing::TestWithParam<NamedCurve> {};

// Along z from -37 to 37: x(z), the cdf, the normal score and the quantiles
// are non-decreasing, sf and isf non-increasing, the density positive.
TEST_P(Shape, FunctionsAreMonotone) {
  const korvath_curve& c = GetParam().curve;
  const std::vector<double> z = z_grid(-37, 37, 0.01);
  const std::vector<double> x = apply(korvath_from_normal, c, z);
  const std::vector<double> cdf = apply(korvath_cdf, c, x);
  const std::vector<double> sf = apply(korvath_sf, c, x);
  const std::vector<double> pdf = apply(korvath_pdf, c, x);
  const std::vector<double> score = apply(korvath_normal_score, c, x);
  std::vector<double> p(z.size()), q(z.size());
  for (std::size_t k = 0; k < z.size(); ++k) {
    p[k] = korvath_normal_cdf(z[k]);
    q[k] = korvath_normal_sf(z[k]);
  }
  const std::vector<double> ppf = apply(korvath_ppf, c, p);
  const std::vector<double> isf = apply(korvath_isf, c, q);
  int faults = 0;
  for (std::size_t k = 1; k < z.size() && faults < 10; ++k) {
    const auto check = [&](bool ok, const char* what) {
      if (!ok) {
        ++faults;
        ADD_FAILURE() << what << " between z = " << z[k - 1] << " and " << z[k]
                      << " (x " << show(x[k - 1]) << ", " << show(x[k]) << ")";
      }
    };
    check(x[k] >= x[k - 1], "from_normal decreases");
    check(cdf[k] >= cdf[k - 1], "cdf decreases");
    check(sf[k] <= sf[k - 1], "sf increases");
    check(score[k] >= score[k - 1], "normal_score decreases");
    check(ppf[k] >= ppf[k - 1], "ppf decreases");
    check(isf[k] >= isf[k - 1], "isf of the upper tail decreases along z");
    check(std::isfinite(score[k]), "normal_score of a variate not finite");
    check(pdf[k] >= 0 && std::isfinite(pdf[k]), "pdf negative or not finite");
  }
}

TEST_P(Shape, CdfAndSfAddUpToOne) {
  const korvath_curve& c = GetParam().curve;
  const std::vector<double> x =
      apply(korvath_from_normal, c, z_grid(-9, 9, 0.05));
  const std::vector<double> cdf = apply(korvath_cdf, c, x);
  const std::vector<double> sf = apply(korvath_sf, c, x);
  double worst = 0;
  for (std::size_t k = 0; k < x.size(); ++k) {
    worst = std::max(worst, std::fabs(cdf[k] + sf[k] - 1) / kDoubleEps);
  }
  EXPECT_LE(worst, kTier32);
}

// x -> p -> x through the lower tail (cdf, ppf) for z <= 0 and through the
// upper tail (sf, isf) for z >= 0, down to probabilities of 1e-300. The
// recovered z carries the rounding of z(x) and of the quantile; the error
// scale is that, through dx/dz, with the rounding of x itself.
TEST_P(Shape, QuantilesInvertTheTails) {
  const korvath_curve& c = GetParam().curve;
  const double g = std::fabs(c.gamma), d = c.delta, xi = std::fabs(c.xi);
  for (const bool lower : {true, false}) {
    std::vector<double> z = z_grid(0, 37, 0.25);
    if (lower) {
      for (double& v : z) v = -v;
    }
    const std::vector<double> x = apply(korvath_from_normal, c, z);
    const std::vector<double> p = apply(lower ? korvath_cdf : korvath_sf, c, x);
    const std::vector<double> back =
        apply(lower ? korvath_ppf : korvath_isf, c, p);
    double worst = 0, worst_z = 0;
    for (std::size_t k = 0; k < z.size(); ++k) {
      const double slope = static_cast<double>(variate(c, z[k]).dxdz);
      const double scale =
          slope * (d + 2 * g + 3 * std::fabs(z[k]) + 1) + std::fabs(x[k]) + xi;
      const double e = scaled_error(back[k], x[k], scale);
      if (e > worst) {
        worst = e;
        worst_z = z[k];
      }
    }
    EXPECT_LE(worst, kTier16) << (lower ? "ppf(cdf(x))" : "isf(sf(x))")
                              << ", worst at z = " << worst_z;
  }
}

// Variates from normal and from uniform streams lie strictly inside the
// range, and their normal scores are finite.
TEST_P(Shape, VariatesLieStrictlyInside) {
  const korvath_curve& c = GetParam().curve;
  const Range r = range(c);
  std::mt19937_64 gen(20240614);
  std::normal_distribution<double> normal;
  std::vector<double> z(20000);
  for (double& v : z) v = normal(gen);
  for (double v : {-1e300, -1e5, -60.0, -40.0, -38.0, -8.0, 8.0, 38.0, 40.0,
                   60.0, 1e5, 1e300}) {
    z.push_back(v);
  }
  std::vector<double> u(20000);
  std::uniform_real_distribution<double> uniform;
  for (double& v : u) {
    do v = uniform(gen);
    while (v == 0);
  }
  for (double v : {std::numeric_limits<double>::denorm_min(), 1e-300, 1e-20,
                   std::nextafter(1.0, 0.0), 1 - 1e-12}) {
    u.push_back(v);
  }
  for (const bool from_uniform : {false, true}) {
    const std::vector<double>& in = from_uniform ? u : z;
    const std::vector<double> x = apply(
        from_uniform ? korvath_sample_uniform : korvath_sample_normal, c, in);
    const std::vector<double> score = apply(korvath_normal_score, c, x);
    const bool bounded = c.family == KORVATH_SL || c.family == KORVATH_SB;
    int outside = 0;
    for (std::size_t k = 0; k < x.size(); ++k) {
      const bool inside =
          bounded ? x[k] > r.lo && x[k] < r.hi : !std::isnan(x[k]);
      // the normal score of a value strictly inside is finite
      const bool scored = !bounded || std::isfinite(score[k]);
      if (!(inside && scored) && ++outside <= 5) {
        ADD_FAILURE() << (from_uniform ? "uniform " : "normal ") << show(in[k])
                      << " gives x = " << show(x[k])
                      << (inside ? " inside" : " outside")
                      << " the range, normal score " << show(score[k]);
      }
    }
    EXPECT_EQ(outside, 0) << (from_uniform ? "uniform" : "normal") << " stream";
  }
}

// The density integrates to 1: the integral of pdf(x(z)) dx/dz over z in
// [-12, 12] (what lies beyond is 3.6e-33) by the composite Simpson rule in
// long double, with x(z) rounded to the double the library is given. Near
// the end of a concentrated SB curve x(z) takes only a few doubles; the
// density there must still describe the mass between them.
TEST_P(Shape, DensityIntegratesToOne) {
  const korvath_curve& c = GetParam().curve;
  const double h = 1.0 / 512;
  const std::vector<double> z = z_grid(-12, 12, h);
  std::vector<double> x(z.size());
  std::vector<ld> slope(z.size());
  for (std::size_t k = 0; k < z.size(); ++k) {
    const Variate v = variate(c, z[k]);
    x[k] = static_cast<double>(v.x);
    slope[k] = v.dxdz;
  }
  const std::vector<double> pdf = apply(korvath_pdf, c, x);
  ld sum = 0;
  for (std::size_t k = 0; k < z.size(); ++k) {
    const ld w = (k == 0 || k + 1 == z.size()) ? 1 : (k % 2 ? 4 : 2);
    sum += w * pdf[k] * slope[k];
  }
  const double integral = static_cast<double>(sum * h / 3);
  EXPECT_NEAR(integral, 1.0, 1e-6) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(TableCurves, Shape,
                         ::testing::ValuesIn(continuous_curves()),
                         [](const ::testing::TestParamInfo<NamedCurve>& info) {
                           return info.param.name;
                         });

// The concentrated SB curve gamma -1.5, delta 0.2, lambda 2, xi 1 keeps most
// of its mass within 1e-3 of its upper end 3: its last 64 doubles below 3
// have distinct, increasing normal scores, and the density there is the
// defining formula phi(z) delta lambda / ((x - xi) (xi + lambda - x)),
// evaluated in long double with the exact gaps 3 - x.
TEST(ConcentratedSb, ResolvesTheDoublesNearItsEnd) {
  const korvath_curve& c = table_curve("sb_concentrated");
  std::vector<double> x;
  double v = 3.0;
  for (int k = 0; k < 64; ++k) x.insert(x.begin(), v = std::nextafter(v, 0.0));
  const std::vector<double> score = apply(korvath_normal_score, c, x);
  const std::vector<double> pdf = apply(korvath_pdf, c, x);
  const ld g = c.gamma, d = c.delta, l = c.lambda, xi = c.xi;
  for (std::size_t k = 0; k < x.size(); ++k) {
    if (k > 0) {
      EXPECT_GT(score[k], score[k - 1]) << "x = " << show(x[k]);
    }
    const ld lower = x[k] - xi, upper = (xi + l) - x[k];  // both exact
    const ld z = g + d * std::log(lower / upper);
    const ld want = 0.398942280401432677939946059934381868L *
                    std::exp(-z * z / 2) * d * l / (lower * upper);
    EXPECT_NEAR(pdf[k] / static_cast<double>(want), 1.0, 1e-12)
        << "x = " << show(x[k]);
  }
  // the upper end itself and beyond
  const std::vector<double> ends = apply(korvath_normal_score, c, {3.0, 3.5});
  EXPECT_EQ(ends[0], kInf);
  EXPECT_EQ(ends[1], kInf);
}

}  // namespace
