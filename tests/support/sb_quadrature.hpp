// SPDX-License-Identifier: MIT
// Moments of SB curves by numerical integration over the normal variate, in
// long double: the reference for the SB moments and the SB fit.
//
// The standard SB variate is y = 1 / (1 + exp((gamma - z) / delta)) with z
// standard normal, so E[g(y)] is the integral of phi(z) g(y(z)) over the real
// line. For g(y) = y^i the logarithm of the integrand has second derivative
// at most -1 in z (log phi contributes -1 and log y is concave), so the
// integrand is unimodal and falls off at least as fast as a unit normal
// about its mode, which lies between 0 and i / delta. The central-moment
// integrands (y - c)^k phi(z) are bounded by phi(z). The integral is taken
// over [-14, 14 + the highest mode of y^6] (what is left out is below
// exp(-98) of the peak), cut into panels no wider than delta / 2 and 1 / 2,
// with a 20-point Gauss-Legendre rule in each. The logistic in y has its
// nearest complex poles pi * delta away from the real axis, so these panels
// resolve it with room to spare; the results agree with a rule of three
// times as many panels to about 1e-18 relative.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include "support/johnson_moments.hpp"  // curve_moments

namespace korvath_test {

namespace sb_detail {

using real = long double;

constexpr int kNodes = 20;

struct gauss_rule {
  std::array<real, kNodes> node, weight;  // on [-1, 1]
};

// Nodes and weights of the Gauss-Legendre rule: the roots of P_20 by Newton
// steps from the usual cosine guesses, weights 2 / ((1 - x^2) P'(x)^2).
inline const gauss_rule& legendre20() {
  static const gauss_rule rule = [] {
    gauss_rule r{};
    const real pi = 3.141592653589793238462643383279502884L;
    for (int j = 0; j < kNodes; ++j) {
      real x = std::cos(pi * (j + 0.75L) / (kNodes + 0.5L));
      real dp = 0;
      for (int it = 0; it < 100; ++it) {
        real p0 = 1, p1 = x;
        for (int n = 2; n <= kNodes; ++n) {
          const real p2 = ((2 * n - 1) * x * p1 - (n - 1) * p0) / n;
          p0 = p1;
          p1 = p2;
        }
        dp = kNodes * (x * p1 - p0) / (x * x - 1);
        const real step = p1 / dp;
        x -= step;
        if (std::fabs(step) < 1e-21L) break;
      }
      r.node[j] = x;
      r.weight[j] = 2 / ((1 - x * x) * dp * dp);
    }
    return r;
  }();
  return rule;
}

// y(z) of the standard SB variate.
inline real sb_variate(real z, real gamma, real delta) {
  return 1 / (1 + std::exp((gamma - z) / delta));
}

// The mode of phi(z) y(z)^i: the root of -z + (i / delta) (1 - y(z)), a
// decreasing function that is >= 0 at z = 0 and <= 0 at z = i / delta.
inline real power_mode(int i, real gamma, real delta) {
  real lo = 0, hi = i / delta;
  for (int it = 0; it < 200 && lo < hi; ++it) {
    const real mid = 0.5L * (lo + hi);
    if (mid == lo || mid == hi) break;
    const real slope = -mid + (i / delta) * (1 - sb_variate(mid, gamma, delta));
    (slope > 0 ? lo : hi) = mid;
  }
  return 0.5L * (lo + hi);
}

// Integrates phi(z) * f(y(z)) over [from, to]: f adds its values at one
// node, times the weight it is given, into six accumulators. refine > 1
// splits every panel further (for checking the rule against itself).
template <class Accumulate>
std::array<real, 6> integrate(real gamma, real delta, real from, real to,
                              Accumulate f, int refine = 1) {
  const gauss_rule& g = legendre20();
  const real width = std::min<real>(0.5L, 0.5L * delta) / refine;
  const long panels =
      std::max<long>(1, std::lround(std::ceil((to - from) / width)));
  const real half = 0.5L * (to - from) / panels;
  const real norm = 0.398942280401432677939946059934381868L;  // 1/sqrt(2 pi)
  std::array<real, 6> sum{};
  for (long p = 0; p < panels; ++p) {
    const real mid = from + (2 * p + 1) * half;
    std::array<real, 6> panel{};
    for (int j = 0; j < kNodes; ++j) {
      const real z = mid + half * g.node[j];
      const real w = g.weight[j] * norm * std::exp(-0.5L * z * z);
      f(sb_variate(z, gamma, delta), w, panel);
    }
    for (int i = 0; i < 6; ++i) sum[i] += half * panel[i];
  }
  return sum;
}

// The interval of integration. Every integrand is at most phi(z), and the
// raw-moment integrands have their modes in [0, mode of y^6], about which
// they fall off at least as fast as a unit normal; so [-14, mode6 + 14]
// leaves out less than exp(-98) of any of them.
inline void support(real gamma, real delta, real& from, real& to) {
  from = -14;
  to = power_mode(6, gamma, delta) + 14;
}

}  // namespace sb_detail

// E[y^i], i = 1 ... 6, of the standard SB variate with shape gamma and
// delta > 0, in long double.
// refine > 1 uses that many times as many panels.
inline std::array<long double, 6> sb_raw_moments_ld(double gamma, double delta,
                                                    int refine = 1) {
  using sb_detail::real;
  real from, to;
  sb_detail::support(gamma, delta, from, to);
  return sb_detail::integrate(
      gamma, delta, from, to,
      [](real y, real w, std::array<real, 6>& acc) {
        real term = w;
        for (int i = 0; i < 6; ++i) acc[i] += (term *= y);
      },
      refine);
}

// E[y^i], i = 1 ... 6 (element i - 1), rounded to double.
inline std::array<double, 6> sb_raw_moments(double gamma, double delta) {
  const auto m = sb_raw_moments_ld(gamma, delta);
  std::array<double, 6> out{};
  for (int i = 0; i < 6; ++i) out[i] = static_cast<double>(m[i]);
  return out;
}

// Mean, sd, skewness and kurtosis of the SB curve x = xi + lambda * y,
// lambda > 0. The central moments are integrated directly, as E[(y - m1)^k],
// rather than assembled from raw moments: for large delta the variate
// clusters near one value and the raw-moment forms would cancel away most
// of their digits. A negative gamma is taken as the mirror image 1 - y of the
// curve with -gamma, so that a variate next to 1 (gamma far below 0) keeps
// the digits of its distance from 1.
inline curve_moments sb_moments(double gamma, double delta, double lambda,
                                double xi) {
  using sb_detail::real;
  const bool mirrored = gamma < 0;
  if (mirrored) gamma = -gamma;
  const real m1 = sb_raw_moments_ld(gamma, delta)[0];
  real from, to;
  sb_detail::support(gamma, delta, from, to);
  const auto c = sb_detail::integrate(
      gamma, delta, from, to, [m1](real y, real w, std::array<real, 6>& acc) {
        const real d = y - m1;
        acc[0] += w * d * d;
        acc[1] += w * d * d * d;
        acc[2] += w * d * d * d * d;
      });
  const real mu2 = c[0];
  const real skew = c[1] / (mu2 * std::sqrt(mu2));
  const real mean = mirrored ? xi + lambda * (1 - m1) : xi + lambda * m1;
  return {static_cast<double>(mean),
          static_cast<double>(lambda * std::sqrt(mu2)),
          static_cast<double>(mirrored ? -skew : skew),
          static_cast<double>(c[2] / (mu2 * mu2))};
}

}  // namespace korvath_test
