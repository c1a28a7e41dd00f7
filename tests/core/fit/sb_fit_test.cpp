// SPDX-License-Identifier: MIT
// sbfit_: the SB curve with a given mean, sd, skewness and kurtosis.
//
// Truth is the SB curve itself: its moments, and the shape (gamma, delta)
// that has given moments, come from integration over the normal variate in
// long double (support/sb_quadrature.hpp), with Newton steps on those
// integrals to solve for a shape. The listed fitted values
// (tests/data/core_sb_fits.csv) hold to half a unit in their last digit.
//
// Tolerances. The iteration stops once both corrections are at most 1e-4,
// from moments that are float sums, and lambda and xi are fixed from the
// curve before its last correction; so a fitted shape is good to a few 1e-4,
// and mean and sd are reproduced to about the change a 1e-4 correction
// makes, not to float precision.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "support/sb_quadrature.hpp"
#include "support/table.hpp"
#include "support/tolerance.hpp"

namespace {

using korvath_test::call_sbfit;
using korvath_test::curve_moments;
using korvath_test::kFloatEps;
using korvath_test::Moments;
using korvath_test::same_bits;
using korvath_test::sb_moments;
using korvath_test::SbFit;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Fitted parameters against the exact SB curve of the same moments: about
// 1e-4 relative; 0, 1, 0.005, 2.5 comes within 2e-4 in delta.
constexpr double kFitted = 3e-4;
// Skewness and kurtosis of the returned curve against the requested ones.
constexpr double kShape = 1e-3;
// Mean and sd of the returned curve, in units of the sd.
constexpr double kLocationScale = 2e-4;
// A grid curve given back by the fit. From delta about 2.3 on, the moments
// hardly move with the shape (a 3e-3 change of gamma at delta 3 moves the
// kurtosis by 1e-4), so the fit may stop further away there.
constexpr double kRecovered = 2e-3;
constexpr double kRecoveredLargeDelta = 1e-2;

// Values the routine must not overwrite on a fault.
constexpr float kSentinel = -7.25f;
constexpr korvath_flag kFlagSentinel = 99;

// The outputs before each call.
constexpr SbFit kPreset{kSentinel, kSentinel, kSentinel, kSentinel,
                        kFlagSentinel};

std::string Describe(const Moments& m) {
  char buf[120];
  std::snprintf(buf, sizeof buf, "mean %.9g sd %.9g skew %.9g kurt %.9g",
                m.mean, m.sd, m.skew, m.kurt);
  return buf;
}

void ExpectOutputsUntouched(const SbFit& f) {
  EXPECT_TRUE(same_bits(f.gamma, kSentinel)) << "gamma " << f.gamma;
  EXPECT_TRUE(same_bits(f.delta, kSentinel)) << "delta " << f.delta;
  EXPECT_TRUE(same_bits(f.lambda, kSentinel)) << "lambda " << f.lambda;
  EXPECT_TRUE(same_bits(f.xi, kSentinel)) << "xi " << f.xi;
}

// An SB curve x = xi + lambda * y in double.
struct Curve {
  double gamma, delta, lambda, xi;
};

// The SB curve with the given moments: Newton steps on the skewness and
// kurtosis of the quadrature, with central differences for the Jacobian,
// from a start near the answer; then lambda and xi from the sd and mean.
Curve SolveCurve(const Moments& m, double gamma, double delta) {
  auto residual = [&](double g, double d) {
    const curve_moments c = sb_moments(g, d, 1, 0);
    return std::pair{c.skew - m.skew, c.kurt - m.kurt};
  };
  for (int it = 0; it < 40; ++it) {
    const auto [rs, rk] = residual(gamma, delta);
    const double hg = 1e-5, hd = 1e-5 * delta;
    const auto [sgp, kgp] = residual(gamma + hg, delta);
    const auto [sgm, kgm] = residual(gamma - hg, delta);
    const auto [sdp, kdp] = residual(gamma, delta + hd);
    const auto [sdm, kdm] = residual(gamma, delta - hd);
    const double sg = (sgp - sgm) / (2 * hg), kg = (kgp - kgm) / (2 * hg);
    const double sd = (sdp - sdm) / (2 * hd), kd = (kdp - kdm) / (2 * hd);
    const double det = sg * kd - sd * kg;
    const double dg = (kd * rs - sd * rk) / det;
    const double dd = (sg * rk - kg * rs) / det;
    gamma -= dg;
    delta -= dd;
    if (std::fabs(dg) < 1e-13 && std::fabs(dd) < 1e-13 * delta) break;
  }
  const curve_moments unit = sb_moments(gamma, delta, 1, 0);
  EXPECT_NEAR(unit.skew, m.skew, 1e-10) << "exact solve";
  EXPECT_NEAR(unit.kurt, m.kurt, 1e-10 * m.kurt) << "exact solve";
  const double lambda = m.sd / unit.sd;
  return {gamma, delta, lambda, m.mean - lambda * unit.mean};
}

// Expects the fitted curve to have the requested moments.
void ExpectReproducesMoments(const SbFit& f, const Moments& m) {
  const curve_moments back = sb_moments(f.gamma, f.delta, f.lambda, f.xi);
  // The mean also carries the float rounding of xi and of the mean itself.
  const double mean_tol =
      kLocationScale * m.sd + 4 * kFloatEps * (std::fabs(f.xi) + f.lambda);
  EXPECT_NEAR(back.mean, m.mean, mean_tol) << "mean";
  EXPECT_NEAR(back.sd, m.sd, kLocationScale * m.sd) << "sd";
  EXPECT_NEAR(back.skew, m.skew, kShape * std::max(1.0f, std::fabs(m.skew)))
      << "skew";
  EXPECT_NEAR(back.kurt, m.kurt, kShape * m.kurt) << "kurt";
}

// Expects the fitted parameters to be the curve c, to tol relative (gamma
// to tol absolute near 0, xi to tol of the width lambda).
void ExpectCurve(const SbFit& f, const Curve& c, double tol) {
  EXPECT_NEAR(f.gamma, c.gamma, tol * std::max(1.0, std::fabs(c.gamma)))
      << "gamma";
  EXPECT_NEAR(f.delta, c.delta, tol * c.delta) << "delta";
  EXPECT_NEAR(f.lambda, c.lambda, tol * c.lambda) << "lambda";
  EXPECT_NEAR(f.xi, c.xi, tol * c.lambda) << "xi";
}

// A listed value printed as text holds to half a unit in its last digit, or,
// when listed to more digits than the iteration keeps, to kIterated
// relative.
constexpr double kIterated = 1e-4;

void ExpectListed(float got, const std::string& text, const char* what,
                  bool iterated = false) {
  const auto dot = text.find('.');
  const int decimals =
      dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
  const double want = std::stod(text);
  EXPECT_NEAR(
      got, want,
      iterated ? kIterated * std::fabs(want) : 0.5 * std::pow(10.0, -decimals))
      << what << " (listed " << text << ")";
}

// ---------------------------------------------------------------------------
// Fits with listed results.

// A listed fit of core_sb_fits.csv: the moments, where the exact solve
// starts, and the listed results as text ("" where not listed).
struct ListedFit {
  std::string name;
  Moments m;
  double gamma_start, delta_start;
  std::array<std::string, 4> gamma_delta_lambda_xi;
  bool iterated;  // listed to more digits than the iteration keeps
};

void PrintTo(const ListedFit& c, std::ostream* os) {
  *os << c.name << ": " << Describe(c.m);
}

std::vector<ListedFit> ListedFits() {
  const korvath_test::Table t = korvath_test::Table::read("core_sb_fits.csv");
  std::vector<ListedFit> out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const korvath_test::Table::Row r = t[i];
    out.push_back(
        {r.text("name"),
         r.moments(),
         r.number("gamma_start"),
         r.number("delta_start"),
         {r.text("gamma"), r.text("delta"), r.text("lambda"), r.text("xi")},
         r.text("tolerance") == "iterated"});
  }
  return out;
}

class SbFitListed : public testing::TestWithParam<ListedFit> {};

TEST_P(SbFitListed, MatchesListedValuesAndExactCurve) {
  const ListedFit& c = GetParam();
  const SbFit f = call_sbfit(c.m, kPreset);
  ASSERT_EQ(f.fault, 0);
  const auto& want = c.gamma_delta_lambda_xi;
  if (!want[0].empty()) ExpectListed(f.gamma, want[0], "gamma", c.iterated);
  if (!want[1].empty()) ExpectListed(f.delta, want[1], "delta", c.iterated);
  if (!want[2].empty()) ExpectListed(f.lambda, want[2], "lambda", c.iterated);
  if (!want[3].empty()) ExpectListed(f.xi, want[3], "xi", c.iterated);
  ExpectCurve(f, SolveCurve(c.m, c.gamma_start, c.delta_start), kFitted);
  ExpectReproducesMoments(f, c.m);
}

INSTANTIATE_TEST_SUITE_P(Listed, SbFitListed, testing::ValuesIn(ListedFits()),
                         [](const testing::TestParamInfo<ListedFit>& i) {
                           return i.param.name;
                         });

TEST(SbFit, SymmetricFitHoldsGammaAtPositiveZero) {
  // b1 = 0 resets gamma to 0 after every correction, and skew 0 is not
  // negative, so gamma is +0 and xi = mean - lambda m1 with m1 = 1/2.
  const SbFit f = call_sbfit({0, 1, 0, 2}, kPreset);
  ASSERT_EQ(f.fault, 0);
  EXPECT_TRUE(same_bits(f.gamma, 0.0f)) << f.gamma;
  EXPECT_NEAR(f.xi, -0.5 * f.lambda,
              korvath_test::kTier16 * korvath_test::kFloatEps * f.lambda);
}

TEST(SbFit, NegativeZeroSkewCountsAsNonNegative) {
  // Not mirrored: the same bits as skew +0, gamma +0 included.
  const SbFit plus = call_sbfit({0.25f, 2, 0.0f, 2.2f}, kPreset);
  const SbFit minus = call_sbfit({0.25f, 2, -0.0f, 2.2f}, kPreset);
  ASSERT_EQ(plus.fault, 0);
  ASSERT_EQ(minus.fault, 0);
  EXPECT_TRUE(same_bits(minus.gamma, plus.gamma));
  EXPECT_TRUE(same_bits(minus.gamma, 0.0f));
  EXPECT_TRUE(same_bits(minus.delta, plus.delta));
  EXPECT_TRUE(same_bits(minus.lambda, plus.lambda));
  EXPECT_TRUE(same_bits(minus.xi, plus.xi));
}

TEST(SbFit, NegativeSkewFitsTheMirrorImage) {
  // The reflection x -> 2 mean - x of SB(g, d, lambda, xi) is
  // SB(-g, d, lambda, 2 mean - xi - lambda). The same iteration runs for
  // both signs, so gamma, delta and lambda agree bit for bit.
  const Moments pos{3.5f, 0.8f, 0.9f, 3.6f};
  const Moments neg{3.5f, 0.8f, -0.9f, 3.6f};
  const SbFit p = call_sbfit(pos, kPreset);
  const SbFit n = call_sbfit(neg, kPreset);
  ASSERT_EQ(p.fault, 0);
  ASSERT_EQ(n.fault, 0);
  EXPECT_TRUE(same_bits(n.gamma, -p.gamma));
  EXPECT_TRUE(same_bits(n.delta, p.delta));
  EXPECT_TRUE(same_bits(n.lambda, p.lambda));
  EXPECT_NEAR(n.xi, 2.0 * pos.mean - p.xi - p.lambda,
              korvath_test::kTier16 * korvath_test::kFloatEps *
                  (std::fabs(pos.mean) + p.lambda));
  ExpectReproducesMoments(n, neg);
}

// ---------------------------------------------------------------------------
// Faults: fault true and the four outputs as the caller left them.

struct FaultCase {
  const char* name;
  Moments m;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << Describe(c.m); }

class SbFitFault : public testing::TestWithParam<FaultCase> {};

TEST_P(SbFitFault, LeavesOutputsUntouched) {
  const SbFit f = call_sbfit(GetParam().m, kPreset);
  EXPECT_EQ(f.fault, 1);
  ExpectOutputsUntouched(f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SbFitFault,
    testing::Values(
        // On the boundary line the first delta is 0 and the moments fail.
        FaultCase{"boundary_line", {0, 1, 0.5f, 1.25f}},
        // Below the boundary line the first delta is negative, which the
        // moments reject; far enough above the lognormal line it is NaN,
        // and NaN is no convergence.
        FaultCase{"below_boundary", {0, 1, 0.5f, 1.2f}},
        FaultCase{"far_above_lognormal", {0, 1, 0.5f, 5}},
        // The normal point: an infinite first delta, whose moments 1/2 and
        // 1/4 have no variance.
        FaultCase{"normal_point", {0, 1, 0, 3}},
        // Inside the SB region, but the Newton steps diverge to NaN.
        FaultCase{"diverging_steps", {0, 1, 3, 22.1835308f}},
        FaultCase{"nan_skew", {0, 1, kNaN, 2}},
        FaultCase{"nan_kurt", {0, 1, 0.3f, kNaN}},
        // A converged shape, but lambda or xi comes out NaN or infinite.
        FaultCase{"nan_sd", {0, kNaN, 0.3f, 2.5f}},
        FaultCase{"infinite_sd", {0, kInf, 0.3f, 2.5f}},
        FaultCase{"infinite_mean", {kInf, 1, 0.3f, 2.5f}}),
    [](const testing::TestParamInfo<FaultCase>& i) { return i.param.name; });

// ---------------------------------------------------------------------------
// Round trips: the moments of known SB curves, rounded to float, fitted.

struct GridCurve {
  Curve c;
  bool must_fit;  // a well-conditioned shape, where a fault is an error
};

void PrintTo(const GridCurve& g, std::ostream* os) {
  *os << "gamma " << g.c.gamma << " delta " << g.c.delta << " lambda "
      << g.c.lambda << " xi " << g.c.xi;
}

class SbFitRoundTrip : public testing::TestWithParam<GridCurve> {};

TEST_P(SbFitRoundTrip, GivesBackTheCurveOrFaultsCleanly) {
  const Curve& c = GetParam().c;
  const curve_moments cm = sb_moments(c.gamma, c.delta, c.lambda, c.xi);
  const Moments m{static_cast<float>(cm.mean), static_cast<float>(cm.sd),
                  static_cast<float>(cm.skew), static_cast<float>(cm.kurt)};
  SCOPED_TRACE(Describe(m));
  const SbFit f = call_sbfit(m, kPreset);
  if (GetParam().must_fit) {
    ASSERT_EQ(f.fault, 0);
  }
  if (f.fault != 0) {
    EXPECT_EQ(f.fault, 1);
    ExpectOutputsUntouched(f);
    return;
  }
  ExpectReproducesMoments(f, m);
  ExpectCurve(f, c, c.delta >= 2.3 ? kRecoveredLargeDelta : kRecovered);
}

std::vector<GridCurve> GridCurves() {
  const std::array<std::pair<double, double>, 4> placements = {
      {{1, 0}, {2.5, -1}, {0.01, 100}, {40, -7}}};  // lambda, xi
  std::vector<GridCurve> out;
  int k = 0;
  for (double d : {0.3, 0.5, 0.8, 1.2, 1.7, 2.3, 3.0, 3.5}) {
    for (double g : {0.0, 0.3, -0.7, 1.2, -1.5, 2.0, 3.0}) {
      const auto [lambda, xi] = placements[k++ % placements.size()];
      const bool core = d >= 0.5 && d <= 1.7 && std::fabs(g) <= 2;
      out.push_back({{g, d, lambda, xi}, core});
    }
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Curves, SbFitRoundTrip,
                         testing::ValuesIn(GridCurves()),
                         [](const testing::TestParamInfo<GridCurve>& i) {
                           char buf[60];
                           std::snprintf(buf, sizeof buf, "g%g_d%g",
                                         i.param.c.gamma, i.param.c.delta);
                           std::string s(buf);
                           std::replace(s.begin(), s.end(), '-', 'm');
                           std::replace(s.begin(), s.end(), '.', 'p');
                           return s;
                         });

}  // namespace
