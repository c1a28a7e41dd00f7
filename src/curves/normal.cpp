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

// Wichura's algorithm AS 241 (Applied Statistics 37, 1988), PPND16: the
// quantile as a rational function of degree 7 in r = 0.180625 - (p - 1/2)^2
// for |p - 1/2| <= 0.425, in r = sqrt(-ln min(p, 1 - p)) - 1.6 up to r = 5,
// and in r - 5 beyond; relative error about 1e-16. The coefficients are
// those of the paper, constant terms first.
constexpr double central_num[] = {
    3.3871328727963666080e0,  1.3314166789178437745e+2,
    1.9715909503065514427e+3, 1.3731693765509461125e+4,
    4.5921953931549871457e+4, 6.7265770927008700853e+4,
    3.3430575583588128105e+4, 2.5090809287301226727e+3};
constexpr double central_den[] = {1.0,
                                  4.2313330701600911252e+1,
                                  6.8718700749205790830e+2,
                                  5.3941960214247511077e+3,
                                  2.1213794301586595867e+4,
                                  3.9307895800092710610e+4,
                                  2.8729085735721942674e+4,
                                  5.2264952788528545610e+3};
constexpr double near_num[] = {
    1.42343711074968357734e0,  4.63033784615654529590e0,
    5.76949722146069140550e0,  3.64784832476320460504e0,
    1.27045825245236838258e0,  2.41780725177450611770e-1,
    2.27238449892691845833e-2, 7.74545014278341407640e-4};
constexpr double near_den[] = {1.0,
                               2.05319162663775882187e0,
                               1.67638483018380384940e0,
                               6.89767334985100004550e-1,
                               1.48103976427480074590e-1,
                               1.51986665636164571966e-2,
                               5.47593808499534494600e-4,
                               1.05075007164441684324e-9};
constexpr double far_num[] = {
    6.65790464350110377720e0,  5.46378491116411436990e0,
    1.78482653991729133580e0,  2.96560571828504891230e-1,
    2.65321895265761230930e-2, 1.24266094738807843860e-3,
    2.71155556874348757815e-5, 2.01033439929228813265e-7};
constexpr double far_den[] = {1.0,
                              5.99832206555887937690e-1,
                              1.36929880922735805310e-1,
                              1.48753612908506148525e-2,
                              7.86869131145613259100e-4,
                              1.84631831751005468180e-5,
                              1.42151175831644588870e-7,
                              2.04426310338993978564e-15};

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
