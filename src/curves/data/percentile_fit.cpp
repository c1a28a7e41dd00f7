// SPDX-License-Identifier: MIT
// The fit by four percentiles (Slifker and Shapiro, "The Johnson system:
// selection and parameter estimation", Technometrics 22, 1980, 239-246).
//
// Four points x1 < x2 < x3 < x4 of the curve at the normal points -3z, -z,
// z, 3z give the spans m = x4 - x3, n = x2 - x1, p = x3 - x2, whose ratio
// m n / p^2 is above 1 for every SU curve, below 1 for every SB curve and 1
// for the SL and normal curves, whatever z. The parameters follow in closed
// form from each family's quantile function x(zeta); mid = (x2 + x3) / 2.
//
// SU: x = xi + lambda sinh(u), u = (zeta - gamma) / delta. With a = z / delta
// and c = -gamma / delta the four u are c - 3a, c - a, c + a, c + 3a, and
//   p = 2 lambda cosh(c) sinh(a),  m, n = 2 lambda cosh(c +- 2a) sinh(a),
// so m/p + n/p = 2 cosh(2a),  m n / p^2 - 1 = sinh^2(2a) / cosh^2(c),
//   m/p - n/p = 2 tanh(c) sinh(2a) = 2 sinh(c) sqrt(m n / p^2 - 1):
//   delta = 2z / acosh((m/p + n/p) / 2),
//   gamma = -delta asinh((m/p - n/p) / (2 sqrt(m n / p^2 - 1))),
//   lambda = p / (2 cosh(c) sinh(a)),  xi = mid - lambda sinh(c) cosh(a).
//
// SB: x = xi + lambda / (1 + exp(-u)) = xi + lambda/2 + (lambda/2) tanh(u/2).
// With a = z / (2 delta), c = -gamma / (2 delta) the four u/2 are c - 3a ..
// c + 3a; tanh(s) - tanh(t) = sinh(s - t) / (cosh(s) cosh(t)) gives, with
// D = cosh(c + a) cosh(c - a) = (cosh 2c + cosh 2a) / 2,
//   p = lambda sinh(2a) / (2 D),
//   (1 + p/m)(1 + p/n) = 4 cosh^2(2a),
//   (p/n - p/m) / (p^2 / (m n) - 1) = -sinh(2c) / sinh(2a):
//   delta = z / acosh(sqrt((1 + p/m)(1 + p/n)) / 2),
//   gamma = -delta asinh(-(p/n - p/m) sinh(2a) / (p^2 / (m n) - 1)),
//   lambda = p (cosh 2c + cosh 2a) / sinh(2a),
//   xi = mid - lambda/2 - (lambda/2) sinh(2c) / (cosh 2c + cosh 2a).
//
// SL, lambda = +1: x = xi + exp(u), so m/p = exp(2a) = r with a = z / delta,
// p = exp(-gamma/delta) (r - 1) / sqrt(r), mid = xi + exp(-gamma/delta)
// cosh(a):
//   delta = 2z / ln(r),  gamma = delta ln((r - 1) / (p sqrt(r))),
//   xi = mid - (p/2)(r + 1)/(r - 1).
// lambda = -1 is the mirror image (-x is SL with lambda = +1, m and n
// exchanged): r = n/p, the same gamma and delta, xi = mid + (p/2)(r+1)/(r-1).
//
// Normal: x = xi + zeta / delta (gamma 0), so delta = 6z / (x4 - x1) and the
// origin xi is the mean of the four points.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "curves/data/data.hpp"
#include "curves/family.hpp"

namespace korvath::data {
namespace {

// The ratio m n / p^2 within this of 1 is taken for the SL line (and m/p,
// n/p within it of 1 for the normal point): the rounding of four double
// quantiles of an SL or normal curve stays well inside it, while a sample
// lands inside it with negligible probability.
constexpr double line_tolerance = 1e-9;

void start(korvath_data_fit* out, int method) {
  *out = korvath_data_fit{};
  out->method = method;
  out->core_fault = -1;
  out->converged = 1;
  out->max_error = NAN;
  out->sample.moments = {NAN, NAN, NAN, NAN};
  out->sample.min = out->sample.max = NAN;
  out->z = NAN;
  for (double& q : out->quantiles) q = NAN;
  out->ratio = NAN;
}

int fail(korvath_data_fit* out, int status) {
  out->status = status;
  return status;
}

bool check_z(double* z, korvath_data_fit* out) {
  if (*z == 0) *z = KORVATH_PERCENTILE_Z;
  if (!(*z > 0) || !(3 * *z <= 5)) {
    say(out->message,
        "z = %g: the normal point must be positive with 3 z at most 5", *z);
    return false;
  }
  out->z = *z;
  return true;
}

// The closed forms for quantiles q of the normal points -3z, -z, z, 3z.
int fit_quantiles(const double* q, double z, korvath_data_fit* out) {
  for (int i = 0; i < 4; ++i) out->quantiles[i] = q[i];
  for (int i = 0; i < 4; ++i) {
    if (!std::isfinite(q[i])) {
      say(out->message, "quantile %d is %g: the four points must be finite", i,
          q[i]);
      return fail(out, KORVATH_E_ARGUMENT);
    }
  }
  const double m = q[3] - q[2], n = q[1] - q[0], p = q[2] - q[1];
  if (!(m > 0) || !(n > 0) || !(p > 0)) {
    say(out->message,
        "the points %g, %g, %g, %g do not increase strictly: the fit needs "
        "four distinct points",
        q[0], q[1], q[2], q[3]);
    return fail(out, KORVATH_E_ARGUMENT);
  }
  const double mp = m / p, np = n / p, ratio = mp * np;
  const double mid = q[1] + p / 2;
  out->ratio = ratio;
  double gamma, delta, lambda, xi;
  int family;
  if (std::fabs(ratio - 1) <= line_tolerance) {
    if (std::fabs(mp - 1) <= line_tolerance &&
        std::fabs(np - 1) <= line_tolerance) {
      family = KORVATH_NORMAL;
      delta = 6 * z / (q[3] - q[0]);
      gamma = 0;
      lambda = 0;
      xi = q[1] + ((q[0] - q[1]) + (q[2] - q[1]) + (q[3] - q[1])) / 4;
    } else {
      family = KORVATH_SL;
      lambda = m >= n ? 1 : -1;
      const double r = m >= n ? mp : np;
      delta = 2 * z / std::log(r);
      gamma = delta * std::log((r - 1) / (p * std::sqrt(r)));
      xi = mid - lambda * (p / 2) * (r + 1) / (r - 1);
    }
  } else if (ratio > 1) {
    family = KORVATH_SU;
    // cosh(2a) - 1 = (m + n - 2p) / (2p); acosh(1 + s) = log1p(s + sqrt(s (s + 2))).
    const double s = ((m - p) + (n - p)) / (2 * p);
    const double two_a = std::log1p(s + std::sqrt(s * (s + 2)));
    delta = 2 * z / two_a;
    const double sinh_c = (mp - np) / (2 * std::sqrt(ratio - 1));
    const double c = std::asinh(sinh_c);
    gamma = -delta * c;
    const double a = two_a / 2;
    lambda = p / (2 * std::cosh(c) * std::sinh(a));
    xi = mid - lambda * sinh_c * std::cosh(a);
  } else {
    family = KORVATH_SB;
    const double pm = p / m, pn = p / n;
    const double AB = (1 + pm) * (1 + pn);
    const double cosh_2a = std::sqrt(AB) / 2;
    const double sinh_2a = std::sqrt(AB - 4) / 2;
    delta = z / std::acosh(cosh_2a);
    const double Q = pm * pn - 1;  // p^2 / (m n) - 1
    const double sinh_2c = -(pn - pm) * sinh_2a / Q;
    const double cosh_2c = std::sqrt(1 + sinh_2c * sinh_2c);
    gamma = -delta * std::asinh(sinh_2c);
    lambda = p * (cosh_2c + cosh_2a) / sinh_2a;
    xi = mid - lambda / 2 - (lambda / 2) * sinh_2c / (cosh_2c + cosh_2a);
  }
  out->curve = {family, gamma, delta, lambda, xi};
  char why[160];
  if (korvath_curve_check(&out->curve, why, sizeof why) != KORVATH_OK) {
    say(out->message,
        "the percentile fit gave no curve with finite parameters "
        "(ratio m n / p^2 = %.17g)",
        ratio);
    out->curve = korvath_curve{};
    return fail(out, KORVATH_E_NO_CURVE);
  }
  out->status = KORVATH_OK;
  return KORVATH_OK;
}

// Counts the values at or beyond the ends of the curve's range, as its
// family states them (none for an unbounded family or the two-point curve).
void count_outside(const korvath_curve& c, const double* x, const double* w,
                   std::size_t n, std::size_t* below, std::size_t* above) {
  *below = *above = 0;
  const curves::params p(c);
  curves::visit_family(
      c.family,
      [&](auto family) {
        using F = decltype(family);
        if constexpr (F::traits.continuous) {
          for (std::size_t i = 0; i < n; ++i) {
            if (w != nullptr && !(w[i] > 0)) continue;  // a value left out
            if (F::at_or_below_lower(p, x[i])) ++*below;
            if (F::at_or_above_upper(p, x[i])) ++*above;
          }
        }
      },
      [] {});
}

int fit_data_percentiles(const double* x, std::size_t n, double z, double* work,
                         korvath_data_fit* out) {
  start(out, KORVATH_BY_PERCENTILES);
  if (x == nullptr && n > 0) {
    say(out->message, "the data pointer is null");
    return fail(out, KORVATH_E_ARGUMENT);
  }
  if (!check_z(&z, out)) return fail(out, KORVATH_E_ARGUMENT);
  const std::size_t bad = first_not_finite(x, n);
  if (bad < n) {
    say(out->message, "value %zu is %g: the data must be finite numbers", bad,
        x[bad]);
    return fail(out, KORVATH_E_NOT_FINITE);
  }
  out->sample.count = static_cast<double>(n);
  if (n < 4) {
    say(out->message, "%zu value%s: the percentile fit needs at least four", n,
        n == 1 ? "" : "s");
    return fail(out, KORVATH_E_ARGUMENT);
  }
  Scratch s(work, n);
  if (!s.ok()) {
    say(out->message, "out of memory (a copy of %zu values)", n);
    return fail(out, KORVATH_E_ARGUMENT);
  }
  std::copy(x, x + n, s.get());
  const double zeta[4] = {-3 * z, -z, z, 3 * z};
  double p[4], q[4];
  for (int i = 0; i < 4; ++i) p[i] = korvath_normal_cdf(zeta[i]);
  quantiles_in_place(s.get(), n, p, q, 4);
  for (int i = 0; i < 3; ++i) {
    if (!(q[i + 1] > q[i])) {
      for (int k = 0; k < 4; ++k) out->quantiles[k] = q[k];
      say(out->message,
          "the sample points at %.3g %% and %.3g %% coincide (%g): the data "
          "have too many ties for the percentile fit",
          100 * p[i], 100 * p[i + 1], q[i]);
      return fail(out, KORVATH_E_ARGUMENT);
    }
  }
  const int status = fit_quantiles(q, z, out);
  if (status != KORVATH_OK) return status;
  count_outside(out->curve, x, nullptr, n, &out->below, &out->above);
  describe_outside(out);
  if (n < KORVATH_PERCENTILE_MIN_N) {
    // After the values beyond a bound, when there are any.
    const std::size_t used = std::strlen(out->message);
    std::snprintf(out->message + used, sizeof out->message - used,
                  "%s%zu values: below %d the outer points (%.3g %% and %.3g "
                  "%%) rest on fewer than %.0f values each, and the fit is "
                  "rough",
                  used > 0 ? "; " : "", n, KORVATH_PERCENTILE_MIN_N, 100 * p[0],
                  100 * p[3], std::ceil(p[0] * KORVATH_PERCENTILE_MIN_N));
  }
  return KORVATH_OK;
}

}  // namespace

void describe_outside(korvath_data_fit* out) {
  // The ends of the fitted curve's range, as its family states them.
  const curves::params p(out->curve);
  double lo = curves::nan, hi = curves::nan;
  curves::visit_family(
      out->curve.family,
      [&](auto family) {
        using F = decltype(family);
        if constexpr (F::traits.continuous) {
          lo = F::lower(p);
          hi = F::upper(p);
        }
      },
      [] {});
  if (out->below > 0 && out->above > 0) {
    say(out->message,
        "%zu values lie at or below the fitted lower bound %.12g and %zu at or "
        "above the upper bound %.12g (normal scores -inf and +inf)",
        out->below, lo, out->above, hi);
  } else if (out->below > 0) {
    say(out->message,
        "%zu value%s at or below the fitted lower bound %.12g (normal score "
        "-inf)",
        out->below, out->below == 1 ? " lies" : "s lie", lo);
  } else if (out->above > 0) {
    say(out->message,
        "%zu value%s at or above the fitted upper bound %.12g (normal score "
        "+inf)",
        out->above, out->above == 1 ? " lies" : "s lie", hi);
  }
}

void start_fit(korvath_data_fit* out, int method) { start(out, method); }

void count_outside_range(const korvath_curve& c, const double* x,
                         const double* w, std::size_t n, std::size_t* below,
                         std::size_t* above) {
  count_outside(c, x, w, n, below, above);
}

}  // namespace korvath::data

extern "C" int korvath_fit_quantiles(const double q[4], double z,
                                     korvath_data_fit* out) {
  using namespace korvath::data;
  if (out == nullptr) return KORVATH_E_ARGUMENT;
  start(out, KORVATH_BY_PERCENTILES);
  if (q == nullptr) {
    say(out->message, "the quantile pointer is null");
    return fail(out, KORVATH_E_ARGUMENT);
  }
  if (!check_z(&z, out)) return fail(out, KORVATH_E_ARGUMENT);
  return fit_quantiles(q, z, out);
}

extern "C" int korvath_fit_data_percentiles(const double* x, std::size_t n,
                                            double z, double* work,
                                            korvath_data_fit* out) {
  if (out == nullptr) return KORVATH_E_ARGUMENT;
  return korvath::data::fit_data_percentiles(x, n, z, work, out);
}
