// SPDX-License-Identifier: MIT
// korvath_goodness_of_fit: the Kolmogorov-Smirnov and Anderson-Darling
// statistics of the normal scores of a sample under a curve.
//
// Under the curve the normal scores z_i are a standard normal sample, so
// u_i = Phi(z_(i)) (sorted) are uniform order statistics:
//   D   = max_i max(i/n - u_i, u_i - (i - 1)/n)
//   A^2 = -n - (1/n) sum_i (2i - 1) (ln Phi(z_(i)) + ln Phi(-z_(n+1-i)))
// ln(1 - u) is ln Phi(-z), never ln(1 - Phi(z)), so a value far in a tail
// keeps its weight instead of rounding to a finite, wrong term.
//
// p-values for a curve fixed in advance:
//   KS: t = D (sqrt(n) + 0.12 + 0.11 / sqrt(n)) (Stephens, JRSS B 32, 1970)
//       and Kolmogorov's limit Q(t) = 2 sum_{k>=1} (-1)^(k-1) exp(-2 k^2 t^2),
//       for t < 1 in the form 1 - sqrt(2 pi) / t sum exp(-(2k-1)^2 pi^2 /
//       (8 t^2)), which converges there.
//   AD: the limiting distribution as approximated by Marsaglia and Marsaglia
//       (J. Stat. Software 9(2), 2004), without their finite-n term.
// Measured by simulation, 10^5 uniform samples each of n = 5, 10, 20, 50,
// 200: the AD level within 0.005 of the true one; the KS level within 0.005
// below 0.2 and within 0.025 above (Stephens' form is coarse there).
#include <algorithm>
#include <cmath>
#include <limits>

#include "curves/data/data.hpp"
#include "curves/pool.hpp"

namespace korvath::data {
namespace {

constexpr double pi = 3.14159265358979323846;

double ks_pvalue(double D, double n) {
  const double rn = std::sqrt(n);
  const double t = D * (rn + 0.12 + 0.11 / rn);
  if (t <= 0) return 1;
  double p;
  if (t < 1) {
    // 1 - sqrt(2 pi) / t sum_k exp(-(2k - 1)^2 pi^2 / (8 t^2))
    double s = 0;
    for (int k = 1; k <= 8; ++k) {
      const double j = 2 * k - 1;
      s += std::exp(-j * j * pi * pi / (8 * t * t));
    }
    p = 1 - std::sqrt(2 * pi) / t * s;
  } else {
    // 2 sum_k (-1)^(k-1) exp(-2 k^2 t^2)
    double s = 0;
    for (int k = 1; k <= 100; ++k) {
      const double term = std::exp(-2.0 * k * k * t * t);
      s += (k % 2 == 1 ? term : -term);
      if (term < 1e-18) break;
    }
    p = 2 * s;
  }
  return std::clamp(p, 0.0, 1.0);
}

// P(A^2 > a) in the limit of large n.
double ad_pvalue(double a) {
  if (!(a > 0)) return 1;
  if (a == std::numeric_limits<double>::infinity()) return 0;
  if (a < 2) {
    const double cdf =
        std::exp(-1.2337141 / a) / std::sqrt(a) *
        (2.00012 +
         (0.247105 -
          (0.0649821 - (0.0347962 - (0.011672 - 0.00168691 * a) * a) * a) * a) *
             a);
    return std::clamp(1 - cdf, 0.0, 1.0);
  }
  const double e = std::exp(
      1.0776 -
      (2.30695 -
       (0.43424 - (0.082433 - (0.008056 - 0.0003146 * a) * a) * a) * a) *
          a);
  return std::clamp(-std::expm1(-e), 0.0, 1.0);
}

int fail(korvath_gof* out, int status) {
  out->status = status;
  return status;
}

int goodness_of_fit(const korvath_curve* c, const double* x, std::size_t n,
                    int fitted, double* work, korvath_gof* out) {
  *out = korvath_gof{};
  out->ks = out->ks_pvalue = out->ad = out->ad_pvalue = NAN;
  out->count = static_cast<double>(n);
  if (c == nullptr || (x == nullptr && n > 0)) {
    say(out->message, "the %s pointer is null",
        c == nullptr ? "curve" : "data");
    return fail(out, KORVATH_E_ARGUMENT);
  }
  if (n == 0) {
    say(out->message, "no values: the statistics need at least one");
    return fail(out, KORVATH_E_ARGUMENT);
  }
  if (korvath_curve_check(c, out->message, sizeof out->message) != KORVATH_OK) {
    return fail(out, KORVATH_E_CURVE);
  }
  if (c->family == KORVATH_TWO_POINT) {
    say(out->message,
        "a two-point curve has no normal scores: no goodness of fit");
    return fail(out, KORVATH_E_NO_TRANSFORM);
  }
  const std::size_t bad = first_not_finite(x, n);
  if (bad < n) {
    say(out->message, "value %zu is %g: the data must be finite numbers", bad,
        x[bad]);
    return fail(out, KORVATH_E_NOT_FINITE);
  }
  Scratch s(work, n);
  if (!s.ok()) {
    say(out->message, "out of memory (a copy of %zu values)", n);
    return fail(out, KORVATH_E_ARGUMENT);
  }
  double* z = s.get();
  const int status = korvath_normal_score(c, x, z, n);
  if (status != KORVATH_OK) {
    say(out->message, "%s", korvath_status_text(status));
    return fail(out, status);
  }
  sort_values(z, n);
  // The values beyond an SL or SB range (not those whose score overflows
  // inside it).
  count_outside_range(*c, x, nullptr, n, &out->below, &out->above);
  const double N = static_cast<double>(n);
  // Each z_(j) enters A^2 twice: as ln Phi(z_(j)) with weight 2j - 1 and as
  // ln Phi(-z_(j)) with weight 2(n - j) + 1 (j from 1), so one evaluation of
  // the normal tail serves both: the smaller tail t directly, ln of it, and
  // ln(1 - t) by log1p; the log cdf only where t underflows.
  // Beyond 2^16 values the terms are summed in 64 consecutive parts on the
  // pool, the parts' sums then added in order: the same bits whatever the
  // number of threads.
  const std::size_t parts = n >= (std::size_t{1} << 16) ? 64 : 1;
  double part_D[64] = {}, part_sum[64] = {};
  auto terms = [&](std::size_t part) {
    double d = 0, t_sum = 0;
    for (std::size_t i = n * part / parts; i < n * (part + 1) / parts; ++i) {
      const double zi = z[i];
      double u, ln_cdf, ln_sf;
      if (zi <= 0) {
        u = korvath_normal_cdf(zi);
        ln_cdf = u > 0 ? std::log(u) : korvath_normal_logcdf(zi);
        ln_sf = std::log1p(-u);
      } else {
        const double t = korvath_normal_sf(zi);
        u = 1 - t;
        ln_cdf = std::log1p(-t);
        ln_sf = t > 0 ? std::log(t) : korvath_normal_logcdf(-zi);
      }
      const double k = static_cast<double>(i);
      d = std::max(d, std::max((k + 1) / N - u, u - k / N));
      t_sum += (2 * k + 1) * ln_cdf + (2 * (N - k) - 1) * ln_sf;
    }
    part_D[part] = d;
    part_sum[part] = t_sum;
  };
  curves::pool::run(parts, parts > 1 ? curves::pool::threads() : 1, terms);
  double D = 0, sum = 0;
  for (std::size_t part = 0; part < parts; ++part) {
    D = std::max(D, part_D[part]);
    sum += part_sum[part];
  }
  out->ks = D;
  out->ad = -N - sum / N;
  if (fitted) {
    say(out->message,
        "the curve was fitted to these data: no p-value (the statistics "
        "compare fits)");
  } else {
    out->ks_pvalue = ks_pvalue(D, N);
    out->ad_pvalue = ad_pvalue(out->ad);
  }
  out->status = KORVATH_OK;
  return KORVATH_OK;
}

}  // namespace
}  // namespace korvath::data

extern "C" int korvath_goodness_of_fit(const korvath_curve* c, const double* x,
                                       std::size_t n, int fitted, double* work,
                                       korvath_gof* out) {
  if (out == nullptr) return KORVATH_E_ARGUMENT;
  return korvath::data::goodness_of_fit(c, x, n, fitted, work, out);
}
