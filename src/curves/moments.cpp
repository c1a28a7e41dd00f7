// SPDX-License-Identifier: MIT
// The moments of a curve.
#include "curves/moments.hpp"

#include <cmath>

#include "curves/check.hpp"
#include "curves/shape.hpp"

namespace korvath::curves {

korvath_moments moments_about_xi(const korvath_curve& c) {
  const double g = c.gamma, d = c.delta, lam = c.lambda, xi = c.xi;
  switch (c.family) {
    case KORVATH_NORMAL:
      return {-g / d, 1 / d, 0.0, 3.0};
    case KORVATH_TWO_POINT: {
      // Weight p = delta on lambda, 1 - p on xi; all mass at one value has
      // no skewness or kurtosis.
      const double p = d, pq = p * (1 - p), span = lam - xi;
      const double m = p * span;
      if (!(pq > 0) || span == 0) return {m, 0.0, nan, nan};
      return {m, std::fabs(span) * std::sqrt(pq),
              (span < 0 ? -1 : 1) * (1 - 2 * p) / std::sqrt(pq),
              (1 - 3 * pq) / pq};
    }
    case KORVATH_SL: {
      // x = xi + lambda exp(u), u normal with mean -gamma / delta and
      // variance 1 / delta^2: a lognormal, mirrored for lambda = -1.
      const double e = std::expm1(1 / (d * d)), w = 1 + e;
      const double scale = std::exp(-g / d);
      return {lam * std::sqrt(w) * scale, std::sqrt(w * e) * scale,
              lam * (w + 2) * std::sqrt(e), lognormal_kurt(w)};
    }
    case KORVATH_SU: {
      const su_moment_value v =
          su_moments(std::expm1(1 / (d * d)), std::fabs(g / d));
      const double sign = g > 0 ? -1.0 : 1.0;  // gamma < 0: positive skewness
      return {sign * lam * v.mean, lam * v.sd, sign * v.skew, v.kurt};
    }
    default: {  // SB; gamma < 0 is the mirror image y -> 1 - y
      const sb_value v = sb_moments(std::fabs(g), d);
      const double sign = g < 0 ? -1.0 : 1.0;
      const double m1 = g < 0 ? 1 - v.m1 : v.m1;
      return {lam * m1, lam * std::sqrt(v.mu2), sign * v.skew, v.kurt};
    }
  }
}

korvath_moments moments_of(const korvath_curve& c) {
  korvath_moments m = moments_about_xi(c);
  m.mean += c.xi;
  return m;
}

}  // namespace korvath::curves

extern "C" int korvath_curve_moments(const korvath_curve* c,
                                     korvath_moments* out) {
  if (c == nullptr || out == nullptr) return KORVATH_E_ARGUMENT;
  const int status = korvath::curves::check_curve(*c, nullptr, 0);
  if (status != KORVATH_OK) return status;
  *out = korvath::curves::moments_of(*c);
  return KORVATH_OK;
}
