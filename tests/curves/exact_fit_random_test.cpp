// SPDX-License-Identifier: MIT
// The exact fit at 10,000 random points of the moment plane, far beyond the
// grid: |skew| up to 20 and kurt up to 10,000, from just above the boundary
// line through the SB region and across the lognormal line into the SU
// region. Every point either converges, and then the returned curve has the
// requested moments by independent truth (closed-form SU and SL moments, the
// long double SB quadrature), or says honestly that it has not: in both cases
// the error it reports is the error that the truth measures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <random>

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
using korvath_test::truth;

constexpr int kPoints = 10000;
constexpr double kMaxSkew = 20.0;
constexpr double kMaxKurt = 10000.0;

// A uniform double in [0, 1) from the top 53 bits, the same on every
// standard library (unlike std::uniform_real_distribution).
double Uniform(std::mt19937_64& rng) {
  return static_cast<double>(rng() >> 11) * 0x1p-53;
}

struct Request {
  double skew, kurt;
};

// skew uniform in [-20, 20]; the height kurt - skew^2 - 1 above the boundary
// log-uniform from 1e-3 up to the room left below kurt 10,000, so that the
// band next to the boundary, the SB region, the lognormal line and the SU
// region all get their share.
Request Draw(std::mt19937_64& rng) {
  const double skew = kMaxSkew * (2 * Uniform(rng) - 1);
  const double boundary = skew * skew + 1;
  const double lo = std::log(1e-3), hi = std::log(kMaxKurt - boundary);
  return {skew, boundary + std::exp(lo + (hi - lo) * Uniform(rng))};
}

// The moments of an SB curve in long double, as sb_moments of the support
// computes them (a 20-point Gauss-Legendre rule over [-14, mode of y^6 + 14],
// central moments integrated directly), but with its narrow panels only
// where the logistic turns: within 60 delta of gamma, panels of delta / 2;
// beyond, where y differs from 0 or 1 by less than exp(-60), panels of 1/2.
// The fit's SB curves next to the boundary line have delta down to 1e-5,
// for which panels of delta / 2 over the whole range would be millions.
// Where the narrow window misses the range, all panels are narrow.
// A negative gamma is the mirror image of the curve with -gamma, as in
// sb_moments.
curve_moments SbTruth(double gamma, double delta, double lambda, double xi) {
  using real = long double;
  const bool mirrored = gamma < 0;
  if (mirrored) gamma = -gamma;
  const auto& rule = korvath_test::sb_detail::legendre20();
  real from, to;
  korvath_test::sb_detail::support(gamma, delta, from, to);
  const real narrow = std::min<real>(0.5L, 0.5L * delta);
  const real lo = std::clamp<real>(gamma - 60 * real(delta), from, to);
  const real hi = std::clamp<real>(gamma + 60 * real(delta), from, to);
  const bool window = hi > lo;
  const real edge[4] = {from, window ? lo : from, window ? hi : to, to};
  auto integrate = [&](auto f) {
    real sum[3] = {0, 0, 0};
    for (int s = 0; s < 3; ++s) {
      const real len = edge[s + 1] - edge[s];
      if (!(len > 0)) continue;
      const real width = s == 1 || !window ? narrow : 0.5L;
      const long panels =
          std::max<long>(1, std::lround(std::ceil(len / width)));
      const real half = 0.5L * len / panels;
      for (long p = 0; p < panels; ++p) {
        const real mid = edge[s] + (2 * p + 1) * half;
        for (int j = 0; j < korvath_test::sb_detail::kNodes; ++j) {
          const real z = mid + half * rule.node[j];
          const real w = half * rule.weight[j] *
                         0.398942280401432677939946059934381868L *
                         std::exp(-0.5L * z * z);
          f(korvath_test::sb_detail::sb_variate(z, gamma, delta), w, sum);
        }
      }
    }
    return std::array<real, 3>{sum[0], sum[1], sum[2]};
  };
  const real m1 =
      integrate([](real y, real w, real* acc) { acc[0] += w * y; })[0];
  const auto c = integrate([m1](real y, real w, real* acc) {
    const real d = y - m1;
    acc[0] += w * d * d;
    acc[1] += w * d * d * d;
    acc[2] += w * d * d * d * d;
  });
  const real mu2 = c[0];
  const real skew = c[1] / (mu2 * std::sqrt(mu2));
  const real mean = mirrored ? xi + lambda * (1 - m1) : xi + lambda * m1;
  return {static_cast<double>(mean),
          static_cast<double>(lambda * std::sqrt(mu2)),
          static_cast<double>(mirrored ? -skew : skew),
          static_cast<double>(c[2] / (mu2 * mu2))};
}

TEST(ExactFitRandom, EveryPointConvergesOrSaysItHasNot) {
  std::mt19937_64 rng(20260417);
  int converged = 0, faults = 0;
  double worst_converged = 0;
  for (int i = 0; i < kPoints; ++i) {
    const Request q = Draw(rng);
    SCOPED_TRACE(::testing::Message()
                 << "point " << i << ": skew " << q.skew << " kurt " << q.kurt);
    const korvath::ExactFitResult r =
        korvath::fit_exact(kMean, kSd, q.skew, q.kurt);
    if (r.fault != fault::none) {
      // Only a curve that float parameters cannot hold may be missing.
      EXPECT_EQ(r.fault, fault::no_curve) << r.message;
      EXPECT_FALSE(r.status.converged);
      ++faults;
      continue;
    }
    const moment_errors e = measure(truth(r.curve, SbTruth), q.skew, q.kurt);
    EXPECT_NEAR(r.status.max_error, e.max(),
                kSlack + 2 * mean_floor(r.curve) + 1e-6 * e.max());
    if (!r.status.converged) {
      // The quadrature's noise floor: strongly skewed SB curves next to the
      // boundary line (delta about 1e-5) miss the skewness by up to a few
      // 1e-9 and say so.
      EXPECT_TRUE(std::fabs(q.skew) > 10 &&
                  q.kurt - (q.skew * q.skew + 1) < 0.01 &&
                  r.status.max_error < 1e-8)
          << "max_error " << r.status.max_error;
      continue;
    }
    ++converged;
    worst_converged =
        std::max({worst_converged, e.mean - 2 * mean_floor(r.curve), e.sd,
                  e.skew, e.kurt});
    const double tol = kTolerance + kSlack;
    EXPECT_LE(e.mean, tol + 2 * mean_floor(r.curve));
    EXPECT_LE(e.sd, tol);
    EXPECT_LE(e.skew, tol);
    EXPECT_LE(e.kurt, tol);
    // The family of the moments, but for the SL curve within reach of the
    // lognormal line.
    const double line = lognormal_line_kurt(q.skew * q.skew);
    if (!(std::fabs(q.kurt - line) <= kTolerance * q.kurt &&
          r.curve.type() == family::sl)) {
      EXPECT_EQ(r.curve.type(), q.kurt > line ? family::su : family::sb);
    }
  }
  std::cout << "converged " << converged << " of " << kPoints << " ("
            << 100.0 * converged / kPoints << " %), faults " << faults
            << ", largest error of a converged fit (the mean beyond rounding) "
            << worst_converged << "\n";
  RecordProperty("converged", converged);
  // 9,977 of the points converged to 1e-10 when the tolerance was set; the
  // rest are the strongly skewed SB curves at the boundary above.
  EXPECT_GE(converged, kPoints - 30);
}

}  // namespace
