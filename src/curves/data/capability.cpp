// SPDX-License-Identifier: MIT
// korvath_process_capability: capability indices of a process whose output
// follows a fitted curve, by the percentile method and on the normal scale
// of the curve's transformation, and the expected fraction beyond the
// specification limits.
//
// The percentile method (ISO 22514-2) puts the curve's 0.135 % and 99.865 %
// points where the normal case has mu -/+ 3 sigma and its median where it
// has mu, so that for a normal curve both ways give the textbook Pp and
// Ppk. On the transformed scale the limits are mapped by the curve's normal
// score with the data, and the normal formulas apply to the scores' mean
// and sd. The fraction above usl is the curve's sf, computed directly, so
// that a few parts per billion keep their digits.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "curves/data/data.hpp"

namespace korvath::data {

namespace {

double at(const korvath_curve& c,
          int (*f)(const korvath_curve*, const double*, double*, std::size_t),
          double v) {
  double r = NAN;
  f(&c, &v, &r, 1);
  return r;
}

// The percentile method's indices of a curve (Pp, Ppk, Ppl, Ppu, Ppm; NaN
// where a limit or the target they need is missing) and its three points.
struct Indices {
  double value[5];
  double x_lower, x_median, x_upper;
};

// Of the curve placed at xi = 0 (origin) and the limits and target as
// offsets from xi (l = lsl - xi ...), so that the points' spreads keep their
// digits for a process at 1e9 with an sd of 0.5, and a change of xi is a
// change of the offsets alone.
Indices offset_indices(const korvath_curve& origin, double l, double u,
                       double t) {
  const bool has_l = !std::isnan(l), has_u = !std::isnan(u);
  // Phi(-3) = 0.0013499 (the "0.135 %" of the standard): so that a normal
  // curve gives the normal formulas exactly.
  const double tail = korvath_normal_cdf(-3);
  const double xl = at(origin, korvath_ppf, tail);
  const double xm = at(origin, korvath_ppf, 0.5);
  const double xu = at(origin, korvath_isf, tail);
  Indices out{};
  out.x_lower = xl;
  out.x_median = xm;
  out.x_upper = xu;
  double& pp = out.value[0];
  double& ppk = out.value[1];
  double& ppl = out.value[2];
  double& ppu = out.value[3];
  double& ppm = out.value[4];
  pp = ppm = NAN;
  ppl = has_l ? (xm - l) / (xm - xl) : NAN;
  ppu = has_u ? (u - xm) / (xu - xm) : NAN;
  ppk = std::fmin(ppl, ppu);
  if (has_l && has_u) {
    pp = (u - l) / (xu - xl);
    if (!std::isnan(t)) {
      // hypot, not the root of the squares, which leave the double range
      // for data beyond about 1e154 or below 1e-154.
      const double s = (xu - xl) / 6, d = xm - t;
      ppm = (u - l) / (6 * std::hypot(s, d));
    }
  }
  return out;
}

Indices percentile_indices(const korvath_curve& k, double lsl, double usl,
                           double target) {
  korvath_curve origin = k;
  origin.xi = 0;
  Indices out = offset_indices(origin, lsl - k.xi, usl - k.xi, target - k.xi);
  // (Pp from the limits themselves: their difference is exact.)
  if (!std::isnan(lsl) && !std::isnan(usl)) {
    out.value[0] = (usl - lsl) / (out.x_upper - out.x_lower);
  }
  out.x_lower += k.xi;
  out.x_median += k.xi;
  out.x_upper += k.xi;
  return out;
}

// The delta method for the indices of a likelihood fit, as for its
// percentage points: g' V g (formed as in delta_method_se) with g the
// gradient of the index in the estimated parameters by central differences
// of 1e-5 standard errors (Ppk that of the smaller of Ppl and Ppu at the
// estimate).
int index_intervals(const korvath_likelihood_fit* f, double lsl, double usl,
                    double target, double level, double* estimate,
                    double* lower, double* upper) {
  if (f == nullptr || !(level > 0 && level < 1)) return KORVATH_E_ARGUMENT;
  const korvath_curve& c = f->fit.curve;
  if (f->fit.status != KORVATH_OK ||
      korvath_curve_check(&c, nullptr, 0) != KORVATH_OK ||
      c.family == KORVATH_TWO_POINT) {
    return KORVATH_E_CURVE;
  }
  const bool has_l = !std::isnan(lsl), has_u = !std::isnan(usl);
  if ((!has_l && !has_u) || (has_l && !std::isfinite(lsl)) ||
      (has_u && !std::isfinite(usl)) || std::isinf(target) ||
      (has_l && has_u && !(lsl < usl))) {
    return KORVATH_E_ARGUMENT;
  }
  bool any = false;
  for (int j = 0; j < 4; ++j) {
    if (f->estimated[j] && !(f->standard_error[j] > 0))
      return KORVATH_E_ARGUMENT;
    any = any || f->estimated[j];
  }
  if (!any) return KORVATH_E_ARGUMENT;
  const Indices at_fit = percentile_indices(c, lsl, usl, target);
  // Ppk follows the side that sets it at the estimate.
  const int ppk_side =
      at_fit.value[2] <= at_fit.value[3] || std::isnan(at_fit.value[3]) ? 2 : 3;
  double w[5][4] = {};  // the index's change over one standard error
  korvath_curve origin = c;
  origin.xi = 0;
  const double l = lsl - c.xi, u = usl - c.xi, t = target - c.xi;
  for (int j = 0; j < 4; ++j) {
    if (!f->estimated[j]) continue;
    const double h = 1e-5 * f->standard_error[j];
    Indices ia, ib;
    if (j == 3) {
      // xi + h: the offsets less h.
      ia = offset_indices(origin, l - h, u - h, t - h);
      ib = offset_indices(origin, l + h, u + h, t + h);
    } else {
      korvath_curve a = origin, b = origin;
      parameter(a, j) += h;
      parameter(b, j) -= h;
      ia = offset_indices(a, l, u, t);
      ib = offset_indices(b, l, u, t);
    }
    for (int i = 0; i < 5; ++i) {
      const int k = i == 1 ? ppk_side : i;
      w[i][j] = (ia.value[k] - ib.value[k]) * (f->standard_error[j] / (2 * h));
    }
  }
  const double z = korvath_normal_quantile((1 + level) / 2);
  for (int i = 0; i < 5; ++i) {
    const double v = at_fit.value[i];
    const double se = std::isnan(v) ? NAN : delta_method_se(*f, w[i]);
    if (estimate != nullptr) estimate[i] = v;
    if (lower != nullptr) lower[i] = v - z * se;
    if (upper != nullptr) upper[i] = v + z * se;
  }
  return KORVATH_OK;
}

int capability(const korvath_curve* c, const double* x, std::size_t n,
               double lsl, double usl, double target, korvath_capability* out) {
  auto fail = [&](int status) {
    out->status = status;
    return status;
  };
  if (c == nullptr) {
    say(out->message, "the curve pointer is null");
    return fail(KORVATH_E_ARGUMENT);
  }
  if (korvath_curve_check(c, out->message, sizeof out->message) != KORVATH_OK) {
    return fail(KORVATH_E_CURVE);
  }
  if (c->family == KORVATH_TWO_POINT) {
    say(out->message, "a two-point curve has no percentage points to rate");
    return fail(KORVATH_E_NO_TRANSFORM);
  }
  if (const int status = check_values(x, n, out->message);
      status != KORVATH_OK) {
    return fail(status);
  }
  if (n < 2) {
    say(out->message, "%zu value%s: capability needs at least two", n,
        n == 1 ? "" : "s");
    return fail(KORVATH_E_ARGUMENT);
  }
  const bool has_l = !std::isnan(lsl), has_u = !std::isnan(usl);
  if (!has_l && !has_u) {
    say(out->message, "lsl and usl are both missing: capability needs one");
    return fail(KORVATH_E_ARGUMENT);
  }
  if ((has_l && !std::isfinite(lsl)) || (has_u && !std::isfinite(usl)) ||
      std::isinf(target)) {
    say(out->message,
        "lsl = %g, usl = %g, target = %g: limits are finite numbers or NaN "
        "for none",
        lsl, usl, target);
    return fail(KORVATH_E_ARGUMENT);
  }
  if (has_l && has_u && !(lsl < usl)) {
    say(out->message, "lsl = %g is not below usl = %g", lsl, usl);
    return fail(KORVATH_E_ARGUMENT);
  }
  out->lsl = lsl;
  out->usl = usl;
  out->target = target;
  out->count = static_cast<double>(n);
  const korvath_curve& k = *c;
  const Indices ix = percentile_indices(k, lsl, usl, target);
  out->x_lower = ix.x_lower;
  out->x_median = ix.x_median;
  out->x_upper = ix.x_upper;
  out->pp = ix.value[0];
  out->ppk = ix.value[1];
  out->ppl = ix.value[2];
  out->ppu = ix.value[3];
  out->ppm = ix.value[4];
  // The transformed scale.
  std::vector<double> z;
  try {
    z.resize(n);
  } catch (const std::bad_alloc&) {
    say(out->message, "out of memory (a copy of %zu values)", n);
    return fail(KORVATH_E_ARGUMENT);
  }
  korvath_normal_score(c, x, z.data(), n);
  std::size_t below = 0, above = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (has_l && x[i] < lsl) ++below;
    if (has_u && x[i] > usl) ++above;
  }
  const double count = static_cast<double>(n);
  out->observed_below = 1e6 * static_cast<double>(below) / count;
  out->observed_above = 1e6 * static_cast<double>(above) / count;
  out->observed_outside = out->observed_below + out->observed_above;
  out->ppm_below = has_l ? 1e6 * at(k, korvath_cdf, lsl) : 0;
  out->ppm_above = has_u ? 1e6 * at(k, korvath_sf, usl) : 0;
  // (The sum of the two rounds above 1e6 where both tails are the whole.)
  out->ppm_outside = std::fmin(1e6, out->ppm_below + out->ppm_above);
  out->z_lsl = has_l ? at(k, korvath_normal_score, lsl) : NAN;
  out->z_usl = has_u ? at(k, korvath_normal_score, usl) : NAN;
  korvath_sample m;
  const bool finite_scores = std::all_of(
      z.begin(), z.end(), [](double v) { return std::isfinite(v); });
  if (finite_scores &&
      korvath_sample_moments(z.data(), nullptr, n, KORVATH_PLAIN, &m) ==
          KORVATH_OK) {
    out->score_mean = m.moments.mean;
    out->score_sd = m.moments.sd * std::sqrt(count / (count - 1));
    const double mu = out->score_mean, s = out->score_sd;
    out->t_ppl = has_l ? (mu - out->z_lsl) / (3 * s) : NAN;
    out->t_ppu = has_u ? (out->z_usl - mu) / (3 * s) : NAN;
    out->t_ppk = std::fmin(out->t_ppl, out->t_ppu);
    if (has_l && has_u) out->t_pp = (out->z_usl - out->z_lsl) / (6 * s);
  } else if (finite_scores) {
    say(out->message,
        "%zu values: the indices on the transformed scale need the scores' "
        "mean and sd from 4 values at least, with a spread",
        n);
  } else if (!finite_scores) {
    say(out->message,
        "values lie on or beyond the curve's range: the indices on the "
        "transformed scale are undefined");
  }
  out->status = KORVATH_OK;
  return KORVATH_OK;
}

}  // namespace

void capability_indices(const korvath_curve& c, double lsl, double usl,
                        double target, double out[5]) {
  const Indices ix = percentile_indices(c, lsl, usl, target);
  for (int i = 0; i < 5; ++i) out[i] = ix.value[i];
}

}  // namespace korvath::data

extern "C" int korvath_process_capability(const korvath_curve* c,
                                          const double* x, std::size_t n,
                                          double lsl, double usl, double target,
                                          korvath_capability* out) {
  if (out == nullptr) return KORVATH_E_ARGUMENT;
  *out = korvath_capability{};
  double* fields[] = {&out->lsl,
                      &out->usl,
                      &out->target,
                      &out->x_lower,
                      &out->x_median,
                      &out->x_upper,
                      &out->pp,
                      &out->ppk,
                      &out->ppl,
                      &out->ppu,
                      &out->ppm,
                      &out->z_lsl,
                      &out->z_usl,
                      &out->score_mean,
                      &out->score_sd,
                      &out->t_pp,
                      &out->t_ppk,
                      &out->t_ppl,
                      &out->t_ppu,
                      &out->ppm_below,
                      &out->ppm_above,
                      &out->ppm_outside,
                      &out->observed_below,
                      &out->observed_above,
                      &out->observed_outside};
  for (double* f : fields) *f = NAN;
  return korvath::data::capability(c, x, n, lsl, usl, target, out);
}

extern "C" int korvath_capability_intervals(const korvath_likelihood_fit* fit,
                                            double lsl, double usl,
                                            double target, double level,
                                            double estimate[5], double lower[5],
                                            double upper[5]) {
  return korvath::data::index_intervals(fit, lsl, usl, target, level, estimate,
                                        lower, upper);
}
