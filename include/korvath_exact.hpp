// korvath_exact.hpp - Johnson curves with exactly the requested four moments.
//
// The library's fits stop as soon as they are close: the SU fit once its
// beta1 is within 0.01 of skew^2, the SB fit once its single-precision
// corrections fall below 0.0001 (and near the lognormal line the noise of its
// float moments keeps it from getting there, so jnsn_ fits a substitute).
// fit_exact starts from the library's answer, which chooses the family and
// gives the starting shape, and refines the shape in double precision by a
// damped Newton iteration on exact skewness and kurtosis: SU moments in closed
// form, SB moments by Gauss-Legendre quadrature over the normal variate.
// Location and scale then follow in closed form from the mean and sd, and the
// parameters are rounded to the float Curve.
#pragma once

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "korvath.hpp"

namespace korvath {

// The first four moments of a distribution: mean, standard deviation,
// skewness (signed square root of beta1) and kurtosis (beta2, 3 for the
// normal).
struct Moments {
  double mean = 0.0;
  double sd = 0.0;
  double skew = 0.0;
  double kurt = 0.0;
};

// How an exact fit ended.
struct ExactStatus {
  // The refinement reached its tolerance: the double-precision shape matches
  // the requested skewness and kurtosis to 1e-10 (as a rule to 1e-13). The
  // SL, normal and two-point curves are set in closed form and always
  // converge. When it is false, the curve is jnsn_'s.
  bool converged = false;
  // Newton steps taken (0 for the closed-form families).
  int iterations = 0;
  // The largest error of the returned curve's moments, computed in double
  // from its float parameters: the largest of |mean error| / sd,
  // |sd error| / sd, |skewness error| and |kurtosis error| / kurt. A negative
  // kurt (the fit from three moments) leaves the kurtosis out. On the
  // lognormal line, at the normal point and in the boundary band the family
  // fixes the kurtosis (the normal curve the skewness too), and this error
  // includes their distance from the request.
  double max_error = std::numeric_limits<double>::quiet_NaN();
  // The family of the returned curve.
  korvath::family family = family::normal;
};

// An exactly fitted curve, the fault of the fit, and how the refinement
// ended. fault is that of jnsn_, except that a substitute (fault 3) that the
// refinement replaced by a curve of the moments' own family is fault::none.
struct ExactFitResult {
  Curve curve;
  korvath::fault fault = fault::none;
  ExactStatus status;
  bool has_curve() const {
    return fault == fault::none || fault == fault::substitute;
  }
};

namespace exact_detail {

inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The omega - 1 of the lognormal curves with skewness^2 b1, the root
// e >= 0 of e (e + 3)^2 = b1 ((w - 1)(w + 2)^2 = b1 with w = 1 + e). In
// t = w + 1 the equation is t^3 - 3 t - (2 + b1) = 0, which Cardano's formula
// solves as t = c + 1 / c with c^3 = a = 1 + b1 / 2 + sqrt(b1 + b1^2 / 4).
// Then e = t - 2 = (c - 1)^2 / c, and c - 1 = (a - 1) / (c^2 + c + 1) keeps
// its digits at small b1.
inline double lognormal_e(double b1) {
  const double am1 = 0.5 * b1 + std::sqrt(b1 + 0.25 * b1 * b1);
  const double c = std::cbrt(1.0 + am1);
  const double cm1 = am1 / (c * c + c + 1.0);
  return cm1 * cm1 / c;
}

// The kurtosis of the lognormal curve with omega = w: w^4 + 2 w^3 + 3 w^2 - 3.
inline double lognormal_kurt(double w) {
  return w * w * (3.0 + w * (2.0 + w)) - 3.0;
}

// The skewness and kurtosis of a shape and their derivatives in the two
// unknowns of a Newton iteration, (x0, x1).
struct ShapeValue {
  double skew = nan, kurt = nan;
  double skew_d[2] = {nan, nan};
  double kurt_d[2] = {nan, nan};
};

// The shape of the SU curve x = sinh(u), u = (z - gamma) / delta normal with
// mean -Omega and variance 1 / delta^2, in e = omega - 1 = expm1(1 / delta^2)
// and H = -Omega >= 0 (positive skewness). From E[exp(k u)] =
// omega^(k^2 / 2) exp(-k Omega), the central moments are
//   mu2 = e B / 2,                B = w cosh 2H + 1
//   mu3 = sqrt(w) e^2 A / 4,      A = w (w + 2) sinh 3H + 3 sinh H
//   mu4 = e^2 C / 8,  C = w^2 (w^4 + 2 w^3 + 3 w^2 - 3) cosh 4H
//                         + 4 w^2 (w + 2) cosh 2H + 3 (2 w + 1)
// with w = 1 + e, so skewness sqrt(w e / 2) A / B^1.5 and kurtosis C / (2 B^2)
// with no cancellation. The unknowns are x0 = ln e and x1 = q = exp(-2 H):
// near the lognormal line H grows without bound, while the shape is a smooth
// function of q down to q = 0.
inline ShapeValue su_shape(double ln_e, double q) {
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
  ShapeValue v;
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

// Gauss-Legendre rule of 10 points on [-1, 1]: nodes and weights of the
// positive half.
inline constexpr double gl_node[5] = {
    0.14887433898163121088, 0.43339539412924719080, 0.67940956829902440623,
    0.86506336668898451073, 0.97390652851717172008};
inline constexpr double gl_weight[5] = {
    0.29552422471475287017, 0.26926671930999635509, 0.21908636251598204400,
    0.14945134915058059315, 0.066671344308688137594};

// Moments of the standard SB variate y = 1 / (1 + exp(-(z - gamma) / delta))
// and the derivatives of its skewness and kurtosis in gamma and delta.
struct SbValue {
  double m1 = nan, mu2 = nan, skew = nan, kurt = nan;
  double skew_g = nan, skew_d = nan, kurt_g = nan, kurt_d = nan;
};

// The moments E[(y - c)^j], j = 1 ... 4, about the median c = y(0), and
// their derivatives, as integrals over z of phi(z) times a function of
// t = (z - gamma) / delta: dy/dgamma = -y (1 - y) / delta and
// dy/ddelta = -t y (1 - y) / delta. The central moments follow by the
// binomial shift to the mean m1 = c + E[y - c], which loses nothing since
// the median lies within a standard deviation of the mean.
//
// Composite 10-point Gauss-Legendre over [-9, U + 9], where U bounds the mode
// of phi(z) y^4 (the integrands fall off like a unit normal beyond their
// modes, so what is left out is below exp(-40) of them). The logistic has
// complex poles pi * delta from the real axis at z = gamma; panels of width
// 2 delta within 40 delta of gamma resolve it (about 1e-16), and panels of
// width 1 the normal factor elsewhere, where y is 0 or 1 to within exp(-40).
// gamma >= 0: the median of y is at most 1/2.
inline SbValue sb_moments(double gamma, double delta) {
  constexpr double half_width = 40.0, tail = 9.0;
  const double upper =
      std::min(4.0 / delta, gamma + delta * std::log1p(4.0 / delta) + 1.0);
  const double lo = -tail, hi = upper + tail;
  const double a = gamma / delta;
  const double c = 1.0 / (1.0 + std::exp(a));
  const double edge[4] = {lo, std::clamp(gamma - half_width * delta, lo, hi),
                          std::clamp(gamma + half_width * delta, lo, hi), hi};
  double s[13] = {};  // mass, E[d^j], E[d^(j-1) y q], E[d^(j-1) y q t]
  for (int seg = 0; seg < 3; ++seg) {
    const double len = edge[seg + 1] - edge[seg];
    if (len <= 0) continue;
    const double width = seg == 1 ? std::min(1.0, 2.0 * delta) : 1.0;
    const int panels = static_cast<int>(std::ceil(len / width));
    const double h = 0.5 * len / panels;
    for (int p = 0; p < panels; ++p) {
      const double mid = edge[seg] + (2 * p + 1) * h;
      for (int k = 0; k < 10; ++k) {
        const double z = mid + (k < 5 ? -h : h) * gl_node[k < 5 ? k : k - 5];
        const double wt = gl_weight[k < 5 ? k : k - 5] * h *
                          std::exp(-0.5 * z * z) * 0.39894228040143267794;
        const double t = (z - gamma) / delta;
        const double ex = std::exp(-t);
        const double y = 1.0 / (1.0 + ex),
                     yq = std::isinf(ex) ? 0.0 : y * y * ex;
        const double d = y - c;
        s[0] += wt;
        double dp = wt;  // wt d^(j-1)
        for (int j = 0; j < 4; ++j) {
          s[5 + j] += dp * yq;
          s[9 + j] += dp * yq * t;
          dp *= d;
          s[1 + j] += dp;
        }
      }
    }
  }
  // Moments about c, r[j] = E[(y - c)^j], and their derivatives in gamma
  // and delta.
  double r[5] = {1}, rg[5] = {0}, rd[5] = {0};
  for (int j = 1; j <= 4; ++j) {
    r[j] = s[j] / s[0];
    rg[j] = -j * s[4 + j] / (s[0] * delta);
    rd[j] = -j * s[8 + j] / (s[0] * delta);
  }
  // The central moments mu_k = E[(y - c - d)^k], d = r[1], by the binomial
  // shift, and the derivatives of skewness mu3 / mu2^1.5 and kurtosis
  // mu4 / mu2^2 from the derivatives dr of r.
  const double d = r[1];
  const double mu2 = r[2] - d * d;
  const double mu3 = r[3] - 3 * d * r[2] + 2 * d * d * d;
  const double mu4 = r[4] - 4 * d * r[3] + 6 * d * d * r[2] - 3 * d * d * d * d;
  const double sd = std::sqrt(mu2);
  SbValue v;
  v.m1 = c + d;
  v.mu2 = mu2;
  v.skew = mu3 / (mu2 * sd);
  v.kurt = mu4 / (mu2 * mu2);
  auto shape_derivatives = [&](const double* dr, double& skew_d,
                               double& kurt_d) {
    const double dd = dr[1];
    const double dmu2 = dr[2] - 2 * d * dd;
    const double dmu3 = dr[3] - 3 * (dd * r[2] + d * dr[2]) + 6 * d * d * dd;
    const double dmu4 = dr[4] - 4 * (dd * r[3] + d * dr[3]) +
                        6 * (2 * d * dd * r[2] + d * d * dr[2]) -
                        12 * d * d * d * dd;
    skew_d = (dmu3 - 1.5 * mu3 * dmu2 / mu2) / (mu2 * sd);
    kurt_d = (dmu4 - 2 * mu4 * dmu2 / mu2) / (mu2 * mu2);
  };
  shape_derivatives(rg, v.skew_g, v.kurt_g);
  shape_derivatives(rd, v.skew_d, v.kurt_d);
  return v;
}

// The SB shape in the Newton unknowns x0 = ln delta and x1 = gamma.
inline ShapeValue sb_shape(double ln_delta, double gamma) {
  const double delta = std::exp(ln_delta);
  const SbValue m = sb_moments(gamma, delta);
  ShapeValue v;
  v.skew = m.skew;
  v.kurt = m.kurt;
  v.skew_d[0] = delta * m.skew_d;  // d/d(ln delta) = delta d/ddelta
  v.kurt_d[0] = delta * m.kurt_d;
  v.skew_d[1] = m.skew_g;
  v.kurt_d[1] = m.kurt_g;
  return v;
}

// The result of a shape iteration.
struct Solution {
  double x0 = nan, x1 = nan;
  bool converged = false;
  int iterations = 0;
  double residual = std::numeric_limits<double>::infinity();
};

// The range of the second unknown, its value for a symmetric curve, a
// small move from there into the range, and the largest step it takes.
struct Range {
  double lo, hi, symmetric, off_symmetric, step;
};

// The residual of a shape: the skewness error and the relative kurtosis
// error, whichever is larger.
inline double residual(const ShapeValue& v, double skew, double kurt) {
  const double r =
      std::max(std::fabs(v.skew - skew), std::fabs(v.kurt - kurt) / kurt);
  return std::isnan(r) ? std::numeric_limits<double>::infinity() : r;
}

// The equations that the Newton iteration solves, with their Jacobian:
// ln(skewness / skew) = 0 and ln(height / target height) = 0, where the
// height kurt - skew^2 - 1 is the distance above the boundary line. Skewness
// and height grow about exponentially in the unknowns, so in their logarithms
// the equations stay close to linear far from the solution. A symmetric
// shape has only the second equation.
struct Equations {
  double f[2] = {0.0, 0.0};
  double j[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
  double size = std::numeric_limits<double>::infinity();
};

inline Equations equations(const ShapeValue& v, double skew, double kurt,
                           bool symmetric) {
  Equations e;
  const double h = v.kurt - v.skew * v.skew - 1;
  e.f[1] = std::log(h / (kurt - skew * skew - 1));
  for (int i = 0; i < 2; ++i) {
    e.j[1][i] = (v.kurt_d[i] - 2 * v.skew * v.skew_d[i]) / h;
  }
  if (!symmetric) {
    e.f[0] = std::log(v.skew / skew);
    for (int i = 0; i < 2; ++i) e.j[0][i] = v.skew_d[i] / v.skew;
  }
  const double size = std::max(std::fabs(e.f[0]), std::fabs(e.f[1]));
  if (!std::isnan(size)) e.size = size;
  return e;
}

// Damped Newton iteration for the (x0, x1) with shape(x0, x1) = (skew, kurt),
// skew >= 0, from a start. The step solves the linearised equations (for
// skew 0 the curve is symmetric: x1 stays at its symmetric value and only x0
// moves). It is cut to at most 1 in x0 and range.step in x1, and so that x1
// keeps a tenth of its distance from the lower end of its range and stays
// below the upper end; then it is halved until the equations' largest
// residual falls. The iteration ends when the skewness and relative
// kurtosis errors are below 1e-13, or when no step makes progress; it has
// converged if they are below 1e-10 by then (the rounding floor of the
// moments).
template <class Shape>
Solution newton(Shape shape, Range range, double x0, double x1, double skew,
                double kurt) {
  constexpr double tol = 1e-13, floor = 1e-10;
  constexpr int max_iterations = 60;
  const bool symmetric = skew == 0.0;
  if (symmetric) x1 = range.symmetric;
  // A skewed shape starts off the symmetric one, where ln skewness is -inf.
  if (!symmetric && x1 == range.symmetric) x1 += range.off_symmetric;
  x1 = std::clamp(x1, range.lo, range.hi);
  ShapeValue v = shape(x0, x1);
  Equations eq = equations(v, skew, kurt, symmetric);
  int it = 0;
  for (; it < max_iterations && residual(v, skew, kurt) > tol; ++it) {
    double d0 = -eq.f[1] / eq.j[1][0], d1 = 0.0;
    if (!symmetric) {
      const double det = eq.j[0][0] * eq.j[1][1] - eq.j[0][1] * eq.j[1][0];
      d0 = -(eq.j[1][1] * eq.f[0] - eq.j[0][1] * eq.f[1]) / det;
      d1 = -(eq.j[0][0] * eq.f[1] - eq.j[1][0] * eq.f[0]) / det;
    }
    if (!std::isfinite(d0) || !std::isfinite(d1)) break;
    const double cut =
        std::max({1.0, std::fabs(d0), std::fabs(d1) / range.step});
    d0 /= cut;
    d1 /= cut;
    bool lowered = false;
    for (double step = 1.0; step > 1e-9 && !lowered; step *= 0.5) {
      const double t0 = x0 + step * d0;
      const double t1 =
          std::clamp(x1 + step * d1, x1 - 0.9 * (x1 - range.lo), range.hi);
      const ShapeValue tv = shape(t0, t1);
      const Equations te = equations(tv, skew, kurt, symmetric);
      if (te.size < eq.size) {
        x0 = t0, x1 = t1, v = tv, eq = te;
        lowered = true;
      }
    }
    if (!lowered) break;
  }
  Solution sol;
  sol.x0 = x0;
  sol.x1 = x1;
  sol.iterations = it;
  sol.residual = residual(v, skew, kurt);
  sol.converged = sol.residual <= floor;
  return sol;
}

// The unknowns of the SU shape: ln(omega - 1) and q = exp(-2 |gamma| / delta).
inline constexpr Range su_range{1e-30, 1.0, 1.0, -1e-3, 1.0};
// The unknowns of the SB shape: ln delta and gamma >= 0.
inline constexpr Range sb_range{0.0, std::numeric_limits<double>::infinity(),
                                0.0, 1e-3, 0.5};

// A start for the SU shape of its own, where the library gave none: the w of
// the symmetric SU curve with the requested kurtosis, w^2 =
// sqrt(2 kurt - 2 - 2.8 b1) - 1 with a correction for b1, kept above the
// lognormal w for b1; then the q with the requested skewness at that w, by
// bisection in ln q (the skewness falls from the lognormal one at q = 0 to 0
// at q = 1).
inline Solution su_start(double skew, double kurt) {
  const double b1 = skew * skew, e_line = lognormal_e(b1);
  const double w2 = std::sqrt(std::max(2 * kurt - 2 - 2.8 * b1, 0.0)) - 1;
  double e = std::sqrt(std::max(w2, 0.0)) - 1;
  if (!(e > e_line * 1.001)) e = e_line * 1.001 + 1e-12;
  double lo = std::log(su_range.lo), hi = 0.0;  // ln q
  for (int i = 0; i < 60; ++i) {
    const double mid = 0.5 * (lo + hi);
    (su_shape(std::log(e), std::exp(mid)).skew > skew ? lo : hi) = mid;
  }
  Solution s;
  s.x0 = std::log(e);
  s.x1 = std::exp(0.5 * (lo + hi));
  return s;
}

// A start for the SB shape of its own, where the library fit failed: the
// first estimates of delta and gamma of the SB fit (closed-form
// approximations in |skew| and the kurtosis ratio r, 0 on the boundary line
// and 1 on the lognormal line), in double.
inline Solution sb_start(double skew, double kurt) {
  const double b1 = skew * skew, e = b1 + 1;
  const double w = 1 + lognormal_e(b1);
  const double r = (kurt - e) / (lognormal_kurt(w) - e);
  double c = 2;
  if (skew > 0.01) {
    const double d0 = 1 / std::sqrt(std::log(w));
    c = d0 < 0.64 ? 1.25 * d0
                  : 2 - 8.5245 / (d0 * (d0 * (d0 - 2.163) + 11.346));
  }
  const double f = std::min(r * c + 1, 2.95);
  const double d =
      f < 1.8 ? 0.8 * (f - 1) : (0.626 * f - 0.408) * std::pow(3 - f, -0.479);
  double g = 0;
  if (b1 >= 1e-4) {
    if (d <= 1) {
      g = (0.7466 * std::pow(d, 1.7973) + 0.5955) * std::pow(b1, 0.485);
    } else {
      const bool low = d <= 2.5;
      g = std::pow(b1, (low ? 0.4043 : 0.5291) + (low ? 0.0623 : 0.0124) * d) *
          (d * (1.0614 * d - 0.7077) + 0.9281);
    }
  }
  Solution s;
  s.x0 = std::log(d);
  s.x1 = g;
  return s;
}

// The mean, sd, skewness and kurtosis of a curve, in double from its float
// parameters: closed forms for SL, SU, normal and two-point, the quadrature
// for SB.
inline Moments moments_of(const Curve& c) {
  const double g = c.gamma, d = c.delta, lam = c.lambda, xi = c.xi;
  switch (c.type) {
    case family::normal:
      return {-g / d, 1 / std::fabs(d), 0.0, 3.0};
    case family::two_point: {
      // Weight p = delta on lambda, 1 - p on xi; all mass at one value has
      // no skewness or kurtosis.
      const double p = d, pq = p * (1 - p), span = lam - xi;
      const double m = (1 - p) * xi + p * lam;
      if (!(pq > 0)) return {m, 0.0, nan, nan};
      return {m, std::fabs(span) * std::sqrt(pq),
              (span < 0 ? -1 : 1) * (1 - 2 * p) / std::sqrt(pq),
              (1 - 3 * pq) / pq};
    }
    case family::sl: {
      // x = xi + lambda exp(u), u normal with mean -gamma / delta and
      // variance 1 / delta^2: a lognormal, mirrored for lambda = -1.
      const double e = std::expm1(1 / (d * d)), w = 1 + e;
      const double scale = std::exp(-g / d);
      return {xi + lam * std::sqrt(w) * scale, std::sqrt(w * e) * scale,
              lam * (w + 2) * std::sqrt(e), lognormal_kurt(w)};
    }
    case family::su: {
      const double e = std::expm1(1 / (d * d)), w = 1 + e, h = std::fabs(g / d);
      const ShapeValue v = su_shape(std::log(e), std::exp(-2 * h));
      const double sign = g > 0 ? -1.0 : 1.0;  // gamma < 0: positive skewness
      const double sd = lam * std::sqrt(0.5 * e * (w * std::cosh(2 * h) + 1));
      return {xi + sign * lam * std::sqrt(w) * std::sinh(h), sd, sign * v.skew,
              v.kurt};
    }
    case family::sb: {
      // gamma < 0 is the mirror image y -> 1 - y of the curve for -gamma.
      const SbValue v = sb_moments(std::fabs(g), d);
      const double sign = g < 0 ? -1.0 : 1.0;
      const double m1 = g < 0 ? 1 - v.m1 : v.m1;
      return {xi + lam * m1, lam * std::sqrt(v.mu2), sign * v.skew, v.kurt};
    }
  }
  return {nan, nan, nan, nan};
}

// The error measure of ExactStatus::max_error over the moments a family can
// match: all four for SU and SB, mean, sd and skewness for SL and two-point,
// mean and sd for the normal curve; family::su gives all four. A negative or
// NaN kurt leaves the kurtosis out. NaN moments count as infinitely wrong.
inline double moment_error(const Moments& got, double mean, double sd,
                           double skew, double kurt, family free = family::su) {
  double e = std::max(std::fabs(got.mean - mean), std::fabs(got.sd - sd)) / sd;
  if (free != family::normal) e = std::max(e, std::fabs(got.skew - skew));
  if (kurt >= 0 && (free == family::su || free == family::sb)) {
    e = std::max(e, std::fabs(got.kurt - kurt) / kurt);
  }
  return std::isnan(e) ? std::numeric_limits<double>::infinity() : e;
}

// The error of a curve beyond what the rounding of its location to float
// explains, for choosing between two curves. The mean of a curve is
// xi + (mean - xi), and float xi carries an error of up to half a unit in
// its last place in each of the two terms: for an SL curve of small
// skewness, or an SB curve of negative skewness close to the lognormal line
// (whose range lambda reaches 10^4 sd), that is more than 1e-6 of sd.
inline double excess_error(const Curve& c, const Moments& got, double mean,
                           double sd, double skew, double kurt, family free) {
  const double xi = c.type == family::normal ? 0.0 : double(c.xi);
  const double floor = 0x1p-24 * (std::fabs(xi) + std::fabs(mean - xi)) / sd;
  Moments shifted = got;
  shifted.mean =
      mean +
      std::copysign(std::max(std::fabs(got.mean - mean) - floor * sd, 0.0),
                    got.mean - mean);
  return moment_error(shifted, mean, sd, skew, kurt, free);
}

// The SL curve on the lognormal line for the skewness, in double: w from
// skew^2, delta = 1 / sqrt(ln w); then gamma and xi from the float delta so
// that the float curve has the requested sd and mean: the lognormal exp(u)
// has variance w (w - 1) exp(-2 gamma / delta) and mean
// sqrt(w) exp(-gamma / delta).
inline Curve sl_curve(double mean, double sd, double skew) {
  Curve c{family::sl};
  c.lambda = std::signbit(skew) ? -1.0f : 1.0f;
  c.delta =
      static_cast<float>(1 / std::sqrt(std::log1p(lognormal_e(skew * skew))));
  const double d = c.delta, e = std::expm1(1 / (d * d)), w = 1 + e;
  c.gamma = static_cast<float>(0.5 * d * std::log(w * e / (sd * sd)));
  c.xi = static_cast<float>(mean - c.lambda * std::sqrt(w) *
                                       std::exp(-double(c.gamma) / d));
  return c;
}

// The SU curve of the shape (ln e, q) for |skew|, turned to the sign of
// skew, with lambda and xi from the float gamma and delta.
inline Curve su_curve(double mean, double sd, double skew, double ln_e,
                      double q) {
  Curve c{family::su};
  const double delta = 1 / std::sqrt(std::log1p(std::exp(ln_e)));
  const double h = -0.5 * std::log(q);
  const double sign = skew < 0 ? -1.0 : 1.0;
  c.delta = static_cast<float>(delta);
  c.gamma = static_cast<float>(-sign * h * delta);
  const double d = c.delta, hf = std::fabs(double(c.gamma) / d);
  const double e = std::expm1(1 / (d * d)), w = 1 + e;
  c.lambda =
      static_cast<float>(sd / std::sqrt(0.5 * e * (w * std::cosh(2 * hf) + 1)));
  c.xi = static_cast<float>(mean - sign * double(c.lambda) * std::sqrt(w) *
                                       std::sinh(hf));
  return c;
}

// The SB curve of the shape (ln delta, gamma) for |skew|, mirrored for a
// negative skew (gamma -> -gamma, y -> 1 - y), with lambda and xi from the
// float gamma and delta.
inline Curve sb_curve(double mean, double sd, double skew, double ln_delta,
                      double gamma) {
  Curve c{family::sb};
  c.delta = static_cast<float>(std::exp(ln_delta));
  const float g = static_cast<float>(gamma);
  c.gamma = skew < 0 ? -g : g;
  const SbValue v = sb_moments(g, c.delta);
  c.lambda = static_cast<float>(sd / std::sqrt(v.mu2));
  c.xi = static_cast<float>(mean -
                            double(c.lambda) * (skew < 0 ? 1 - v.m1 : v.m1));
  return c;
}

// The normal curve: gamma = -mean / sd, delta = 1 / sd.
inline Curve normal_curve(double mean, double sd) {
  Curve c{family::normal};
  c.gamma = static_cast<float>(-mean / sd);
  c.delta = static_cast<float>(1 / sd);
  return c;
}

// The two-point curve with the mean, sd and skewness: the weight of the upper
// value p = (1 - skew / sqrt(skew^2 + 4)) / 2, the span sd / sqrt(p (1 - p)).
inline Curve two_point_curve(double mean, double sd, double skew) {
  Curve c{family::two_point};
  const double p = 0.5 * (1 - skew / std::sqrt(skew * skew + 4));
  const double span = sd / std::sqrt(p * (1 - p));
  c.gamma = 0.0f;
  c.delta = static_cast<float>(p);
  c.xi = static_cast<float>(mean - p * span);
  c.lambda = static_cast<float>(double(c.xi) + span);
  return c;
}

}  // namespace exact_detail

// The exact moments of a curve, in double from its float parameters.
inline Moments exact_moments(const Curve& c) {
  return exact_detail::moments_of(c);
}

// The Johnson curve with exactly these four moments, as far as float
// parameters allow.
//
// The family is jnsn_'s: SU above the lognormal line, SB below it, SL on it
// (within 0.01; the SL curve matches mean, sd and skewness, its kurtosis is
// the line's), normal at the normal point and two-point in the boundary band,
// the last three set in closed form in double. Where jnsn_ fitted a
// substitute (fault 3) or an SU curve that is not finite, the refinement fits
// the family of the moments instead: SB below the line, SU above it. The SU
// and SB shapes start from jnsn_'s curve, or where it gave none or the
// iteration from it fails, from starts of their own, and are refined by a
// damped Newton iteration on exact skewness and kurtosis.
//
// Of the refined curve and jnsn_'s, the one whose float parameters match the
// moments of the refined family better is returned (the refined one on a
// tie): jnsn_'s curve is as good where it is exact already up to rounding
// (the symmetric SU fit, the closed-form families). When the refinement did
// not converge, jnsn_'s curve is returned with status.converged false.
inline ExactFitResult fit_exact(double mean, double sd, double skew,
                                double kurt) {
  using namespace exact_detail;
  ExactFitResult out;
  const FitResult lib = fit(static_cast<float>(mean), static_cast<float>(sd),
                            static_cast<float>(skew), static_cast<float>(kurt));
  out.curve = lib.curve;
  out.fault = lib.fault;
  out.status.family = lib.curve.type;
  if (!lib.has_curve()) return out;
  const Moments lib_moments = moments_of(lib.curve);
  if (!(sd > 0) || !std::isfinite(mean) || !std::isfinite(sd) ||
      !std::isfinite(skew) || std::isinf(kurt)) {
    // sd = 0 puts all mass at the mean, exactly; other inputs (NaN,
    // infinities) have no exact curve.
    out.status.converged = sd == 0 && std::isfinite(mean);
    if (out.status.converged) out.status.max_error = 0;
    return out;
  }

  // The family of the refined curve: jnsn_'s, or where that is a substitute
  // or an SU curve that is not finite, the family of the moments.
  family target = lib.curve.type;
  if (lib.fault == fault::substitute ||
      !std::isfinite(
          moment_error(lib_moments, mean, sd, skew, kurt, family::normal))) {
    const double line = lognormal_kurt(1 + lognormal_e(skew * skew));
    target = kurt > line ? family::su : family::sb;
  }

  Curve refined;
  Solution sol;
  sol.converged = true;
  sol.iterations = 0;
  switch (target) {
    case family::normal:
      refined = normal_curve(mean, sd);
      break;
    case family::two_point:
      refined = two_point_curve(mean, sd, skew);
      break;
    case family::sl:
      refined = sl_curve(mean, sd, skew);
      break;
    case family::su:
    case family::sb: {
      const bool su = target == family::su;
      const double abs_skew = std::fabs(skew);
      auto solve = [&](double x0, double x1) {
        return su ? newton(su_shape, su_range, x0, x1, abs_skew, kurt)
                  : newton(sb_shape, sb_range, x0, x1, abs_skew, kurt);
      };
      sol = Solution{};
      if (lib.curve.type == target && lib.fault == fault::none) {
        const double g = std::fabs(double(lib.curve.gamma)),
                     d = lib.curve.delta;
        sol =
            su ? solve(std::log(std::expm1(1 / (d * d))), std::exp(-2 * g / d))
               : solve(std::log(d), g);
      }
      if (!sol.converged) {
        const Solution start =
            su ? su_start(abs_skew, kurt) : sb_start(abs_skew, kurt);
        const Solution again = solve(start.x0, start.x1);
        const int before = sol.iterations;
        if (!(sol.residual <= again.residual)) sol = again;
        sol.iterations = before + again.iterations;
      }
      refined = su ? su_curve(mean, sd, skew, sol.x0, sol.x1)
                   : sb_curve(mean, sd, skew, sol.x0, sol.x1);
      break;
    }
  }
  const Moments got = moments_of(refined);
  const bool better =
      excess_error(refined, got, mean, sd, skew, kurt, target) <=
      excess_error(lib.curve, lib_moments, mean, sd, skew, kurt, target);
  if (sol.converged && better) {
    out.curve = refined;
    out.fault = fault::none;
  }
  out.status.converged = sol.converged;
  out.status.iterations = sol.iterations;
  out.status.max_error = moment_error(
      sol.converged && better ? got : lib_moments, mean, sd, skew, kurt);
  out.status.family = out.curve.type;
  return out;
}

}  // namespace korvath
