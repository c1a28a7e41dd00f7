// SPDX-License-Identifier: MIT
//
// The four moments of a curve of the curve layer, in long double, from its
// parameters alone: the reference against which the fits are checked when
// the location is far from 0 or the spread far from 1. And the parameters of
// a curve in other units, to compare fits placed at different locations and
// scales.
//
// The mean is returned as its difference from a given origin (the requested
// mean), each term formed in long double: xi - origin, then the offset of
// the mean from xi. So a curve at 1e12 with sd 1e-3 keeps the digits of its
// mean error, which a double mean would round away.
//
//   SU  z = gamma + delta asinh((x - xi) / lambda): x = xi + lambda sinh(u)
//       with u = (z - gamma) / delta normal, mean -Omega = -gamma / delta and
//       variance 1 / delta^2. With w = exp(1 / delta^2), E[exp(k u)] =
//       w^(k^2 / 2) exp(-k Omega), which gives
//         E sinh u = -w^(1/2) sinh Omega
//         mu2 = (w - 1) (w cosh 2 Omega + 1) / 2
//         mu3 = -w^(1/2) (w - 1)^2 (w (w + 2) sinh 3 Omega + 3 sinh Omega) / 4
//         mu4 = (w - 1)^2 (w^2 (w^4 + 2 w^3 + 3 w^2 - 3) cosh 4 Omega
//               + 4 w^2 (w + 2) cosh 2 Omega + 3 (2 w + 1)) / 8
//       (checked against a 40-digit quadrature of the definition), w - 1 by
//       expm1 so that the large delta of a curve near the normal keeps its
//       digits.
//   SL  z = lambda (gamma + delta ln(lambda (x - xi))): x = xi + lambda e^u,
//       u = (lambda z - gamma) / delta, the lognormal e^u with mean
//       w^(1/2) e^-Omega, variance w (w - 1) e^(-2 Omega), skewness
//       (w + 2) (w - 1)^(1/2) and kurtosis w^4 + 2 w^3 + 3 w^2 - 3; lambda =
//       -1 mirrors it.
//   SB  by the long double quadrature of tests/support/sb_quadrature.hpp,
//       the central moments integrated directly, a negative gamma taken as
//       the mirror image of the curve with -gamma.
//   normal  z = gamma + delta (x - xi): mean xi - gamma / delta, sd 1 / delta.
//   two-point  xi with probability 1 - delta, lambda with probability delta:
//       mean xi + delta (lambda - xi), sd |lambda - xi| (delta (1 - delta))^(1/2),
//       skewness sign(lambda - xi) (1 - 2 delta) / (delta (1 - delta))^(1/2),
//       kurtosis 1 / (delta (1 - delta)) - 3.
#pragma once

#include <array>
#include <cmath>

#include "korvath_curves.h"
#include "support/sb_quadrature.hpp"

namespace curves_test {

struct ld_moments {
  long double mean_offset;  // mean - origin
  long double sd, skew, kurt;
};

inline ld_moments su_moments_ld(long double g, long double d, long double l,
                                long double xi, long double origin) {
  const long double wm1 = std::expm1(1 / (d * d));
  const long double w = 1 + wm1;
  const long double om = g / d;
  const long double rw = std::sqrt(w);
  const long double m1 = -rw * std::sinh(om);
  const long double mu2 = wm1 * (w * std::cosh(2 * om) + 1) / 2;
  const long double mu3 =
      -rw * wm1 * wm1 * (w * (w + 2) * std::sinh(3 * om) + 3 * std::sinh(om)) /
      4;
  const long double mu4 =
      wm1 * wm1 *
      (w * w * (w * w * w * w + 2 * w * w * w + 3 * w * w - 3) *
           std::cosh(4 * om) +
       4 * w * w * (w + 2) * std::cosh(2 * om) + 3 * (2 * w + 1)) /
      8;
  return {(xi - origin) + l * m1, l * std::sqrt(mu2),
          mu3 / (mu2 * std::sqrt(mu2)), mu4 / (mu2 * mu2)};
}

inline ld_moments sl_moments_ld(long double g, long double d, long double l,
                                long double xi, long double origin) {
  const long double wm1 = std::expm1(1 / (d * d));
  const long double w = 1 + wm1;
  const long double scale = std::exp(-g / d);
  return {(xi - origin) + l * std::sqrt(w) * scale, std::sqrt(w * wm1) * scale,
          l * (w + 2) * std::sqrt(wm1),
          w * w * w * w + 2 * w * w * w + 3 * w * w - 3};
}

inline ld_moments sb_moments_ld(double g, double d, long double l,
                                long double xi, long double origin) {
  using korvath_test::sb_detail::real;
  const bool mirrored = g < 0;
  if (mirrored) g = -g;
  const real m1 = korvath_test::sb_raw_moments_ld(g, d)[0];
  real from, to;
  korvath_test::sb_detail::support(g, d, from, to);
  const auto c = korvath_test::sb_detail::integrate(
      g, d, from, to, [m1](real y, real w, std::array<real, 6>& acc) {
        const real e = y - m1;
        acc[0] += w * e * e;
        acc[1] += w * e * e * e;
        acc[2] += w * e * e * e * e;
      });
  const real skew = c[1] / (c[0] * std::sqrt(c[0]));
  return {(xi - origin) + l * (mirrored ? 1 - m1 : m1), l * std::sqrt(c[0]),
          mirrored ? -skew : skew, c[2] / (c[0] * c[0])};
}

// The moments of any curve; origin is subtracted from the mean.
inline ld_moments moments_ld(const korvath_curve& c, double origin) {
  const long double g = c.gamma, d = c.delta, l = c.lambda, xi = c.xi;
  const long double o = origin;
  switch (c.family) {
    case KORVATH_SU:
      return su_moments_ld(g, d, l, xi, o);
    case KORVATH_SL:
      return sl_moments_ld(g, d, l, xi, o);
    case KORVATH_SB:
      return sb_moments_ld(c.gamma, c.delta, l, xi, o);
    case KORVATH_NORMAL:
      return {(xi - o) - g / d, 1 / d, 0, 3};
    default: {
      const long double pq = d * (1 - d);
      const long double gap = l - xi;
      return {(xi - o) + d * gap, std::fabs(gap) * std::sqrt(pq),
              (gap > 0 ? 1 : -1) * (1 - 2 * d) / std::sqrt(pq), 1 / pq - 3};
    }
  }
}

// The double rounding of a curve's location, in units of sd: what its mean
// may be off by although every parameter is the double nearest its ideal
// value. The mean is xi plus an offset of the size of mean - xi, so
// 2^-52 (|xi| + |mean - xi|); for a two-point curve both values are
// locations, and the gap between them (hence the sd) carries their
// rounding too: 2^-52 (|xi| + |lambda|).
inline double location_rounding(const korvath_curve& c, double mean,
                                double sd) {
  if (c.family == KORVATH_TWO_POINT) {
    return std::ldexp(std::fabs(c.xi) + std::fabs(c.lambda), -52) / sd;
  }
  return std::ldexp(std::fabs(c.xi) + std::fabs(mean - c.xi), -52) / sd;
}

// The parameters of the same curve for the variable (x - origin) / scale, in
// long double: the shape of a fit apart from its placement. gamma and delta
// are the shape itself for SU and SB; an SL curve carries its scale in gamma
// (gamma + delta ln(scale) is the one in the new units), the normal curve in
// delta (delta scale); a two-point curve has two values (lambda and xi) and
// a weight (delta).
struct standard_curve {
  long double gamma, delta, lambda, xi;
};

inline standard_curve standardise(const korvath_curve& c, long double origin,
                                  long double scale) {
  const long double g = c.gamma, d = c.delta, l = c.lambda, xi = c.xi;
  const long double x0 = (xi - origin) / scale;
  switch (c.family) {
    case KORVATH_SL:
      return {g + d * std::log(scale), d, l, x0};
    case KORVATH_NORMAL:
      return {g, d * scale, 0, x0};
    case KORVATH_TWO_POINT:
      return {g, d, (l - origin) / scale, x0};
    default:
      return {g, d, l / scale, x0};
  }
}

// The lognormal line kurt(skew) = w^4 + 2 w^3 + 3 w^2 - 3 with w >= 1 the
// root of (w - 1) (w + 2)^2 = skew^2, in long double (whose range holds
// skew^2 for skew down to 1e-300). Cardano's formula for t = w + 1,
// t^3 - 3 t - (2 + b1) = 0, gives t = c + 1 / c, c = cbrt(a), a = 1 + b1 / 2
// + sqrt(b1 + b1^2 / 4); w - 1 = (c - 1)^2 / c with c - 1 = (a - 1) / (c^2 +
// c + 1), free of cancellation at small b1. Returns kurt - 3, which keeps
// its digits where kurt itself rounds to 3: with v = w - 1, kurt - 3 =
// v (16 + 15 v + 6 v^2 + v^3).
inline long double lognormal_excess_ld(long double skew) {
  const long double b1 = skew * skew;
  const long double am1 = b1 / 2 + std::sqrt(b1 + b1 * b1 / 4);
  const long double c = std::cbrt(1 + am1);
  const long double cm1 = am1 / (c * c + c + 1);
  const long double v = cm1 * cm1 / c;
  return v * (16 + v * (15 + v * (6 + v)));
}

}  // namespace curves_test
