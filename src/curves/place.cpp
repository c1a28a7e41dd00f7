// SPDX-License-Identifier: MIT
// Shapes placed at a mean and sd, in double.
#include "curves/place.hpp"

#include <cmath>

#include "curves/shape.hpp"

namespace korvath::curves {

// The lognormal exp(u), u normal with mean -gamma / delta and variance
// 1 / delta^2, has variance w (w - 1) exp(-2 gamma / delta) and mean
// sqrt(w) exp(-gamma / delta), w = exp(1 / delta^2).
korvath_curve place_sl(double delta, double sign, double mean, double sd) {
  const double e = std::expm1(1 / (delta * delta)), w = 1 + e;
  // ln(w e / sd^2) in two logarithms, so that no square of sd under- or
  // overflows.
  const double gamma = 0.5 * delta * (std::log(w * e) - 2 * std::log(sd));
  const double lam = sign < 0 ? -1.0 : 1.0;
  const double xi = mean - lam * std::sqrt(w) * std::exp(-gamma / delta);
  return {KORVATH_SL, gamma, delta, lam, xi};
}

korvath_curve place_su(double gamma, double delta, double mean, double sd,
                       korvath_moments* moments) {
  const su_moment_value v =
      su_moments(std::expm1(1 / (delta * delta)), std::fabs(gamma / delta));
  const double sign = gamma > 0 ? -1.0 : 1.0;  // gamma < 0: positive skewness
  const double lambda = sd / v.sd;
  const double xi = mean - sign * lambda * v.mean;
  if (moments != nullptr) {
    *moments = {sign * lambda * v.mean, lambda * v.sd, sign * v.skew, v.kurt};
  }
  return {KORVATH_SU, gamma, delta, lambda, xi};
}

// gamma < 0 is the mirror image y -> 1 - y of the standard SB variate.
korvath_curve place_sb(double gamma, double delta, double mean, double sd,
                       korvath_moments* moments) {
  const sb_value v = sb_moments(std::fabs(gamma), delta);
  const double m1 = gamma < 0 ? 1 - v.m1 : v.m1;
  const double lambda = sd / std::sqrt(v.mu2);
  const double xi = mean - lambda * m1;
  if (moments != nullptr) {
    *moments = {lambda * m1, lambda * std::sqrt(v.mu2),
                (gamma < 0 ? -1 : 1) * v.skew, v.kurt};
  }
  return {KORVATH_SB, gamma, delta, lambda, xi};
}

korvath_curve place_normal(double mean, double sd) {
  return {KORVATH_NORMAL, 0.0, 1 / sd, 0.0, mean};
}

korvath_curve place_two_point(double mean, double sd, double skew) {
  if (!(sd > 0)) return {KORVATH_TWO_POINT, 0.0, 0.0, mean, mean};
  // With r = sqrt(skew^2 + 4): p = (r - skew) / (2 r), formed without
  // cancellation for a large positive skew, and p (1 - p) = 1 / r^2.
  const double r = std::hypot(skew, 2.0);
  const double p = skew > 0 ? 2 / (r * (r + skew)) : (r - skew) / (2 * r);
  const double span = sd * r;
  const double xi = mean - p * span;
  return {KORVATH_TWO_POINT, 0.0, p, xi + span, xi};
}

}  // namespace korvath::curves
