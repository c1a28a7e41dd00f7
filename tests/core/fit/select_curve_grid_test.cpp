// SPDX-License-Identifier: MIT
// jnsn_ over a grid of the moment plane: the region each point falls in, and
// the moments of the curve it gets.
//
// The grid covers |skew| up to 3 and kurt up to 30, with points crowded
// against the boundary band and within 0.05 of the lognormal line on both
// sides, and a negative kurt (the fit from the skewness) for every skewness.
// Each point's region is decided here in double from its defining inequalities,
// and its outcome must be the region's family with fault 0 or, where a fit may
// fail, the region's substitute with fault 3. Every fault-0 curve must have
// finite parameters and the requested moments, by independent truth:
//   two-point  mean (1 - delta) xi + delta lambda, sd |lambda - xi|
//              sqrt(delta (1 - delta)), skewness (1 - 2 delta) /
//              sqrt(delta (1 - delta)), to float precision;
//   normal     delta = 1 / sd and gamma = -mean / sd, to one float unit;
//   SL, SU     closed-form moments (support/johnson_moments.hpp);
//   SB         moments by quadrature (support/sb_quadrature.hpp).
// A substitute must have its own defining moments: the SL curve on the
// lognormal line, the normal curve, or the two-point curve, each with the
// requested mean and sd. A summary table of outcomes and of the largest
// moment errors per family is printed and recorded as test properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "korvath.h"
#include "support/calls.hpp"
#include "support/johnson_moments.hpp"
#include "support/sb_quadrature.hpp"
#include "support/tolerance.hpp"

namespace {

using korvath_test::all_finite;
using korvath_test::Curve;
using korvath_test::curve_moments;
using korvath_test::kFloatEps;
using korvath_test::kTier16;
using korvath_test::lognormal_line_kurt;
using korvath_test::lognormal_omega;
using korvath_test::same_bits;
using korvath_test::ulp_distance;

// The closeness tolerance of the selection, the single-precision 0.01.
constexpr double kTol = 0.01f;

// The float w of the lognormal line is good to a few units in its last
// place; its error reaches the SL skewness and kurtosis through their
// derivatives in w.
constexpr double kLineWUlps = 4;

// The SU shape iteration stops when the beta1 of one pass is within 0.01 of
// skew^2, and the curve it returns takes the w of the pass after that test:
// its beta1 and kurtosis lie one correction away. These bounds allow that
// correction (it is largest just above the lognormal line).
constexpr double kSuBeta1 = 0.05;    // absolute, in beta1
constexpr double kSuKurtRel = 0.02;  // relative, in kurtosis

// The SB fit stops when its corrections of gamma and delta are at most
// 0.0001 and takes lambda and xi from the curve before the last correction:
// mean and sd to 1e-3 of sd, skewness to 1e-3 absolute, kurtosis to 1e-3
// relative.
constexpr double kSbShape = 1e-3;

constexpr float kMean = 1.0f;
constexpr float kSd = 2.0f;

// jnsn_ for the mean kMean and the sd kSd.
Curve Fit(float skew, float kurt) {
  return korvath_test::call_jnsn({kMean, kSd, skew, kurt},
                                 {-7, 123.25f, -0.0f, 5.5f, -8.0f, 99});
}

// The regions of the moment plane, decided in double.
enum class Region { kImpossible, kBand, kNormalPoint, kLine, kAbove, kBelow };

Region Classify(float skew, float kurt) {
  const double s = skew, k = kurt, b1 = s * s;
  if (k < 0) return std::fabs(s) <= kTol ? Region::kNormalPoint : Region::kLine;
  if (k > b1 + kTol + 1) {
    if (std::fabs(s) <= kTol && std::fabs(k - 3) <= kTol) {
      return Region::kNormalPoint;
    }
    const double below = lognormal_line_kurt(b1) - k;
    if (std::fabs(below) <= kTol) return Region::kLine;
    return below < 0 ? Region::kAbove : Region::kBelow;
  }
  return k < b1 + 1 ? Region::kImpossible : Region::kBand;
}

// The grid: |skew| up to 3 in steps of 0.25 and a few others (the normal
// point's tolerance among them); for each, the band and the points just above
// it, fractions of the way from the boundary to the lognormal line, points
// within 0.05 of the line on both sides, kurt up to 30 above it, and kurt -1.
// Every point lies at least 0.0004 from each threshold of the table, so the
// region is the same in float and in double.
std::vector<std::pair<float, float>> Grid() {
  std::vector<float> skews;
  for (int i = -12; i <= 12; ++i) skews.push_back(0.25f * i);
  for (float s : {0.005f, -0.005f, 0.0101f, -0.0105f, 0.05f, -0.15f, 0.35f,
                  -0.6f, 1.1f, -1.9f, 2.9f}) {
    skews.push_back(s);
  }
  std::vector<std::pair<float, float>> points;
  for (float s : skews) {
    const double b1 = static_cast<double>(s) * s;
    const double line = lognormal_line_kurt(b1);
    std::vector<double> kurts = {-1};
    // The boundary itself only where b1 + 1 is a float.
    if (static_cast<float>(b1 + 1) == b1 + 1) kurts.push_back(b1 + 1);
    for (double d : {0.005, 0.0095, 0.0105, 0.02, 0.05}) {
      kurts.push_back(b1 + 1 + d);
    }
    for (double r = 0.1; r < 0.96; r += 0.1) {
      kurts.push_back(b1 + 1 + r * (line - b1 - 1));
    }
    for (double d : {0.0, 0.005, 0.0095, 0.0105, 0.015, 0.02, 0.03, 0.05}) {
      kurts.push_back(line + d);
      if (d > 0) kurts.push_back(line - d);
    }
    for (double d : {0.1, 0.3, 1.0, 3.0, 10.0, 20.0}) kurts.push_back(line + d);
    for (double k = 4; k <= 30; k += 2) {
      if (k > line + 0.1) kurts.push_back(k);
    }
    for (double k : kurts) {
      // Below the band the lognormal-line offsets are not SB points.
      if (k > 30 || (k >= 0 && k < b1 + 1)) continue;
      points.emplace_back(s, static_cast<float>(k));
    }
  }
  return points;
}

// Moment errors: mean and sd relative to sd, skewness absolute (beta1 for
// SU), kurtosis relative.
struct Errors {
  double mean = 0, sd = 0, skew = 0, kurt = 0;
};

void ExpectWithin(const Errors& got, const Errors& tol, const char* family,
                  float skew, float kurt) {
  EXPECT_LE(got.mean, tol.mean)
      << family << " mean, skew " << skew << " kurt " << kurt;
  EXPECT_LE(got.sd, tol.sd)
      << family << " sd, skew " << skew << " kurt " << kurt;
  EXPECT_LE(got.skew, tol.skew)
      << family << " skewness, skew " << skew << " kurt " << kurt;
  EXPECT_LE(got.kurt, tol.kurt)
      << family << " kurtosis, skew " << skew << " kurt " << kurt;
}

Errors Measure(const curve_moments& m, double skew, double kurt) {
  return {std::fabs(m.mean - kMean) / kSd, std::fabs(m.sd - kSd) / kSd,
          std::fabs(m.skew - skew), std::fabs(m.kurt - kurt) / kurt};
}

// The two-point curve: weight delta on the upper value lambda.
Errors CheckTwoPoint(const Curve& c, float skew) {
  EXPECT_EQ(c.type, KORVATH_TWO_POINT);
  EXPECT_TRUE(same_bits(c.gamma, 0.0f)) << "gamma " << c.gamma;
  EXPECT_LT(c.xi, c.lambda);
  const double p = c.delta, q = p * (1 - p);
  const curve_moments m{(1 - p) * c.xi + p * c.lambda,
                        (static_cast<double>(c.lambda) - c.xi) * std::sqrt(q),
                        (1 - 2 * p) / std::sqrt(q), skew * skew + 1.0};
  const Errors e = Measure(m, skew, skew * skew + 1.0);
  // xi and lambda carry their float rounding into the mean and sd; the
  // skewness changes by -1 / (2 q^(3/2)) per unit of delta.
  const double scale = 1 + (std::fabs(c.xi) + std::fabs(c.lambda)) / kSd;
  ExpectWithin(e,
               {kTier16 * kFloatEps * scale, kTier16 * kFloatEps * scale,
                kTier16 * kFloatEps * (1 + 0.5 / (q * std::sqrt(q))),
                kTier16 * kFloatEps},
               "two-point", skew, skew * skew + 1);
  return e;
}

Errors CheckNormal(const Curve& c) {
  EXPECT_EQ(c.type, KORVATH_NORMAL);
  const double mean = kMean, sd = kSd;
  EXPECT_LE(ulp_distance(c.delta, static_cast<float>(1 / sd)), 1);
  EXPECT_LE(ulp_distance(c.gamma, static_cast<float>(-(mean / sd))), 1);
  EXPECT_TRUE(same_bits(c.lambda, 0.0f) && same_bits(c.xi, 0.0f));
  const double got_sd = 1 / static_cast<double>(c.delta);
  return {std::fabs(-c.gamma * got_sd - mean) / sd, std::fabs(got_sd - sd) / sd,
          0, 0};
}

// The SL curve on the lognormal line for the skewness.
Errors CheckSl(const Curve& c, float skew) {
  EXPECT_EQ(c.type, KORVATH_SL);
  EXPECT_EQ(c.lambda, skew > 0 ? 1.0f : -1.0f);
  const double b1 = static_cast<double>(skew) * skew;
  const double kurt = lognormal_line_kurt(b1);
  const Errors e = Measure(
      korvath_test::sl_moments(c.gamma, c.delta, c.lambda, c.xi), skew, kurt);
  // The bound xi lies far from the mean for small skewness and its rounding
  // carries into the mean; gamma / delta carries the rounding of gamma into
  // the scale; the float w of the line limits the shape.
  const double w = lognormal_omega(b1);
  const double dw = kLineWUlps * kFloatEps * w;
  const double dskew = std::sqrt(w - 1) + (w + 2) / (2 * std::sqrt(w - 1));
  const double dkurt = w * (4 * w * w + 6 * w + 6);
  const double scale = 1 + (std::fabs(c.xi) + std::fabs(kMean)) / kSd;
  ExpectWithin(e,
               {kTier16 * kFloatEps * scale,
                kTier16 * kFloatEps * (1 + std::fabs(c.gamma / c.delta)),
                dskew * dw + kTier16 * kFloatEps * std::fabs(skew),
                (dkurt * dw) / kurt + kTier16 * kFloatEps},
               "SL", skew, static_cast<float>(kurt));
  return e;
}

Errors CheckSu(const Curve& c, float skew, float kurt) {
  const curve_moments m =
      korvath_test::su_moments(c.gamma, c.delta, c.lambda, c.xi);
  Errors e = Measure(m, skew, kurt);
  e.skew = std::fabs(m.skew * m.skew - static_cast<double>(skew) * skew);
  const double scale = 1 + (std::fabs(c.xi) + std::fabs(kMean)) / kSd;
  ExpectWithin(e,
               {kTier16 * kFloatEps * scale,
                kTier16 * kFloatEps * (1 + std::fabs(c.gamma / c.delta)),
                kSuBeta1, kSuKurtRel},
               "SU", skew, kurt);
  if (std::fabs(skew) > kTol) {
    EXPECT_EQ(std::signbit(m.skew), std::signbit(skew))
        << "SU skewness of the wrong sign, skew " << skew << " kurt " << kurt;
  }
  return e;
}

Errors CheckSb(const Curve& c, float skew, float kurt) {
  const Errors e = Measure(
      korvath_test::sb_moments(c.gamma, c.delta, c.lambda, c.xi), skew, kurt);
  ExpectWithin(e, {kSbShape, kSbShape, kSbShape, kSbShape}, "SB", skew, kurt);
  return e;
}

Curve DirectSu(float skew, float kurt) {
  const korvath_test::Parameters p =
      korvath_test::call_sufit({kMean, kSd, skew, kurt}, {0, 0, 0, 0});
  return {KORVATH_SU, p.gamma, p.delta, p.lambda, p.xi, 0};
}

Curve DirectSb(float skew, float kurt, bool& failed) {
  const korvath_test::SbFit f =
      korvath_test::call_sbfit({kMean, kSd, skew, kurt}, {0, 0, 0, 0, 7});
  failed = f.fault != 0;
  return {KORVATH_SB, f.gamma, f.delta, f.lambda, f.xi, 0};
}

void Raise(Errors& worst, const Errors& e) {
  worst.mean = std::max(worst.mean, e.mean);
  worst.sd = std::max(worst.sd, e.sd);
  worst.skew = std::max(worst.skew, e.skew);
  worst.kurt = std::max(worst.kurt, e.kurt);
}

const char* FamilyName(int type) {
  static const char* const names[] = {"none", "SL",     "SU",
                                      "SB",   "normal", "two-point"};
  return type >= 1 && type <= 5 ? names[type] : names[0];
}

TEST(SelectCurveGridTest, EveryPointGetsItsRegionsCurveWithItsMoments) {
  std::map<std::pair<int, int>, int> outcomes;  // (type, fault) -> count
  std::map<int, Errors> worst;                  // fault-0 curves, by type
  int su_substitutes = 0, sb_substitutes = 0;

  for (const auto& [skew, kurt] : Grid()) {
    SCOPED_TRACE(::testing::Message() << "skew " << skew << " kurt " << kurt);
    const Curve c = Fit(skew, kurt);
    ++outcomes[{c.fault == 2 ? 0 : c.type, c.fault}];
    const double b1 = static_cast<double>(skew) * skew;
    const Curve from_skew = Fit(skew, -1);

    switch (Classify(skew, kurt)) {
      case Region::kImpossible:
        ADD_FAILURE() << "the grid has no impossible points";
        break;
      case Region::kBand:
        EXPECT_EQ(c.fault, 0);
        Raise(worst[KORVATH_TWO_POINT], CheckTwoPoint(c, skew));
        break;
      case Region::kNormalPoint:
        EXPECT_EQ(c.fault, 0);
        Raise(worst[KORVATH_NORMAL], CheckNormal(c));
        break;
      case Region::kLine:
        EXPECT_EQ(c.fault, 0);
        Raise(worst[KORVATH_SL], CheckSl(c, skew));
        break;
      case Region::kAbove: {
        const Curve su = DirectSu(skew, kurt);
        if (all_finite(su)) {
          EXPECT_EQ(c.fault, 0);
          EXPECT_TRUE(same_bits(c, su));
          Raise(worst[KORVATH_SU], CheckSu(c, skew, kurt));
        } else {
          // No finite SU curve: the SL curve on the line, fault 3.
          ++su_substitutes;
          EXPECT_EQ(c.fault, 3);
          CheckSl(c, skew);
          Curve expected = from_skew;
          expected.fault = 3;
          EXPECT_TRUE(same_bits(c, expected));
        }
        break;
      }
      case Region::kBelow: {
        bool failed = true;
        const Curve sb = DirectSb(skew, kurt, failed);
        if (!failed) {
          EXPECT_EQ(c.fault, 0);
          EXPECT_TRUE(same_bits(c, sb));
          Raise(worst[KORVATH_SB], CheckSb(c, skew, kurt));
          break;
        }
        ++sb_substitutes;
        EXPECT_EQ(c.fault, 3);
        if (kurt <= b1 + 2) {
          CheckTwoPoint(c, skew);
        } else if (std::fabs(skew) <= kTol) {
          CheckNormal(c);
        } else {
          CheckSl(c, skew);
          Curve expected = from_skew;
          expected.fault = 3;
          EXPECT_TRUE(same_bits(c, expected));
        }
        break;
      }
    }
    if (c.fault == 0) {
      EXPECT_TRUE(all_finite(c)) << "fault 0 with NaN or inf";
    }
  }

  // The summary: outcomes, and the largest moment errors of the fault-0
  // curves (mean and sd relative to sd, skewness absolute, for SU the error
  // of beta1, kurtosis relative).
  std::cout << "curve type  fault  points\n";
  int total = 0;
  for (const auto& [key, n] : outcomes) {
    char line[64];
    std::snprintf(line, sizeof line, "%-10s  %5d  %6d\n", FamilyName(key.first),
                  key.second, n);
    std::cout << line;
    total += n;
    ::testing::Test::RecordProperty(std::string("points_") +
                                        FamilyName(key.first) + "_fault" +
                                        std::to_string(key.second),
                                    n);
  }
  std::cout << "total " << total << " (SU substitutes " << su_substitutes
            << ", SB substitutes " << sb_substitutes << ")\n"
            << "largest errors of fault-0 curves: mean, sd, skew, kurt\n";
  for (const auto& [type, e] : worst) {
    char line[128];
    std::snprintf(line, sizeof line, "%-10s  %.2e  %.2e  %.2e  %.2e\n",
                  FamilyName(type), e.mean, e.sd, e.skew, e.kurt);
    std::cout << line;
    char value[96];
    std::snprintf(value, sizeof value, "%.2e %.2e %.2e %.2e", e.mean, e.sd,
                  e.skew, e.kurt);
    ::testing::Test::RecordProperty(std::string("worst_") + FamilyName(type),
                                    value);
  }
}

}  // namespace
