// SPDX-License-Identifier: MIT
// Closed-form moments of SU and SL curves, in double, and the lognormal line.
//
// An SU curve is x = xi + lambda * sinh((z - gamma) / delta) and an SL curve
// x = xi + lambda * exp((lambda * z - gamma) / delta) (lambda = +1 or -1, the
// direction), with z standard normal. With omega = exp(1 / delta^2) and
// Omega = gamma / delta, u = (z - gamma) / delta is normal with mean -Omega
// and variance 1 / delta^2, so E[exp(k * u)] = omega^(k^2 / 2) * exp(-k Omega)
// and every moment of sinh(u) and exp(u) follows in closed form.
#pragma once

#include <cmath>

namespace korvath_test {

// Mean, standard deviation, skewness (signed square root of beta1) and
// kurtosis (beta2, 3 for the normal) of a distribution.
struct curve_moments {
  double mean, sd, skew, kurt;
};

// Moments of the SU curve x = xi + lambda * sinh((z - gamma) / delta),
// lambda > 0, delta > 0:
//   E[sinh u] = -omega^(1/2) sinh(Omega)
//   mu2 = (omega - 1) (omega cosh(2 Omega) + 1) / 2
//   mu3 = -omega^(1/2) (omega - 1)^2
//         (omega (omega + 2) sinh(3 Omega) + 3 sinh(Omega)) / 4
//   mu4 = (omega - 1)^2 (omega^2 (omega^4 + 2 omega^3 + 3 omega^2 - 3)
//         cosh(4 Omega) + 4 omega^2 (omega + 2) cosh(2 Omega)
//         + 3 (2 omega + 1)) / 8
// for the standard variate sinh(u); lambda scales and xi shifts. The factor
// omega - 1 is formed with expm1 so that large delta keeps its precision.
inline curve_moments su_moments(double gamma, double delta, double lambda,
                                double xi) {
  const double wm1 = std::expm1(1.0 / (delta * delta));  // omega - 1
  const double w = 1.0 + wm1;
  const double om = gamma / delta;  // Omega
  const double rw = std::sqrt(w);
  const double mean = -rw * std::sinh(om);
  const double mu2 = 0.5 * wm1 * (w * std::cosh(2 * om) + 1);
  const double mu3 = -0.25 * rw * wm1 * wm1 *
                     (w * (w + 2) * std::sinh(3 * om) + 3 * std::sinh(om));
  const double mu4 =
      0.125 * wm1 * wm1 *
      (w * w * (w * w * w * w + 2 * w * w * w + 3 * w * w - 3) *
           std::cosh(4 * om) +
       4 * w * w * (w + 2) * std::cosh(2 * om) + 3 * (2 * w + 1));
  return {xi + lambda * mean, lambda * std::sqrt(mu2),
          mu3 / (mu2 * std::sqrt(mu2)), mu4 / (mu2 * mu2)};
}

// Moments of the SL curve x = xi + lambda * exp((lambda * z - gamma) / delta)
// with lambda = +1 (bounded below by xi) or -1 (bounded above): the lognormal
// exp(u) has mean omega^(1/2) exp(-Omega), variance
// omega (omega - 1) exp(-2 Omega), skewness (omega + 2) (omega - 1)^(1/2) and
// kurtosis omega^4 + 2 omega^3 + 3 omega^2 - 3; lambda = -1 mirrors the
// curve, which turns the sign of the mean offset and of the skewness.
inline curve_moments sl_moments(double gamma, double delta, double lambda,
                                double xi) {
  const double wm1 = std::expm1(1.0 / (delta * delta));  // omega - 1
  const double w = 1.0 + wm1;
  const double scale = std::exp(-gamma / delta);
  return {xi + lambda * std::sqrt(w) * scale, std::sqrt(w * wm1) * scale,
          lambda * (w + 2) * std::sqrt(wm1),
          w * w * w * w + 2 * w * w * w + 3 * w * w - 3};
}

// The w >= 1 that solves (w - 1) (w + 2)^2 = b1, the omega of the lognormal
// curves with skewness^2 b1. Cardano's formula for the depressed cubic in
// t = w + 1, t^3 - 3 t - (2 + b1) = 0, gives t = c + 1 / c with
// c = cbrt(a), a = 1 + b1/2 + sqrt(b1 + b1^2 / 4) (the two cube roots of the
// formula multiply to 1). So w - 1 = c + 1/c - 2 = (c - 1)^2 / c, with
// c - 1 = (a - 1) / (c^2 + c + 1): no cancellation at small b1.
inline double lognormal_omega(double b1) {
  const double am1 = 0.5 * b1 + std::sqrt(b1 + 0.25 * b1 * b1);  // a - 1
  const double c = std::cbrt(1 + am1);
  const double cm1 = am1 / (c * c + c + 1);
  return 1 + cm1 * cm1 / c;
}

// The kurtosis of the lognormal curves with skewness^2 b1: the lognormal
// line w^4 + 2 w^3 + 3 w^2 - 3 of the moment plane. SU curves lie above it.
inline double lognormal_line_kurt(double b1) {
  const double w = lognormal_omega(b1);
  return w * w * w * w + 2 * w * w * w + 3 * w * w - 3;
}

}  // namespace korvath_test
