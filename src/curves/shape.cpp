// SU and SB shapes in double precision, and the lognormal line.
#include "curves/shape.hpp"

#include <algorithm>
#include <cmath>

namespace korvath::curves {

// In t = w + 1 the equation (w - 1)(w + 2)^2 = b1 reads t^3 - 3 t - (2 + b1)
// = 0, which Cardano's formula solves as t = c + 1 / c with c^3 = a =
// 1 + b1 / 2 + sqrt(b1 + b1^2 / 4). Then e = t - 2 = (c - 1)^2 / c, and
// c - 1 = (a - 1) / (c^2 + c + 1) keeps its digits at small b1.
double lognormal_e(double b1) {
  const double am1 = 0.5 * b1 + std::sqrt(b1 + 0.25 * b1 * b1);
  const double c = std::cbrt(1.0 + am1);
  const double cm1 = am1 / (c * c + c + 1.0);
  return cm1 * cm1 / c;
}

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

// Gauss-Legendre rule of 10 points on [-1, 1]: nodes and weights of the
// positive half.
constexpr double gl_node[5] = {0.14887433898163121088, 0.43339539412924719080,
                               0.67940956829902440623, 0.86506336668898451073,
                               0.97390652851717172008};
constexpr double gl_weight[5] = {0.29552422471475287017, 0.26926671930999635509,
                                 0.21908636251598204400, 0.14945134915058059315,
                                 0.066671344308688137594};

constexpr double inv_sqrt_2pi = 0.39894228040143267794;

}  // namespace

// The moments E[(y - c)^j], j = 1 ... 4, about the median c = y(0), and
// their derivatives, as integrals over z of phi(z) times a function of
// t = (z - gamma) / delta: dy/dgamma = -y (1 - y) / delta and
// dy/ddelta = -t y (1 - y) / delta. The central moments follow by the
// binomial shift to the mean m1 = c + E[y - c], which loses nothing since
// the median lies within a standard deviation of the mean.
//
// Composite 10-point Gauss-Legendre over [-9, U + 9], where U bounds the mode
// of phi(z) y^4 (the integrands fall off like a unit normal beyond their
// modes, so what is left out is below exp(-40) of them), and never beyond
// z = 40, where phi(z) is below the least double. The logistic has complex
// poles pi * delta from the real axis at z = gamma; panels of width 2 delta
// within 40 delta of gamma resolve it (about 1e-16), and panels of width 1
// the normal factor elsewhere, where y is 0 or 1 to within exp(-40). So the
// rule has at most 49 + 40 + 49 panels, whatever gamma and delta are.
sb_value sb_moments(double gamma, double delta) {
  constexpr double half_width = 40.0, tail = 9.0, top = 40.0;
  const double upper =
      std::min(4.0 / delta, gamma + delta * std::log1p(4.0 / delta) + 1.0);
  const double lo = -tail, hi = std::min(upper + tail, top);
  const double a = gamma / delta;
  const double c = 1.0 / (1.0 + std::exp(a));
  const double edge[4] = {lo, std::clamp(gamma - half_width * delta, lo, hi),
                          std::clamp(gamma + half_width * delta, lo, hi), hi};
  double s[13] = {};  // mass, E[d^j], E[d^(j-1) y q], E[d^(j-1) y q t]
  for (int seg = 0; seg < 3; ++seg) {
    const double len = edge[seg + 1] - edge[seg];
    if (!(len > 0)) continue;  // empty, or NaN bounds
    const double width = seg == 1 ? std::min(1.0, 2.0 * delta) : 1.0;
    const int panels = static_cast<int>(std::ceil(std::min(len / width, 50.0)));
    const double h = 0.5 * len / panels;
    for (int p = 0; p < panels; ++p) {
      const double mid = edge[seg] + (2 * p + 1) * h;
      for (int k = 0; k < 10; ++k) {
        const double z = mid + (k < 5 ? -h : h) * gl_node[k < 5 ? k : k - 5];
        const double wt = gl_weight[k < 5 ? k : k - 5] * h *
                          std::exp(-0.5 * z * z) * inv_sqrt_2pi;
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
  sb_value v;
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

shape_value sb_shape(double ln_delta, double gamma) {
  const double delta = std::exp(ln_delta);
  const sb_value m = sb_moments(gamma, delta);
  shape_value v;
  v.skew = m.skew;
  v.kurt = m.kurt;
  v.skew_d[0] = delta * m.skew_d;  // d/d(ln delta) = delta d/ddelta
  v.kurt_d[0] = delta * m.kurt_d;
  v.skew_d[1] = m.skew_g;
  v.kurt_d[1] = m.kurt_g;
  return v;
}

}  // namespace korvath::curves
