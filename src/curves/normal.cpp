// SPDX-License-Identifier: MIT
// The standard normal distribution function, its logarithm and its inverse.
//
// Phi(z) = erfc(-z / sqrt 2) / 2: erfc keeps its relative accuracy deep in
// its upper tail, so Phi is accurate in the lower tail and the upper tail is
// Phi(-z). Below z = -37, where Phi nears the double range, ln Phi comes from
// the asymptotic series Phi(z) = phi(z) / |z| (1 - 1/z^2 + 3/z^4 - ...).
//
// The quantile is Wichura's AS 241 (relative error about 1e-16; measured
// against 40-digit values at most 1.44 units of the rounding scale of the
// test table, and below 1e-14 relative from 4.9e-324 to 1 - 1e-16); for p
// below 1e-300, where p has few digits left, Newton steps on
// ln Phi(x) - ln p finish it.
#include "curves/normal.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

#include "curves/vector/as241.hpp"

namespace korvath::curves {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double sqrt1_2 = 0.70710678118654752440;   // 1 / sqrt(2)
constexpr double sqrt_2pi = 2.50662827463100050242;  // sqrt(2 pi)
constexpr double ln_sqrt_2pi = 0.91893853320467274178;

// ln Phi(z) for z <= -37 by the asymptotic series: eight terms, the last
// below 2e-26 there.
double logcdf_far_tail(double z) {
  const double r = 1.0 / (z * z);
  double term = 1.0, sum = 1.0;
  for (int k = 1; k <= 8; ++k) {
    term *= -(2.0 * k - 1.0) * r;
    sum += term;
  }
  return -0.5 * z * z - ln_sqrt_2pi - std::log(-z) + std::log(sum);
}

// Wichura's algorithm AS 241, its coefficients from the one table that the
// lane kernels read too.
using as241::central_den;
using as241::central_num;
using as241::far_den;
using as241::far_num;
using as241::near_den;
using as241::near_num;

// c[0] + c[1] x + ... + c[N-1] x^(N-1) by Horner's rule.
template <std::size_t N>
double polynomial(const double (&c)[N], double x) {
  double s = c[N - 1];
  for (std::size_t i = N - 1; i-- > 0;) s = s * x + c[i];
  return s;
}

// AS 241 for 0 < p < 1.
double ppnd16(double p) {
  const double q = p - 0.5;
  if (std::fabs(q) <= 0.425) {
    const double r = 0.180625 - q * q;
    return q * polynomial(central_num, r) / polynomial(central_den, r);
  }
  double r = std::sqrt(-std::log(q < 0 ? p : 1.0 - p));
  double x;
  if (r <= 5.0) {
    r -= 1.6;
    x = polynomial(near_num, r) / polynomial(near_den, r);
  } else {
    r -= 5.0;
    x = polynomial(far_num, r) / polynomial(far_den, r);
  }
  return q < 0 ? -x : x;
}

}  // namespace

double normal_pdf(double z) { return std::exp(-0.5 * z * z) / sqrt_2pi; }

double normal_logpdf(double z) { return -0.5 * z * z - ln_sqrt_2pi; }

double normal_cdf(double z) { return 0.5 * std::erfc(-z * sqrt1_2); }

double normal_logcdf(double z) {
  if (std::isnan(z)) return nan;
  if (z <= -37.0) return z == -inf ? -inf : logcdf_far_tail(z);
  // Above 0 the lower tail is 1 - Phi(-z), a log1p of a small number.
  if (z > 0.0) return std::log1p(-normal_cdf(-z));
  return std::log(normal_cdf(z));
}

double normal_quantile(double p) {
  if (!(p >= 0.0 && p <= 1.0)) return nan;
  if (p == 0.0) return -inf;
  if (p == 1.0) return inf;
  double x = ppnd16(p);
  if (p < 1e-300) {
    // Newton on f(x) = ln Phi(x) - ln p, f'(x) = phi(x) / Phi(x): among the
    // subnormal probabilities p itself has few digits left for AS 241's
    // logarithm to use; f is concave and nearly linear here, and three
    // steps reach the rounding of x.
    const double target = std::log(p);
    for (int i = 0; i < 3; ++i) {
      const double lc = normal_logcdf(x);
      x -= (lc - target) / std::exp(normal_logpdf(x) - lc);
    }
  }
  return x;
}

double normal_quantile_log(double log_p) {
  if (!(log_p <= 0.0)) return nan;
  if (log_p == 0.0) return inf;
  // Above the median the upper tail 1 - p = -expm1(ln p) keeps its digits.
  if (log_p > -0.6931471805599453) return -normal_quantile(-std::expm1(log_p));
  if (log_p >= -690.0) return normal_quantile(std::exp(log_p));
  if (std::isinf(log_p)) return -inf;
  // Beyond the doubles' probabilities: ln Phi(x) = -x^2 / 2 - ln(-x) -
  // ln sqrt(2 pi) + o(1) solved by fixed-point steps from x = -sqrt(-2 ln p),
  // then Newton on ln Phi(x) - ln p as for the subnormal probabilities.
  double x = -std::sqrt(2.0) * std::sqrt(-log_p);
  for (int i = 0; i < 3 && std::isfinite(x); ++i) {
    x = -std::sqrt(2.0) * std::sqrt(-(log_p + std::log(-x) + ln_sqrt_2pi));
  }
  // Beyond |x| = 1e8 the terms left out (of order 1 / x^2) are below the
  // rounding of x, and x^2 would overflow before 1e154.
  for (int i = 0; i < 4 && x > -1e8; ++i) {
    const double lc = normal_logcdf(x);
    x -= (lc - log_p) / std::exp(normal_logpdf(x) - lc);
  }
  return x;
}

}  // namespace korvath::curves
