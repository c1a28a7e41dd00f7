// SPDX-License-Identifier: MIT
// The exact fit and the moments of curves: the moment engines against
// independent truth (closed-form SU and SL moments, the long double SB
// quadrature), and over a grid of the moment plane the moments of every curve
// the exact fit returns, measured by that truth, against the request, side by
// side with jnsn_'s.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <string>
#include <utility>

#include "curves/exact_grid.hpp"
#include "curves/exact_truth.hpp"
#include "korvath.hpp"
#include "support/johnson_moments.hpp"
#include "support/sb_quadrature.hpp"

namespace {

using korvath::Curve;
using korvath::family;
using korvath::fault;
using korvath_test::curve_moments;
using korvath_test::kMean;
using korvath_test::kSd;
using korvath_test::kSlack;
using korvath_test::kTolerance;
using korvath_test::lognormal_line_kurt;
using korvath_test::mean_floor;
using korvath_test::measure;
using korvath_test::moment_errors;
using korvath_test::Region;
using korvath_test::truth;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Relative difference, against a scale of at least 1 for values near 0.
double RelDiff(double got, double want) {
  return std::fabs(got - want) / std::max(1.0, std::fabs(want));
}

// A curve known to be valid.
Curve Make(family type, float gamma, float delta, float lambda, float xi) {
  const korvath::CurveResult r = Curve::make(type, gamma, delta, lambda, xi);
  EXPECT_TRUE(r) << r.message;
  return r.curve;
}

void ExpectSameMoments(const korvath::Moments& got, const curve_moments& want,
                       double tol) {
  EXPECT_LE(std::fabs(got.mean - want.mean) / want.sd, tol) << "mean";
  EXPECT_LE(std::fabs(got.sd - want.sd) / want.sd, tol) << "sd";
  EXPECT_LE(RelDiff(got.skew, want.skew), tol) << "skewness";
  EXPECT_LE(RelDiff(got.kurt, want.kurt), tol) << "kurtosis";
}

// gamma, delta of SU curves: near normal (large delta), heavy tails (small
// delta), strongly skewed (large |gamma| / delta, near the lognormal line).
struct Shape {
  float gamma, delta;
};

void PrintTo(const Shape& s, std::ostream* os) {
  *os << "gamma " << s.gamma << " delta " << s.delta;
}

class SuMoments : public ::testing::TestWithParam<Shape> {};

TEST_P(SuMoments, MatchTheClosedForm) {
  const Curve c =
      Make(family::su, GetParam().gamma, GetParam().delta, 1.75f, -0.5f);
  ExpectSameMoments(
      c.moments(),
      korvath_test::su_moments(c.gamma(), c.delta(), c.lambda(), c.xi()),
      1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SuMoments,
    ::testing::Values(Shape{0, 1}, Shape{-1.1298f, 1.9665f},
                      Shape{0.85f, 1.36f}, Shape{0, 40}, Shape{-3, 25},
                      Shape{2, 0.4f}, Shape{-5.75f, 1.397f}, Shape{-30, 4}));

// SB shapes: ordinary, mirrored (gamma < 0), near the boundary band (small
// delta), near the lognormal line (large gamma / delta), near normal (large
// delta) and far into the tails.
class SbMoments : public ::testing::TestWithParam<Shape> {};

TEST_P(SbMoments, MatchTheLongDoubleQuadrature) {
  const Curve c =
      Make(family::sb, GetParam().gamma, GetParam().delta, 3.0f, -1.25f);
  ExpectSameMoments(
      c.moments(),
      korvath_test::sb_moments(c.gamma(), c.delta(), c.lambda(), c.xi()),
      1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SbMoments,
    ::testing::Values(Shape{0, 1}, Shape{0.5f, 1.5f}, Shape{-0.6945f, 0.9989f},
                      Shape{4.233f, 0.8f}, Shape{0.45f, 0.0069f},
                      Shape{0, 0.005f}, Shape{-1.2f, 0.02f},
                      Shape{13.76f, 1.397f}, Shape{-18.6f, 5.63f},
                      Shape{0, 300}, Shape{10, 0.5f}, Shape{30, 0.77f}));

TEST(SlMoments, MatchTheClosedForm) {
  for (float lambda : {1.0f, -1.0f}) {
    for (Shape s : {Shape{-15.12f, 6.0955f}, Shape{-0.89f, 1.3975f},
                    Shape{-1898, 297.2f}}) {
      SCOPED_TRACE(::testing::Message()
                   << "gamma " << s.gamma << " lambda " << lambda);
      const Curve c = Make(family::sl, s.gamma, s.delta, lambda, -11.1f);
      ExpectSameMoments(
          c.moments(),
          korvath_test::sl_moments(c.gamma(), c.delta(), c.lambda(), c.xi()),
          1e-12);
    }
  }
}

// The tolerance of the exact fit (plus the rounding of the location for the
// mean), skewness and kurtosis where the family can match them.
bool WithinTolerance(const moment_errors& e, const Curve& c, bool skew_free,
                     bool kurt_free) {
  const double tol = kTolerance + kSlack;
  return e.mean <= tol + 2 * mean_floor(c) && e.sd <= tol &&
         (!skew_free || e.skew <= tol) && (!kurt_free || e.kurt <= tol);
}

// The family of the curve with these moments: SU above the lognormal line,
// SB below it, the normal curve at the normal point itself.
family FamilyOfMoments(float skew, float kurt) {
  if (skew == 0 && kurt == 3) return family::normal;
  return kurt > lognormal_line_kurt(double(skew) * skew) ? family::su
                                                         : family::sb;
}

// One fit's record over the points of a region: the largest errors of its
// successful fits, and of the mean also the largest error beyond the
// rounding of the location.
struct Tally {
  int points = 0, succeeded = 0, within = 0;
  moment_errors worst;
  double mean_beyond_rounding = 0;
  void Add(bool success, const moment_errors& e, const Curve& c,
           bool within_tolerance) {
    ++points;
    if (!success) return;
    ++succeeded;
    within += within_tolerance;
    mean_beyond_rounding =
        std::max(mean_beyond_rounding, e.mean - 2 * mean_floor(c));
    worst.mean = std::max(worst.mean, e.mean);
    worst.sd = std::max(worst.sd, e.sd);
    worst.skew = std::max(worst.skew, e.skew);
    worst.kurt = std::max(worst.kurt, e.kurt);
  }
};

void PrintRow(const char* region, const char* fit, const Tally& t) {
  char line[200];
  std::snprintf(line, sizeof line,
                "%-14s %-6s %6d %6d %6d   %.1e %8.1e %.1e %.1e %.1e\n", region,
                fit, t.points, t.succeeded, t.within, t.worst.mean,
                t.mean_beyond_rounding, t.worst.sd, t.worst.skew, t.worst.kurt);
  std::cout << line;
}

// Over the grid: the exact fit converges everywhere and returns the curve of
// the family the moments belong to (in jnsn_'s tolerance bands too: an SU or
// SB curve next to the lognormal line, the normal point and the boundary),
// whose moments by independent truth are the requested ones: every moment
// within the tolerance of 1e-10 (the mean plus the rounding of the location).
// Its status reports the error the truth measures, and the curve is never
// worse than jnsn_'s. A table sets the two fits side by side: points, fits
// without fault (jnsn_) or converged (exact), fits within the tolerances, and
// the largest errors of those fits. (The grid's kurt -1 points ask jnsn_ for
// the fit from three moments; the exact fit takes four.)
TEST(ExactFitGrid, EveryPointGetsItsMomentsNoWorseThanTheLibrary) {
  Tally library[6], exact[6];
  int max_iterations = 0;
  for (const auto& [skew, kurt] : korvath_test::exact_fit_grid()) {
    if (kurt < 0) continue;
    SCOPED_TRACE(::testing::Message() << "skew " << skew << " kurt " << kurt);
    const korvath::FitResult lib = korvath::fit(kMean, kSd, skew, kurt);
    const korvath::ExactFitResult ex =
        korvath::fit_exact(kMean, kSd, skew, kurt);
    const Region region = korvath_test::classify(skew, kurt);

    EXPECT_TRUE(ex.status.converged);
    EXPECT_EQ(ex.fault, fault::none);
    // Within reach of the lognormal line the SL curve is as good.
    const double line = lognormal_line_kurt(double(skew) * skew);
    if (!(std::fabs(kurt - line) <= kTolerance * kurt &&
          ex.curve.type() == family::sl)) {
      EXPECT_EQ(ex.curve.type(), FamilyOfMoments(skew, kurt));
    }
    max_iterations = std::max(max_iterations, ex.status.iterations);

    const moment_errors e = measure(truth(ex.curve), skew, kurt);
    EXPECT_LE(e.mean, kTolerance + kSlack + 2 * mean_floor(ex.curve));
    EXPECT_LE(e.sd, kTolerance + kSlack);
    EXPECT_LE(e.skew, kTolerance + kSlack);
    EXPECT_LE(e.kurt, kTolerance + kSlack);
    // The reported error is the measured one but for the rounding of the
    // mean's two terms, which the reference sees and a double cannot.
    EXPECT_NEAR(ex.status.max_error, e.max(),
                kSlack + 2 * mean_floor(ex.curve) + 1e-9 * e.max());

    const moment_errors le = measure(truth(lib.curve), skew, kurt);
    if (lib.fault == fault::none && std::isfinite(le.max())) {
      EXPECT_LE(e.max(),
                le.max() + mean_floor(ex.curve) + mean_floor(lib.curve));
    }

    const int r = static_cast<int>(region);
    exact[r].Add(ex.status.converged, e, ex.curve,
                 WithinTolerance(e, ex.curve, true, true));
    library[r].Add(lib.fault == fault::none, le, lib.curve,
                   WithinTolerance(le, lib.curve, true, true));
  }

  std::cout << "region         fit    points     ok within   worst: mean "
               "(beyond rounding) sd skew kurt\n";
  for (int r = 0; r < 6; ++r) {
    if (library[r].points == 0) continue;
    PrintRow(korvath_test::kRegionNames[r], "jnsn_", library[r]);
    PrintRow(korvath_test::kRegionNames[r], "exact", exact[r]);
    for (const auto& [name, t] :
         {std::pair{"jnsn", library[r]}, std::pair{"exact", exact[r]}}) {
      char value[128];
      std::snprintf(value, sizeof value, "%d/%d/%d %.1e (%.1e) %.1e %.1e %.1e",
                    t.points, t.succeeded, t.within, t.worst.mean,
                    t.mean_beyond_rounding, t.worst.sd, t.worst.skew,
                    t.worst.kurt);
      std::string key = std::string(name) + "_" + korvath_test::kRegionNames[r];
      std::replace(key.begin(), key.end(), ' ', '_');
      RecordProperty(key, value);
    }
  }
  std::cout << "most Newton steps at a point: " << max_iterations << "\n";
}

// Moments with no curve, or none that doubles can hold: a fault with a
// message that names the argument. sd = 0 puts all mass at the mean
// exactly.
TEST(ExactFit, FaultsAndDegenerateMoments) {
  struct Case {
    double mean, sd, skew, kurt;
    fault expected;
    const char* named;
  };
  for (const Case& c : {Case{1, -1, 0.5, 4, fault::negative_sd, "sd"},
                        Case{1, 2, 0.5, 1.2, fault::impossible, "kurt"},
                        Case{0, 1, 0.3, 0, fault::impossible, "kurt"},
                        Case{1, 2, kNan, 4, fault::not_finite, "skew"},
                        Case{kNan, 2, 0.5, 4, fault::not_finite, "mean"},
                        Case{1, 2, -0.5, kNan, fault::not_finite, "kurt"},
                        Case{1, 2, -0.5, -1, fault::negative_kurt, "beta2"},
                        Case{0, 1e-310, 0.5, 4, fault::out_of_range, "sd"},
                        Case{5, 0, 3, 1, fault::impossible, "kurt"},
                        Case{0, 1, 1e15, 5e39, fault::out_of_range, "kurt"},
                        Case{0, 1, 1e20, 1e41, fault::out_of_range, "kurt"},
                        Case{3.5, 0, 0.7, 9, fault::none, ""}}) {
    SCOPED_TRACE(::testing::Message()
                 << "mean " << c.mean << " sd " << c.sd << " skew " << c.skew
                 << " kurt " << c.kurt);
    const korvath::ExactFitResult r =
        korvath::fit_exact(c.mean, c.sd, c.skew, c.kurt);
    EXPECT_EQ(r.fault, c.expected);
    EXPECT_EQ(r.status.iterations, 0);
    EXPECT_NE(r.message.find(c.named), std::string::npos) << r.message;
    if (c.expected == fault::none) {
      EXPECT_TRUE(r.status.converged);
      EXPECT_EQ(r.curve.type(), family::two_point);
      EXPECT_EQ(r.curve.xi(), 3.5);
      EXPECT_EQ(r.curve.lambda(), 3.5);
      EXPECT_EQ(r.curve.delta(), 0.0);
      EXPECT_EQ(r.status.max_error, 0.0);
    } else {
      EXPECT_FALSE(r.status.converged);
    }
  }
}

// Requests a curve can meet only barely, or not at all: the fit returns in
// bounded time, and converged means finite parameters within tolerance.
TEST(ExactFit, ExtremeRequestsReturnAndReportHonestly) {
  for (const auto& [skew, kurt] :
       {std::pair{1e8, 1.2154404690356792e16}, std::pair{3e5, 1e20},
        std::pair{-1e3, 1e6 + 1.5}, std::pair{0.0, 1e30},
        std::pair{50.0, 1e38}}) {
    SCOPED_TRACE(::testing::Message() << "skew " << skew << " kurt " << kurt);
    const korvath::ExactFitResult r = korvath::fit_exact(0, 1, skew, kurt);
    if (r.fault != fault::none) continue;
    const Curve& c = r.curve;
    EXPECT_TRUE(std::isfinite(c.gamma()) && std::isfinite(c.delta()) &&
                std::isfinite(c.lambda()) && std::isfinite(c.xi()));
    if (r.status.converged) {
      EXPECT_LE(r.status.max_error, 1e-4);
    }
  }
}

// Inside jnsn_'s tolerance bands, where it keeps an SL, normal or two-point
// curve, the exact fit returns the SU or SB curve with the moments.
TEST(ExactFit, TheBandsGetTheirOwnFamily) {
  struct Case {
    double skew, kurt;
    family expected;
  };
  const double line1 = lognormal_line_kurt(1.0);
  for (const Case& k :
       {Case{1, 4.838826, family::su}, Case{1, line1 + 0.004, family::su},
        Case{1, line1 - 0.004, family::sb}, Case{0.004, 3.006, family::su},
        Case{-0.004, 2.995, family::sb}, Case{0, 3.0001, family::su},
        Case{0.5, 1.25 + 0.005, family::sb},
        Case{-1.5, 3.25 + 0.002, family::sb}}) {
    SCOPED_TRACE(::testing::Message()
                 << "skew " << k.skew << " kurt " << k.kurt);
    const korvath::ExactFitResult r = korvath::fit_exact(1, 2, k.skew, k.kurt);
    ASSERT_EQ(r.fault, fault::none) << r.message;
    EXPECT_EQ(r.curve.type(), k.expected);
    EXPECT_TRUE(r.status.converged);
    const curve_moments m = truth(r.curve);
    const double tol = kTolerance + kSlack;
    EXPECT_NEAR(m.mean, 1, 2 * (tol + 2 * mean_floor(r.curve)));
    EXPECT_NEAR(m.sd, 2, 2 * tol);
    EXPECT_NEAR(m.skew, k.skew, tol);
    EXPECT_NEAR(m.kurt / k.kurt, 1, tol);
  }
  // The SU curve of skew 1, kurt 4.838826 for mean 1, sd 2.
  const korvath::ExactFitResult r = korvath::fit_exact(1, 2, 1, 4.838826);
  EXPECT_NEAR(r.curve.gamma(), -8.3186, 1e-3);
  EXPECT_NEAR(r.curve.delta(), 3.15535, 1e-4);
  EXPECT_NEAR(r.curve.lambda(), 0.83433, 1e-4);
  EXPECT_NEAR(r.curve.xi(), -5.0931, 1e-3);
}

// The moments of substitutes, far from the grid: strongly skewed SB curves
// just below the lognormal line and SU curves just above it, where jnsn_
// fails, and a kurtosis of 1000.
TEST(ExactFit, StronglySkewedMomentsBeyondTheGrid) {
  for (const auto& [skew, kurt] :
       {std::pair{5.0, 68.5}, std::pair{-8.0, 200.0}, std::pair{4.0, 41.015},
        std::pair{-6.0, 112.0}, std::pair{0.3, 1000.0}, std::pair{9.0, 82.5}}) {
    SCOPED_TRACE(::testing::Message() << "skew " << skew << " kurt " << kurt);
    const korvath::ExactFitResult r = korvath::fit_exact(0, 1, skew, kurt);
    EXPECT_TRUE(r.status.converged);
    const family expected =
        kurt > lognormal_line_kurt(skew * skew) ? family::su : family::sb;
    EXPECT_EQ(r.curve.type(), expected);
    const curve_moments m = truth(r.curve);
    EXPECT_LE(std::fabs(m.sd - 1), kTolerance + kSlack);
    EXPECT_LE(std::fabs(m.skew - skew), kTolerance + kSlack);
    EXPECT_LE(std::fabs(m.kurt - kurt) / kurt, kTolerance + kSlack);
  }
}

}  // namespace
