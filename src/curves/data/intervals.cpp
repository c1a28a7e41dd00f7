// SPDX-License-Identifier: MIT
// korvath_quantile_intervals: confidence intervals for the percentage points
// of a likelihood fit by the delta method.
//
// The percentage point x_p = ppf(p; theta) of the fitted curve has, to first
// order, the variance g' V g, with V the covariance of the estimated
// parameters and g the gradient of x_p in them. Every family places its
// shape at xi, so dx_p / dxi = 1; the rest of g is formed by central
// differences with a step of 1e-5 of each parameter's standard error
// (small against the sampling spread, so that the curvature of x_p in
// strongly correlated parameters does not enter, and large against the
// rounding of x_p), so it needs no formula per family; the interval x_p -/+ z se is cut
// at the curve's range, since no percentage point lies beyond it.
//
// g' V g is formed as m^2 (u / m)' R (u / m), with u_j = g_j se_j the
// change of x_p over one standard error of parameter j, m the largest |u_j|
// and R the correlation: every factor is then of order one or in the
// data's units, never their square, so data of scale 1e-300 or 1e300 keep
// their intervals where their covariance under- or overflows.
#include <algorithm>
#include <cmath>

#include "curves/data/data.hpp"
#include "curves/family.hpp"

namespace korvath::data {

double delta_method_se(const korvath_likelihood_fit& f, const double u[4]) {
  using curves::nan;
  // The correlation as the fit filled it; a struct assembled by a caller
  // from the covariance alone (its correlation left 0) has it from the
  // covariance, which serves at the scales where that is representable.
  bool filled = true;
  for (std::size_t j = 0; j < 4; ++j) {
    if (f.estimated[j] && !(f.correlation[5 * j] == 1)) filled = false;
  }
  auto rho = [&](int j, int k) {
    return filled ? f.correlation[4 * j + k]
                  : f.covariance[4 * j + k] / f.standard_error[j] /
                        f.standard_error[k];
  };
  double m = 0;
  for (int j = 0; j < 4; ++j) {
    if (!f.estimated[j]) continue;
    if (std::isnan(u[j])) return nan;
    m = std::max(m, std::fabs(u[j]));
  }
  if (m == 0) return 0;
  double var = 0;
  for (int j = 0; j < 4; ++j) {
    if (!f.estimated[j]) continue;
    for (int k = 0; k < 4; ++k) {
      if (f.estimated[k]) var += (u[j] / m) * rho(j, k) * (u[k] / m);
    }
  }
  return var >= 0 ? m * std::sqrt(var) : nan;
}

namespace {

using curves::nan;

double percentage_point(korvath_curve c, double p) {
  double x = nan;
  korvath_ppf(&c, &p, &x, 1);
  return x;
}

int intervals(const korvath_likelihood_fit* f, const double* p, std::size_t np,
              double level, double* estimate, double* lower, double* upper) {
  if (f == nullptr || (np > 0 && p == nullptr)) return KORVATH_E_ARGUMENT;
  if (!(level > 0 && level < 1)) return KORVATH_E_ARGUMENT;
  for (std::size_t i = 0; i < np; ++i) {
    if (!(p[i] >= 0 && p[i] <= 1)) return KORVATH_E_ARGUMENT;
  }
  const korvath_curve& c = f->fit.curve;
  if (f->fit.status != KORVATH_OK ||
      korvath_curve_check(&c, nullptr, 0) != KORVATH_OK) {
    return KORVATH_E_CURVE;
  }
  bool any = false;
  for (int j = 0; j < 4; ++j) {
    if (f->estimated[j]) any = true;
    if (f->estimated[j] && !(f->standard_error[j] > 0))
      return KORVATH_E_ARGUMENT;
  }
  if (!any) return KORVATH_E_ARGUMENT;
  const double z = korvath_normal_quantile((1 + level) / 2);
  const curves::params cp(c);
  const double lo = curves::with_family(
      c.family, [&](auto fam) { return decltype(fam)::lower(cp); });
  const double hi = curves::with_family(
      c.family, [&](auto fam) { return decltype(fam)::upper(cp); });
  for (std::size_t i = 0; i < np; ++i) {
    const double x = percentage_point(c, p[i]);
    double se = nan;
    if (p[i] > 0 && p[i] < 1 && std::isfinite(x)) {
      // x_p = xi + (the point of the curve with xi = 0): dx_p / dxi is 1,
      // and the differences in the others are taken about 0, where a curve
      // far from the origin (1e12 + noise) loses none of their digits.
      // u_j = g_j se_j, the change of x_p over one standard error: the
      // difference over 2h times se_j / (2h), never g_j alone, which for
      // delta is of the data's units over delta and underflows at 1e-300.
      double u[4] = {0, 0, 0, f->estimated[3] ? f->standard_error[3] : 0.0};
      korvath_curve origin = c;
      origin.xi = 0;
      for (int j = 0; j < 3; ++j) {
        if (!f->estimated[j]) continue;
        const double h = 1e-5 * f->standard_error[j];
        korvath_curve a = origin, b = origin;
        parameter(a, j) += h;
        parameter(b, j) -= h;
        u[j] = (percentage_point(a, p[i]) - percentage_point(b, p[i])) *
               (f->standard_error[j] / (2 * h));
      }
      se = delta_method_se(*f, u);
    }
    if (estimate != nullptr) estimate[i] = x;
    if (lower != nullptr)
      lower[i] = std::isnan(se) ? nan : std::max(lo, x - z * se);
    if (upper != nullptr)
      upper[i] = std::isnan(se) ? nan : std::min(hi, x + z * se);
  }
  return KORVATH_OK;
}

}  // namespace
}  // namespace korvath::data

extern "C" int korvath_quantile_intervals(const korvath_likelihood_fit* fit,
                                          const double* p, std::size_t np,
                                          double level, double* estimate,
                                          double* lower, double* upper) {
  return korvath::data::intervals(fit, p, np, level, estimate, lower, upper);
}
