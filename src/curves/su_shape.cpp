// SPDX-License-Identifier: MIT
// The SU shape in double precision: skewness and kurtosis with their
// derivatives, the one-dimensional solve for a shape, and the moments.
#include "curves/su_shape.hpp"

#include <algorithm>
#include <cmath>

namespace korvath::curves {

// The SU curve x = sinh(u), u = (z - gamma) / delta normal with mean -Omega
// and variance 1 / delta^2, in e = omega - 1 = expm1(1 / delta^2) and
// H = -Omega >= 0. From E[exp(k u)] = omega^(k^2 / 2) exp(-k Omega):
//   mu2 = e B / 2,                B = w cosh 2H + 1
//   mu3 = sqrt(w) e^2 A / 4,      A = w (w + 2) sinh 3H + 3 sinh H
//   mu4 = e^2 C / 8,  C = w^2 (w^4 + 2 w^3 + 3 w^2 - 3) cosh 4H
//                         + 4 w^2 (w + 2) cosh 2H + 3 (2 w + 1)
// with w = 1 + e: skewness sqrt(w e / 2) A / B^1.5, kurtosis C / (2 B^2),
// with no cancellation. Near the lognormal line H grows without bound,
// while the shape is a smooth function of q = exp(-2H) down to q = 0.
shape_value su_shape(double ln_e, double q) {
  const double e = std::exp(ln_e), w = 1.0 + e, h = -0.5 * std::log(q);
  const double s1 = std::sinh(h), c1 = std::cosh(h);
  const double s2 = std::sinh(2 * h), c2 = std::cosh(2 * h);
  const double s3 = std::sinh(3 * h), c3 = std::cosh(3 * h);
  const double s4 = std::sinh(4 * h), c4 = std::cosh(4 * h);
  const double p = lognormal_kurt(w), dp = w * (6.0 + w * (6.0 + 4.0 * w));
  const double a = w * (w + 2) * s3 + 3 * s1;
  const double b = w * c2 + 1;
  const double c = w * w * p * c4 + 4 * w * w * (w + 2) * c2 + 3 * (2 * w + 1);
  const double a_w = (2 * w + 2) * s3, a_h = 3 * w * (w + 2) * c3 + 3 * c1;
  const double b_w = c2, b_h = 2 * w * s2;
  const double c_w =
      (2 * w * p + w * w * dp) * c4 + 4 * w * (3 * w + 4) * c2 + 6;
  const double c_h = 4 * w * w * p * s4 + 8 * w * w * (w + 2) * s2;
  const double root = std::sqrt(0.5 * w * e) / (b * std::sqrt(b));
  shape_value v;
  v.skew = root * a;
  v.kurt = c / (2 * b * b);
  // d/d(ln e) = e d/dw; d/dq = -1 / (2 q) d/dH.
  v.skew_d[0] =
      root * (a * (0.5 * e / w + 0.5) + e * (a_w - 1.5 * a * b_w / b));
  v.kurt_d[0] = e * (c_w - 2 * c * b_w / b) / (2 * b * b);
  v.skew_d[1] = -root * (a_h - 1.5 * a * b_h / b) / (2 * q);
  v.kurt_d[1] = -(c_h - 2 * c * b_h / b) / (4 * b * b * q);
  return v;
}

namespace {

// A value with its derivative in one variable, for the Newton step of the
// SU solve.
struct dual {
  double v, d;
};
dual operator+(dual a, dual b) { return {a.v + b.v, a.d + b.d}; }
dual operator-(dual a, dual b) { return {a.v - b.v, a.d - b.d}; }
dual operator*(dual a, dual b) { return {a.v * b.v, a.d * b.v + a.v * b.d}; }
dual operator*(double a, dual b) { return {a * b.v, a * b.d}; }
dual operator+(double a, dual b) { return {a + b.v, b.d}; }
dual reciprocal(dual a) {
  const double r = 1 / a.v;
  return {r, -a.d * r * r};
}
dual sqrt(dual a) {
  const double r = std::sqrt(a.v);
  return {r, 0.5 * a.d / r};
}

// The skewness^2 of the SU curve of e = omega - 1 with kurtosis 3 + kappa,
// with its derivative in e, and s = cosh(2 Omega) - 1 as the ratio s_num /
// s_den of two non-negative numbers (s_den is 0 on the lognormal line).
struct su_point {
  dual b1;
  double s_num, s_den;
};

// For fixed kurtosis k = 3 + kappa, the SU curves of omega = w = 1 + e have
// c = cosh(2 Omega) at the root of the kurtosis equation C = 2 k B^2, a
// quadratic in c; in s = c - 1 >= 0 it reads K2 s^2 + K1 s + K0 = 0 with
//   K2 = 2 w^2 (p - kappa),  p = w^4 + 2 w^3 + 3 w^2 - 6
//                              = e (16 + e (15 + e (6 + e))),
//   K1 = 4 w (4 e + e^2 + p w - kappa (2 + e)),
//   K0 = (w + 1)^2 ((w^2 + 3) e (2 + e) - 2 kappa),
// every coefficient formed without the cancellation of 3 against 3 at the
// normal point. K2 > 0 above the lognormal e (where p = kappa) and K0 <= 0
// up to the symmetric e (where K0 = 0), so the root s >= 0 is taken from
// the form without cancellation, as s = a / b: a = sqrt(K1^2 - 4 K2 K0) - K1,
// b = 2 K2 for K1 < 0, and a = -2 K0, b = K1 + sqrt(...) otherwise. Then
//   b1 = w e s N^2 / (4 D^3),  N = w (w + 2) (3 + 2 s) + 3,  D = w (1 + s) + 1,
// and with N' = b N, D' = b D, linear in a and b, b1 = w e a N'^2 / (4 D'^3):
// one division, and finite on the line itself (b = 0), where it is the
// lognormal e (w + 2)^2.
su_point su_b1(double e_value, double kappa) {
  const dual e{e_value, 1};
  const dual w = 1.0 + e;
  const dual p = e * (16.0 + e * (15.0 + e * (6.0 + e)));
  const dual k2 = 2.0 * (w * w * (p + dual{-kappa, 0}));
  const dual k1 =
      4.0 * (w * (4.0 * e + e * e + p * w + dual{-kappa, 0} * (2.0 + e)));
  const dual wp1 = 1.0 + w;
  const dual k0 =
      wp1 * wp1 * ((3.0 + w * w) * e * (2.0 + e) + dual{-2 * kappa, 0});
  const dual root = sqrt(k1 * k1 - 4.0 * (k2 * k0));
  const bool negative = k1.v < 0;
  const dual a = negative ? root - k1 : -2.0 * k0;
  const dual b = negative ? 2.0 * k2 : k1 + root;
  const dual ww2 = w * (2.0 + w);
  const dual n = (3.0 * ww2 + dual{3, 0}) * b + 2.0 * (ww2 * a);
  const dual d = wp1 * b + w * a;
  const dual q = reciprocal(4.0 * (d * d * d));
  return {w * e * a * n * n * q, std::max(a.v, 0.0), std::max(b.v, 0.0)};
}

}  // namespace

// Newton steps on b1(e) = target from the symmetric e, where
// (w^2 + 3)(w^2 - 1) = 2 kappa: w^2 - 1 = 2 kappa / (sqrt(4 + 2 kappa) + 2),
// e = (w^2 - 1) / (w + 1), and b1 = 0. Each step stays inside the bracket
// that the signs of the residuals narrow; one that leaves it bisects
// instead. The lower end of the bracket is the lognormal e, the root of
// p(e) = kappa, found only when a step falls below it (p is increasing and
// convex, so Newton steps from above, from its upper bounds kappa / 16 and
// kappa^(1/4), fall to it monotonically). At most 100 steps of each.
su_root su_solve(double b1, double kurt) {
  su_root r;
  const double kappa = kurt - 3;
  if (!(kappa > 0) || !(b1 >= 0)) return r;
  const double u = 2 * kappa / (std::sqrt(4 + 2 * kappa) + 2);  // w^2 - 1
  double hi = u / (std::sqrt(1 + u) + 1);
  if (b1 == 0) {  // the symmetric curve
    r.e = hi;
    r.s = 0;
    r.converged = true;
    return r;
  }
  double lo = 0;  // the lognormal e, once known
  bool lo_known = false;
  // The first step from the symmetric e, where s = 0 and K0 = 0: there
  // ds/de = -K0' / K1 with K0' = 4 w (w + 1)^2 (w^2 + 1), and b1 = w e s
  // 9 (w + 1)^4 / (4 (w + 1)^3) to first order in s.
  double e = hi;
  {
    const double w = 1 + e, wp1 = w + 1;
    const double p = e * (16 + e * (15 + e * (6 + e)));
    const double slope = -2.25 * w * e * wp1 * wp1 * wp1 * (w * w + 1) /
                         (4 * e + e * e + p * w - kappa * (2 + e));
    e = hi + b1 / slope;
  }
  su_point f{{0.0, 0.0}, 0.0, 1.0}, best = f;  // b1 = 0 at hi
  double best_e = hi;
  int it = 0;
  for (; it < 100; ++it) {
    const double p = e * (16 + e * (15 + e * (6 + e)));
    if (!(p > kappa) || !(e < hi)) {
      if (!lo_known) {
        lo = std::min(kappa / 16, std::sqrt(std::sqrt(kappa)));
        for (int i = 0; i < 100; ++i) {
          const double q = lo * (16 + lo * (15 + lo * (6 + lo)));
          const double dq = 16 + lo * (30 + lo * (18 + 4 * lo));
          const double next = lo - (q - kappa) / dq;
          if (!(next < lo)) break;
          lo = next;
        }
        lo_known = true;
      }
      e = 0.5 * (lo + hi);
      continue;
    }
    f = su_b1(e, kappa);
    const double res = f.b1.v - b1;
    if (std::fabs(res) < std::fabs(best.b1.v - b1)) best = f, best_e = e;
    if (res > 0) {
      lo = e;  // b1 too large: e must grow
    } else {
      hi = e;
    }
    const double step = res / f.b1.d;
    if (std::fabs(res) <= 1e-12 * b1 || std::fabs(step) <= 1e-16 * e) break;
    double next = e - step;
    if (!(next > lo && next < hi)) {
      // At the rounding floor of b1 (near the symmetric curve, b1 is a
      // small difference) a step can point the wrong way.
      if (std::fabs(best.b1.v - b1) <= 1e-10 * b1) break;
      next = 0.5 * (lo + hi);
    }
    if (next == e || !(hi - lo > 4e-16 * hi)) break;
    e = next;
  }
  r.e = best_e;
  r.s = best.s_num / best.s_den;
  r.iterations = it + 1;
  r.converged = std::fabs(best.b1.v - b1) <= 1e-10 * b1;
  return r;
}

su_moment_value su_moments(double e, double h) {
  const double w = 1 + e;
  const double x = std::expm1(h);
  const double s1 = x * (x + 2) / (2 * (x + 1));  // sinh h
  const double c2 = 1 + 2 * s1 * s1;              // cosh 2h
  const double c4 = 2 * c2 * c2 - 1;              // cosh 4h
  const double s3 = s1 * (2 * c2 + 1);            // sinh 3h
  const double a = w * (w + 2) * s3 + 3 * s1;
  const double b = w * c2 + 1;
  const double c = w * w * lognormal_kurt(w) * c4 + 4 * w * w * (w + 2) * c2 +
                   3 * (2 * w + 1);
  su_moment_value v;
  v.mean = s1 == 0 ? 0.0 : std::sqrt(w) * s1;  // symmetric: 0, even for w inf
  v.sd = std::sqrt(0.5 * e * b);
  v.skew = std::sqrt(0.5 * w * e) * a / (b * std::sqrt(b));
  v.kurt = c / (2 * b * b);
  return v;
}

}  // namespace korvath::curves
