// SPDX-License-Identifier: MIT
// The log-likelihood of a curve for data, and the maximum-likelihood curve
// of a family whose range is known.
//
// The density of a continuous curve is f(x) = phi(z(x)) dz/dx, so
//   ln L = sum_i w_i (ln phi(z(x_i)) + ln dz/dx(x_i)),
// each term from korvath_logpdf (which forms ln phi and ln dz/dx directly,
// never the logarithm of an underflowed density), added with Neumaier's
// compensated sum.
//
// With the range known (the normal curve, an SL curve with its threshold, an
// SB curve with both ends), z = gamma + delta h(x) for a fixed map h:
//   normal: h = x;  SL: h = ln |x - xi| (z = lambda (gamma + delta h), and
//   -z is standard normal when z is);  SB: h = ln((x - xi) / (xi + lambda - x)).
// dz/dx = delta h'(x), so
//   ln L = n ln delta + sum ln phi(gamma + delta h_i) + sum ln h'(x_i),
// the last sum free of gamma and delta: the likelihood is that of a normal
// sample h_i with mean -gamma / delta and sd 1 / delta, maximal at the
// sample's mean and sd with divisor n:
//   delta = 1 / sd(h),  gamma = -delta mean(h).
// The h_i are scaled by a power of two near their largest magnitude before
// they are summed, so data near the ends of the double range neither
// overflow the sums nor lose digits; the spread is summed about the mean
// with the correction term of the corrected two-pass algorithm.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "curves/data/data.hpp"
#include "curves/data/mle.hpp"
#include "curves/family.hpp"

namespace korvath::data {
namespace {

using curves::inf;

// The sum of w_i ln f(x_i) for a valid curve and finite data; weights
// (null for none) finite and >= 0, a zero weight leaving its value out.
double sum_log_density(const korvath_curve& c, const double* x, const double* w,
                       std::size_t n) {
  constexpr std::size_t block = 256;
  double term[block];
  Sum sum;
  bool minus_inf = false, plus_inf = false;
  for (std::size_t start = 0; start < n; start += block) {
    const std::size_t m = std::min(block, n - start);
    korvath_logpdf(&c, x + start, term, m);
    for (std::size_t j = 0; j < m; ++j) {
      const double wi = w == nullptr ? 1.0 : w[start + j];
      if (wi == 0) continue;
      const double t = wi == 1 ? term[j] : wi * term[j];
      if (t == -inf) {
        minus_inf = true;  // a value outside the range, or an overflow
      } else if (t == inf) {
        plus_inf = true;  // a huge weight on a density above 1
      } else {
        sum.add(t);
      }
    }
  }
  if (minus_inf) return -inf;
  if (plus_inf) return inf;
  return sum.value();
}

}  // namespace

int check_values(const double* x, std::size_t n,
                 char (&message)[KORVATH_MESSAGE_SIZE]) {
  if (x == nullptr && n > 0) {
    say(message, "the data pointer is null");
    return KORVATH_E_ARGUMENT;
  }
  const std::size_t bad = first_not_finite(x, n);
  if (bad < n) {
    say(message, "value %zu is %g: the data must be finite numbers", bad,
        x[bad]);
    return KORVATH_E_NOT_FINITE;
  }
  return KORVATH_OK;
}

namespace {

int log_likelihood(const korvath_curve* c, const double* x, const double* w,
                   std::size_t n, double* out) {
  if (c == nullptr || out == nullptr || (n > 0 && x == nullptr)) {
    return KORVATH_E_ARGUMENT;
  }
  if (korvath_curve_check(c, nullptr, 0) != KORVATH_OK) return KORVATH_E_CURVE;
  if (first_not_finite(x, n) < n) return KORVATH_E_NOT_FINITE;
  if (w != nullptr) {
    for (std::size_t i = 0; i < n; ++i) {
      if (!(w[i] >= 0) || w[i] == inf) return KORVATH_E_ARGUMENT;
    }
  }
  *out = sum_log_density(*c, x, w, n);
  return KORVATH_OK;
}

int fail(korvath_likelihood_fit* out, int status) {
  out->fit.status = status;
  return status;
}

// The map h of a family with its range fixed: the normal score of the curve
// (family, gamma 0, delta 1, lambda, xi), sign-corrected for SL with lambda
// -1 so that z = gamma + delta h in every case.
struct Map {
  korvath_curve unit;
  curves::params p;
  Map(std::int32_t family, double lambda, double xi)
      : unit{family, 0, 1, lambda, xi}, p(unit) {}
  double operator()(double x) const {
    switch (unit.family) {
      case KORVATH_SL:
        return p.lambda * curves::sl::z(p, x);
      case KORVATH_SB:
        return curves::sb::z(p, x);
      default:
        return x;
    }
  }
};

// Checks the family and its bounds and sets the curve's lambda and xi.
bool check_bounds(int family, double lower, double upper, double* lambda,
                  double* xi, korvath_likelihood_fit* out) {
  switch (family) {
    case KORVATH_NORMAL:
      *lambda = 0;
      *xi = 0;
      return true;
    case KORVATH_SL:
      if (std::isnan(lower) || std::isnan(upper)) {
        say(out->fit.message, "%s is NaN: the bounds must be numbers",
            std::isnan(lower) ? "lower" : "upper");
        return false;
      }
      if (std::isfinite(lower) && upper == inf) {
        *lambda = 1;
        *xi = lower;
        return true;
      }
      if (lower == -inf && std::isfinite(upper)) {
        *lambda = -1;
        *xi = upper;
        return true;
      }
      if (std::isfinite(lower) && std::isfinite(upper)) {
        say(out->fit.message,
            "lower = %g and upper = %g are both finite: an SL curve has one "
            "bound, its threshold (upper = +inf for a lower threshold, lower "
            "= -inf for an upper one)",
            lower, upper);
      } else {
        say(out->fit.message,
            "lower = %g, upper = %g: an SL curve needs one finite bound, its "
            "threshold, with the other -inf below it or +inf above it",
            lower, upper);
      }
      return false;
    case KORVATH_SB:
      if (!std::isfinite(lower) || !std::isfinite(upper)) {
        say(out->fit.message,
            "%s = %g: the bounds of an SB curve must be finite",
            std::isfinite(lower) ? "upper" : "lower",
            std::isfinite(lower) ? upper : lower);
        return false;
      }
      if (!(lower < upper)) {
        say(out->fit.message,
            "lower = %g is not below upper = %g: the bounds must be ordered",
            lower, upper);
        return false;
      }
      *lambda = upper - lower;
      *xi = lower;
      if (*lambda == inf) {
        say(out->fit.message,
            "upper - lower overflows (lower = %g, upper = %g): the range "
            "must be narrower than the double range",
            lower, upper);
        return false;
      }
      return true;
    default: {
      const char* name = korvath_family_name(family);
      if (name != nullptr) {
        say(out->fit.message,
            "family %s: the fit with known bounds takes the normal, SL and SB "
            "families",
            name);
      } else {
        say(out->fit.message,
            "family %d is no family: the fit with known bounds takes the "
            "normal, SL and SB families",
            family);
      }
      return false;
    }
  }
}

// Checks that every value lies strictly inside the known range.
bool check_inside(const double* x, std::size_t n, const Map& h, double lower,
                  double upper, korvath_likelihood_fit* out) {
  const int family = h.unit.family;
  if (family == KORVATH_NORMAL) return true;
  const bool below = family == KORVATH_SB || h.unit.lambda > 0;
  const bool above = family == KORVATH_SB || h.unit.lambda < 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (below && !(x[i] > lower)) {
      say(out->fit.message,
          "value %zu = %.17g lies on or below the lower bound %.17g: the "
          "values must lie inside the range",
          i, x[i], lower);
      return false;
    }
    if (above && !(x[i] < upper)) {
      say(out->fit.message,
          "value %zu = %.17g lies on or above the upper bound %.17g: the "
          "values must lie inside the range",
          i, x[i], upper);
      return false;
    }
    // The upper end of the curve is xi + lambda with lambda = upper - lower
    // rounded: a value within that rounding of upper lies outside it.
    if (family == KORVATH_SB && !(h.p.below_upper(x[i]) > 0)) {
      say(out->fit.message,
          "value %zu = %.17g lies within the rounding of lambda = upper - "
          "lower = %.17g of the upper bound %.17g, on or above the curve's "
          "upper end",
          i, x[i], h.unit.lambda, upper);
      return false;
    }
  }
  return true;
}

// The covariance of the two estimated parameters in closed form. The h_i
// are a normal sample with mean mu = -gamma / delta and sd sigma = 1 /
// delta, whose estimates have variances sigma^2 / n and sigma^2 / (2 n) and
// no covariance; by the chain rule
//   var gamma = (1 + gamma^2 / 2) / n,  var delta = delta^2 / (2 n),
//   cov(gamma, delta) = gamma delta / (2 n);
// the normal curve (gamma 0, delta 1 / sigma, xi = mu) has var xi = sigma^2
// / n, var delta = delta^2 / (2 n) and no covariance.
void set_known_covariance(korvath_likelihood_fit* out, double n) {
  const korvath_curve& c = out->fit.curve;
  double* v = out->covariance;
  for (int i = 0; i < 16; ++i) v[i] = 0;
  out->estimator = KORVATH_BY_MAXIMUM;
  if (c.family == KORVATH_NORMAL) {
    out->estimated[1] = out->estimated[3] = 1;
    v[5] = c.delta * c.delta / (2 * n);
    v[15] = 1 / (c.delta * c.delta * n);
  } else {
    out->estimated[0] = out->estimated[1] = 1;
    v[0] = (1 + c.gamma * c.gamma / 2) / n;
    v[5] = c.delta * c.delta / (2 * n);
    v[1] = v[4] = c.gamma * c.delta / (2 * n);
  }
  for (std::size_t i = 0; i < 4; ++i) {
    out->standard_error[i] = out->estimated[i] ? std::sqrt(v[5 * i]) : 0;
  }
  // (Formed without the squares where they leave the double range: the sd
  // of xi is 1 / (delta sqrt n), that of delta delta / sqrt(2n).)
  const double rn = std::sqrt(n);
  out->standard_error[1] = c.delta / std::sqrt(2 * n);
  if (c.family == KORVATH_NORMAL) out->standard_error[3] = 1 / (c.delta * rn);
  // The correlation, free of the data's scale: none for the normal curve,
  // cov / (se se) = gamma / sqrt(2 + gamma^2) between gamma and delta.
  double* r = out->correlation;
  for (std::size_t i = 0; i < 16; ++i) r[i] = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    if (out->estimated[i]) r[5 * i] = 1;
  }
  if (c.family != KORVATH_NORMAL) {
    r[1] = r[4] = c.gamma / std::hypot(std::sqrt(2.0), c.gamma);
  }
}

int fit_mle_known(const double* x, std::size_t n, int family, double lower,
                  double upper, korvath_likelihood_fit* out) {
  *out = korvath_likelihood_fit{};
  start_fit(&out->fit, KORVATH_BY_LIKELIHOOD);
  out->log_likelihood = out->aic = out->bic = NAN;
  out->parameters = 2;
  clear_covariance(out);
  korvath_data_fit& f = out->fit;
  if (x == nullptr) {
    say(f.message, "the data pointer is null");
    return fail(out, KORVATH_E_ARGUMENT);
  }
  double lambda, xi;
  if (!check_bounds(family, lower, upper, &lambda, &xi, out)) {
    return fail(out, KORVATH_E_ARGUMENT);
  }
  const std::size_t bad = first_not_finite(x, n);
  if (bad < n) {
    say(f.message, "value %zu is %g: the data must be finite numbers", bad,
        x[bad]);
    return fail(out, KORVATH_E_NOT_FINITE);
  }
  f.sample.count = static_cast<double>(n);
  if (n < 2) {
    say(f.message, "%zu value%s: the fit needs at least two", n,
        n == 1 ? "" : "s");
    return fail(out, KORVATH_E_ARGUMENT);
  }
  const Map h(family, lambda, xi);
  if (!check_inside(x, n, h, lower, upper, out)) {
    return fail(out, KORVATH_E_ARGUMENT);
  }
  // Pass 1: the extremes of x and the largest |h|, for the scale.
  double lo = x[0], hi = x[0], h_lo = h(x[0]), h_hi = h_lo;
  for (std::size_t i = 1; i < n; ++i) {
    lo = std::min(lo, x[i]);
    hi = std::max(hi, x[i]);
    const double v = h(x[i]);
    h_lo = std::min(h_lo, v);
    h_hi = std::max(h_hi, v);
  }
  f.sample.min = lo;
  f.sample.max = hi;
  if (!(h_lo < h_hi)) {
    say(f.message, "all %zu values are equal (%.17g)%s: the fit needs a spread",
        n, x[0], lo < hi ? " on the curve's scale" : "");
    return fail(out, KORVATH_E_ARGUMENT);
  }
  const double big = std::max(std::fabs(h_lo), std::fabs(h_hi));
  // (Not beyond 2^1000: the scale of subnormal h would overflow.)
  const double scale = std::ldexp(1.0, -std::max(std::ilogb(big), -1000));
  // Pass 2: the mean of the scaled h; pass 3: their spread about it.
  Sum total;
  for (std::size_t i = 0; i < n; ++i) total.add(h(x[i]) * scale);
  const double count = static_cast<double>(n);
  const double mean = total.value() / count;
  Sum first, second;
  for (std::size_t i = 0; i < n; ++i) {
    const double d = h(x[i]) * scale - mean;
    first.add(d);
    second.add(d * d);
  }
  const double s1 = first.value();
  const double var = (second.value() - s1 * s1 / count) / count;
  const double sd = std::sqrt(var);
  if (!(sd > 0)) {
    say(f.message,
        "the values have no spread on the curve's scale (between %.17g and "
        "%.17g): the fit needs one",
        lo, hi);
    return fail(out, KORVATH_E_ARGUMENT);
  }
  korvath_curve& c = f.curve;
  c.family = family;
  c.lambda = lambda;
  if (family == KORVATH_NORMAL) {
    c.gamma = 0;
    c.delta = scale / sd;
    c.xi = mean / scale;
  } else {
    c.gamma = -(mean / sd);
    c.delta = scale / sd;
    c.xi = xi;
  }
  if (korvath_curve_check(&c, nullptr, 0) != KORVATH_OK) {
    say(f.message,
        "delta = 1 / sd(h) = %g is no finite number: the values' spread on "
        "the curve's scale is too small for a curve",
        c.delta);
    c = korvath_curve{};
    return fail(out, KORVATH_E_NO_CURVE);
  }
  const double ln_l = sum_log_density(c, x, nullptr, n);
  out->log_likelihood = ln_l;
  set_known_covariance(out, count);
  out->aic = 2 * out->parameters - 2 * ln_l;
  out->bic = out->parameters * std::log(count) - 2 * ln_l;
  f.status = KORVATH_OK;
  return KORVATH_OK;
}

}  // namespace
}  // namespace korvath::data

extern "C" int korvath_log_likelihood(const korvath_curve* c, const double* x,
                                      const double* weights, std::size_t n,
                                      double* out) {
  return korvath::data::log_likelihood(c, x, weights, n, out);
}

extern "C" int korvath_fit_mle_known(const double* x, std::size_t n, int family,
                                     double lower, double upper,
                                     korvath_likelihood_fit* out) {
  if (out == nullptr) return KORVATH_E_ARGUMENT;
  return korvath::data::fit_mle_known(x, n, family, lower, upper, out);
}

extern "C" int korvath_threshold_range(const double* x, std::size_t n,
                                       double threshold, double* lower,
                                       double* upper) {
  if (lower == nullptr || upper == nullptr || (x == nullptr && n > 0) ||
      !std::isfinite(threshold)) {
    return KORVATH_E_ARGUMENT;
  }
  // Below the data unless every value lies below the threshold (NaN is
  // below nothing: the fit then refuses it, naming it).
  bool above_all = n > 0;
  for (std::size_t i = 0; i < n && above_all; ++i) above_all = x[i] < threshold;
  constexpr double inf = std::numeric_limits<double>::infinity();
  *lower = above_all ? -inf : threshold;
  *upper = above_all ? threshold : inf;
  return KORVATH_OK;
}
