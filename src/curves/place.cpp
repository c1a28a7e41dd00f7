// SPDX-License-Identifier: MIT
// Shapes placed at a mean and sd, in double.
#include "curves/place.hpp"

#include <cmath>

#include "curves/family.hpp"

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

// The family's moments of the shape with lambda 1 about xi = 0 give the
// scale lambda = sd / (their sd) and the location xi = mean - lambda (their
// mean); the signs of the mirrored shapes are exact factors, so the moments
// of the placed curve are lambda times those of the shape.
namespace {

template <class Family>
korvath_curve place_shape(std::int32_t code, double gamma, double delta,
                          double mean, double sd, korvath_moments* moments) {
  const korvath_moments unit = Family::moments({code, gamma, delta, 1.0, 0.0});
  const double lambda = sd / unit.sd;
  const double xi = mean - lambda * unit.mean;
  if (moments != nullptr) {
    *moments = {lambda * unit.mean, lambda * unit.sd, unit.skew, unit.kurt};
  }
  return {code, gamma, delta, lambda, xi};
}

}  // namespace

korvath_curve place_su(double gamma, double delta, double mean, double sd,
                       korvath_moments* moments) {
  return place_shape<su>(KORVATH_SU, gamma, delta, mean, sd, moments);
}

// gamma < 0 is the mirror image y -> 1 - y of the standard SB variate.
korvath_curve place_sb(double gamma, double delta, double mean, double sd,
                       korvath_moments* moments) {
  return place_shape<sb>(KORVATH_SB, gamma, delta, mean, sd, moments);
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
