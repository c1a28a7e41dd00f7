// The standard normal distribution function, its logarithm and its inverse.
//
// Phi(z) = erfc(-z / sqrt 2) / 2: erfc keeps its relative accuracy deep in
// its upper tail, so Phi is accurate in the lower tail and the upper tail is
// Phi(-z). Below z = -37, where Phi nears the double range, ln Phi comes from
// the asymptotic series Phi(z) = phi(z) / |z| (1 - 1/z^2 + 3/z^4 - ...).
//
// The quantile starts from Acklam's rational approximation (relative error
// 1.15e-9) and takes one Halley step on Phi(x) - p, formed so that it keeps
// its digits: in the centre as erf(x / sqrt 2) / 2 - (p - 1/2), where
// p - 1/2 is exact; in the tails directly. For p below 1e-300, where
// Phi(x) - p falls among the subnormals, Newton steps on ln Phi(x) - ln p
// replace it.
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

// Acklam's approximation: a rational function in r = (p - 1/2)^2 in the
// centre, in q = sqrt(-2 ln p) in the tails; the denominators end in 1.
constexpr double acklam_a[] = {-3.969683028665376e+01, 2.209460984245205e+02,
                               -2.759285104469687e+02, 1.383577518672690e+02,
                               -3.066479806614716e+01, 2.506628277459239e+00};
constexpr double acklam_b[] = {-5.447609879822406e+01, 1.615858368580409e+02,
                               -1.556989798598866e+02, 6.680131188771972e+01,
                               -1.328068155288572e+01, 1.0};
constexpr double acklam_c[] = {-7.784894002430293e-03, -3.223964580411365e-01,
                               -2.400758277161838e+00, -2.549732539343734e+00,
                               4.374664141464968e+00,  2.938163982698783e+00};
constexpr double acklam_d[] = {7.784695709041462e-03, 3.224671290700398e-01,
                               2.445134137142996e+00, 3.754408661907416e+00,
                               1.0};

// The polynomial c[0] x^(N-1) + ... + c[N-1] by Horner's rule.
template <std::size_t N>
double horner(const double (&c)[N], double x) {
  double s = c[0];
  for (std::size_t i = 1; i < N; ++i) s = s * x + c[i];
  return s;
}

// Acklam's approximation to the quantile.
double acklam(double p) {
  constexpr double p_low = 0.02425;
  auto tail = [](double q) {
    return horner(acklam_c, q) / horner(acklam_d, q);
  };
  if (p < p_low) return tail(std::sqrt(-2.0 * std::log(p)));
  if (p > 1.0 - p_low) return -tail(std::sqrt(-2.0 * std::log1p(-p)));
  const double q = p - 0.5, r = q * q;
  return horner(acklam_a, r) * q / horner(acklam_b, r);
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
  double x = acklam(p);
  if (p < 1e-300) {
    // Newton on f(x) = ln Phi(x) - ln p, f'(x) = phi(x) / Phi(x); f is
    // concave and nearly linear here, and three steps from a start good to
    // 1e-9 reach the rounding of x.
    const double target = std::log(p);
    for (int i = 0; i < 3; ++i) {
      const double lc = normal_logcdf(x);
      x -= (lc - target) / std::exp(normal_logpdf(x) - lc);
    }
    return x;
  }
  // One Halley step: e = Phi(x) - p, u = e / phi(x), x -= u / (1 + x u / 2).
  double e;
  if (p < 0.25) {
    e = normal_cdf(x) - p;
  } else if (p <= 0.75) {
    e = 0.5 * std::erf(x * sqrt1_2) - (p - 0.5);
  } else {
    // Phi(x) - p = (1 - p) - Phi(-x); 1 - p is exact for p >= 1/2.
    e = (1.0 - p) - normal_cdf(-x);
  }
  const double u = e * sqrt_2pi * std::exp(0.5 * x * x);
  return x - u / (1.0 + 0.5 * x * u);
}

}  // namespace korvath::curves
