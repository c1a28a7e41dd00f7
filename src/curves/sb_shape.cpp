// SPDX-License-Identifier: MIT
// The SB shape in double precision: the moments of the standard SB variate
// by quadrature, with the derivatives of its skewness and kurtosis.
#include "curves/sb_shape.hpp"

#include <algorithm>
#include <cmath>

#include "curves/quadrature.hpp"

namespace korvath::curves {

// The moments E[(y - c)^j], j = 1 ... 4, about the median c = y(0), and
// their derivatives, as integrals over z of phi(z) times a function of
// t = (z - gamma) / delta: dy/dgamma = -y (1 - y) / delta and
// dy/ddelta = -t y (1 - y) / delta. The central moments follow by the
// binomial shift to the mean m1 = c + E[y - c], which loses nothing since
// the median lies within a standard deviation of the mean.
//
// The integrands are analytic but for the poles of the logistic, pi delta
// from the real axis at z = gamma. For delta >= 0.55 a Gauss-Hermite rule in
// z resolves them: 160 points for delta < 0.65, 128 below 0.85, 96 below 1,
// 64 below 1.5, 48 below 2.5 and 24 beyond, each within about 1e-13 of the
// moments (the error falls like exp(-c pi delta sqrt(n))). Next to the
// boundary (delta <= 0.25, |gamma| <= 5), panels that grow away from gamma,
// with the far tails, where y is 0 or 1, in closed form. Otherwise composite
// 10-point Gauss-Legendre over [-9, U + 9], where U bounds the mode of
// phi(z) y^4 (the integrands fall off like a unit normal beyond their modes,
// so what is left out is below exp(-40) of them), and never beyond z = 40,
// where phi(z) is below the least double. Panels of width 2 delta within 40
// delta of gamma resolve the poles (about 1e-16), and panels of width 1 the
// normal factor elsewhere, where y is 0 or 1 to within exp(-40). So the rule
// has at most 49 + 40 + 49 panels, whatever gamma and delta are (the graded
// rule at most 2 x 64).
sb_value sb_moments(double gamma, double delta) {
  constexpr double half_width = 40.0, tail = 9.0, top = 40.0;
  const double a = gamma / delta;
  const double c = 1.0 / (1.0 + std::exp(a));
  double s[13] = {};  // mass, E[d^j], E[d^(j-1) y q], E[d^(j-1) y q t]
  auto add = [&](double z, double wt) {
    const double t = (z - gamma) / delta;
    const double ex = std::exp(-t);
    const double y = 1.0 / (1.0 + ex), yq = std::isinf(ex) ? 0.0 : y * y * ex;
    // y - c without the cancellation of two numbers near 1/2 when delta is
    // large (the SB curves next to the normal point, where y - c is of the
    // order of 1 / delta): exp(-t0) - exp(-t) = exp(-t) expm1(z / delta),
    // t0 = -a, over the two denominators.
    const double d = delta >= 2.5 && std::fabs(a) < 40
                         ? ex * std::expm1(z / delta) * y * c
                         : y - c;
    s[0] += wt;
    double dp = wt;  // wt d^(j-1)
    for (int j = 0; j < 4; ++j) {
      s[5 + j] += dp * yq;
      s[9 + j] += dp * yq * t;
      dp *= d;
      s[1 + j] += dp;
    }
  };
  if (delta >= 0.55) {
    const int half = delta < 0.65   ? 80
                     : delta < 0.85 ? 64
                     : delta < 1.0  ? 48
                     : delta < 1.5  ? 32
                     : delta < 2.5  ? 24
                                    : 12;
    const double* node = half == 80   ? quadrature::gauss_hermite_160_node
                         : half == 64 ? quadrature::gauss_hermite_128_node
                         : half == 48 ? quadrature::gauss_hermite_96_node
                         : half == 32 ? quadrature::gauss_hermite_64_node
                         : half == 24 ? quadrature::gauss_hermite_48_node
                                      : quadrature::gauss_hermite_24_node;
    const double* weight = half == 80   ? quadrature::gauss_hermite_160_weight
                           : half == 64 ? quadrature::gauss_hermite_128_weight
                           : half == 48 ? quadrature::gauss_hermite_96_weight
                           : half == 32 ? quadrature::gauss_hermite_64_weight
                           : half == 24 ? quadrature::gauss_hermite_48_weight
                                        : quadrature::gauss_hermite_24_weight;
    for (int k = 0; k < half; ++k) {
      add(node[k], weight[k]);
      add(-node[k], weight[k]);
    }
  } else if (delta <= 0.25 && std::fabs(gamma) <= 5.0) {
    // Next to the boundary line: y is 0 or 1 to within exp(-50) beyond 50
    // delta from gamma, where the normal masses on either side are taken in
    // closed form (at least Phi(-5) of the distribution lies on the far side
    // of gamma, so what this neglects is below 1e-15 of every moment). In
    // the window, panels from gamma outwards grow from 2 delta by 1.6 up to
    // a width of 1: each panel's width is at most 0.6 of its distance from
    // the poles, which the 10-point rule resolves to far below 1e-16.
    const double reach = 50.0 * delta;
    const double lo = -tail, hi = top;
    const double below =
        0.5 * std::erfc((reach - gamma) * 0.70710678118654752440);
    const double above =
        0.5 * std::erfc((gamma + reach) * 0.70710678118654752440);
    const double ends[2][2] = {{below, -c}, {above, 1.0 - c}};
    for (const auto& [mass, d] : ends) {
      s[0] += mass;
      double dp = mass;
      for (int j = 0; j < 4; ++j) s[1 + j] += (dp *= d);
    }
    for (double side : {-1.0, 1.0}) {
      double x = 0;
      for (int k = 0; k < 64 && x < reach; ++k) {
        const double next =
            std::min(x + std::min(std::max(2.0 * delta, 0.6 * x), 1.0), reach);
        const double u = std::clamp(gamma + side * x, lo, hi),
                     v = std::clamp(gamma + side * next, lo, hi);
        x = next;
        const double h = 0.5 * (v - u), mid = 0.5 * (u + v);
        if (h == 0) continue;
        for (int n = 0; n < 10; ++n) {
          const double z =
              mid + (n < 5 ? -h : h) *
                        quadrature::gauss_legendre_10_node[n < 5 ? n : n - 5];
          add(z, quadrature::gauss_legendre_10_weight[n < 5 ? n : n - 5] *
                     std::fabs(h) * std::exp(-0.5 * z * z) *
                     quadrature::inv_sqrt_2pi);
        }
      }
    }
  } else {
    const double upper =
        std::min(4.0 / delta, gamma + delta * std::log1p(4.0 / delta) + 1.0);
    const double lo = -tail, hi = std::min(upper + tail, top);
    const double edge[4] = {lo, std::clamp(gamma - half_width * delta, lo, hi),
                            std::clamp(gamma + half_width * delta, lo, hi), hi};
    for (int seg = 0; seg < 3; ++seg) {
      const double len = edge[seg + 1] - edge[seg];
      if (!(len > 0)) continue;  // empty, or NaN bounds
      const double width = seg == 1 ? std::min(1.0, 2.0 * delta) : 1.0;
      const int panels =
          static_cast<int>(std::ceil(std::min(len / width, 50.0)));
      const double h = 0.5 * len / panels;
      for (int p = 0; p < panels; ++p) {
        const double mid = edge[seg] + (2 * p + 1) * h;
        for (int k = 0; k < 10; ++k) {
          const double z =
              mid + (k < 5 ? -h : h) *
                        quadrature::gauss_legendre_10_node[k < 5 ? k : k - 5];
          add(z, quadrature::gauss_legendre_10_weight[k < 5 ? k : k - 5] * h *
                     std::exp(-0.5 * z * z) * quadrature::inv_sqrt_2pi);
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

// gamma = -delta ln q: at fixed q, d/d(ln delta) = delta d/ddelta +
// gamma d/dgamma, and d/dq = -(delta / q) d/dgamma.
shape_value sb_shape_q(double ln_delta, double q) {
  const double delta = std::exp(ln_delta), gamma = -delta * std::log(q);
  const sb_value m = sb_moments(gamma, delta);
  shape_value v;
  v.skew = m.skew;
  v.kurt = m.kurt;
  v.skew_d[0] = delta * m.skew_d + gamma * m.skew_g;
  v.kurt_d[0] = delta * m.kurt_d + gamma * m.kurt_g;
  v.skew_d[1] = -(delta / q) * m.skew_g;
  v.kurt_d[1] = -(delta / q) * m.kurt_g;
  return v;
}

}  // namespace korvath::curves
