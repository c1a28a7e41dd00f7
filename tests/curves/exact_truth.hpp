// SPDX-License-Identifier: MIT
// How the exact fit's tests measure a returned curve: its moments by
// independent truth (closed forms for SU, SL, normal and two-point curves, a
// long double quadrature for SB) and their errors against the request.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "korvath.hpp"
#include "support/johnson_moments.hpp"
#include "support/sb_quadrature.hpp"

namespace korvath_test {

// The requested mean and sd: every curve of these tests is fitted with them.
inline constexpr double kMean = 1.0;
inline constexpr double kSd = 2.0;

// The moments of an SB curve (gamma, delta, lambda, xi) by some quadrature.
using sb_truth = curve_moments (*)(double, double, double, double);

// The moments of a returned curve by independent truth, the SB ones by sb.
inline curve_moments truth(const korvath::Curve& c,
                           sb_truth sb = korvath_test::sb_moments) {
  using korvath::family;
  const double g = c.gamma(), d = c.delta(), l = c.lambda(), x = c.xi();
  switch (c.type()) {
    case family::su:
      return su_moments(g, d, l, x);
    case family::sb:
      return sb(g, d, l, x);
    case family::sl:
      return sl_moments(g, d, l, x);
    case family::normal:  // z = gamma + delta (x - xi)
      return {x - g / d, 1 / d, 0, 3};
    case family::two_point: {
      const double pq = d * (1 - d);
      return {(1 - d) * x + d * l, (l - x) * std::sqrt(pq),
              (1 - 2 * d) / std::sqrt(pq), (1 - 3 * pq) / pq};
    }
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return {nan, nan, nan, nan};
}

// Moment errors: mean and sd relative to sd, skewness absolute, kurtosis
// relative (the measure of ExactStatus::max_error); NaN counts as infinite.
struct moment_errors {
  double mean = 0, sd = 0, skew = 0, kurt = 0;
  double max() const { return std::max({mean, sd, skew, kurt}); }
};

// The errors of moments m against the request (kMean, kSd, skew, kurt); a
// negative kurt (the fit from three moments) leaves the kurtosis out.
inline moment_errors measure(const curve_moments& m, double skew, double kurt) {
  moment_errors e{std::fabs(m.mean - kMean) / kSd, std::fabs(m.sd - kSd) / kSd,
                  std::fabs(m.skew - skew), 0};
  if (kurt >= 0) e.kurt = std::fabs(m.kurt - kurt) / kurt;
  for (double* v : {&e.mean, &e.sd, &e.skew, &e.kurt}) {
    if (std::isnan(*v)) *v = std::numeric_limits<double>::infinity();
  }
  return e;
}

// The location xi and the offset mean - xi each carry half a unit in their
// last place into the mean: for an SB curve of negative skewness next to the
// lognormal line, whose range lambda reaches 10^10 sd, that is 1e-6 of sd.
inline double mean_floor(const korvath::Curve& c) {
  return 0x1p-53 * (std::fabs(c.xi()) + std::fabs(kMean - c.xi())) / kSd;
}

// The tolerance of a converged exact fit, and a little for the evaluation of
// the reference moments.
inline constexpr double kTolerance = KORVATH_EXACT_TOLERANCE;
inline constexpr double kSlack = 2e-11;

}  // namespace korvath_test
