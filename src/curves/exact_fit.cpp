// SPDX-License-Identifier: MIT
// The exact moment fit: the curve of the Johnson system with the requested
// mean, sd, skewness and kurtosis, in double precision.
//
// The family follows from the moment plane in double: two-point on the
// boundary kurt = skew^2 + 1, SL on the lognormal line, normal at the normal
// point, SU above the line and SB between the line and the boundary; the
// fit never calls jnsn_. The SU shape comes from a one-dimensional solve
// (su_solve: for fixed kurtosis the skewness is monotone in omega, and the
// kurtosis equation is a quadratic in cosh(2 Omega)); the SB shape from a
// damped Newton iteration on exact skewness and kurtosis (quadrature moments
// with their derivatives), started from a table of exact SB shapes over the
// SB region; should it fail, from the closed-form start, and then in ln
// delta and q = exp(-gamma / delta), the unknowns that stay well scaled next
// to the lognormal line. The two-dimensional Newton iteration from a
// closed-form start is the fallback of the SU solve. Within reach of the line
// the SL curve, and within reach of the normal point the normal curve, are
// taken when they meet the tolerance. Location and scale then follow in
// closed form from the shape (place.hpp), so that the curve has the mean and
// sd to double precision.
//
// Of the fitted curve and its fallbacks (the closed-form curve of the line,
// the point or the boundary nearby), the one with the smallest moment error
// beyond the rounding of its location is returned; converged says that this
// error, computed from the returned parameters, is within tolerance. Every
// input gets a bounded amount of work: at most 100 steps of the
// one-dimensional solve (and 100 for its bracket), and at most four Newton
// iterations of 60 steps of at most 30 halvings, each one quadrature of at
// most 139 panels.
//
// This file holds the decision and the shape iterations; where they start
// is exact_start.cpp, and the fit of many sets over the thread pool
// exact_many.cpp.
#include <algorithm>
#include <cmath>

#include "curves/check.hpp"
#include "curves/exact_start.hpp"
#include "curves/family.hpp"
#include "curves/fits.hpp"
#include "curves/moments.hpp"
#include "curves/place.hpp"
#include "curves/sb_shape.hpp"
#include "curves/shape.hpp"
#include "curves/su_shape.hpp"
#include "korvath_curves.h"

namespace korvath::curves {

namespace {

using exact::sb_q_range;
using exact::sb_range;
using exact::sb_start;
using exact::sb_table_start;
using exact::solution;
using exact::su_range;
using exact::su_start;
using exact::unknown_range;

// The returned curve's moments must be within this of the request: mean and
// sd within it of sd (the mean beyond what the rounding of its location
// explains), skewness within it, kurtosis within it of itself.
constexpr double tolerance = KORVATH_EXACT_TOLERANCE;

// The skewness error and the relative kurtosis error, whichever is larger.
double residual(const shape_value& v, double skew, double kurt) {
  const double r =
      std::max(std::fabs(v.skew - skew), std::fabs(v.kurt - kurt) / kurt);
  if (std::isnan(r)) return inf;
  return r;
}

// The equations that the Newton iteration solves, with their Jacobian:
// ln(skewness / skew) = 0 and ln(height / target height) = 0, where the
// height kurt - skew^2 - 1 is the distance above the boundary line. Skewness
// and height grow about exponentially in the unknowns, so in their logarithms
// the equations stay close to linear far from the solution. A symmetric
// shape has only the second equation.
struct equations {
  double f[2] = {0.0, 0.0};
  double j[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
  double size = inf;
};

equations equations_at(const shape_value& v, double skew, double kurt,
                       bool symmetric) {
  equations e;
  const double h = v.kurt - v.skew * v.skew - 1;
  e.f[1] = std::log(h / (kurt - skew * skew - 1));
  for (int i = 0; i < 2; ++i) {
    e.j[1][i] = (v.kurt_d[i] - 2 * v.skew * v.skew_d[i]) / h;
  }
  if (!symmetric) {
    e.f[0] = std::log(v.skew / skew);
    for (int i = 0; i < 2; ++i) e.j[0][i] = v.skew_d[i] / v.skew;
  }
  const double size = std::max(std::fabs(e.f[0]), std::fabs(e.f[1]));
  if (!std::isnan(size)) e.size = size;
  return e;
}

// Damped Newton iteration for the (x0, x1) with shape(x0, x1) = (skew, kurt),
// skew >= 0, from a start. The step solves the linearised equations (for
// skew 0 the curve is symmetric: x1 stays at its symmetric value and only x0
// moves). It is cut to at most 1 in x0 and range.step in x1, and so that x1
// keeps a tenth of its distance from the lower end of its range and stays
// below the upper end; then it is halved until the equations' largest
// residual falls. The iteration ends when the skewness and relative kurtosis
// errors are below 1e-13, or when no step makes progress; it has converged
// if they are below 1e-10 by then (the rounding floor of the moments).
template <class Shape>
solution newton(Shape shape, unknown_range range, double x0, double x1,
                double skew, double kurt) {
  constexpr double tol = 1e-13, floor = 1e-10;
  constexpr int max_iterations = 60;
  const bool symmetric = skew == 0.0;
  if (symmetric) x1 = range.symmetric;
  // A skewed shape starts off the symmetric one, where ln skewness is -inf.
  if (!symmetric && x1 == range.symmetric) x1 += range.off_symmetric;
  x1 = std::clamp(x1, range.lo, range.hi);
  shape_value v = shape(x0, x1);
  equations eq = equations_at(v, skew, kurt, symmetric);
  int it = 0;
  for (; it < max_iterations && residual(v, skew, kurt) > tol; ++it) {
    double d0 = -eq.f[1] / eq.j[1][0], d1 = 0.0;
    if (!symmetric) {
      const double det = eq.j[0][0] * eq.j[1][1] - eq.j[0][1] * eq.j[1][0];
      d0 = -(eq.j[1][1] * eq.f[0] - eq.j[0][1] * eq.f[1]) / det;
      d1 = -(eq.j[0][0] * eq.f[1] - eq.j[1][0] * eq.f[0]) / det;
    }
    if (!std::isfinite(d0) || !std::isfinite(d1)) break;
    const double cut =
        std::max({1.0, std::fabs(d0), std::fabs(d1) / range.step});
    d0 /= cut;
    d1 /= cut;
    bool lowered = false;
    for (double step = 1.0; step > 1e-9 && !lowered; step *= 0.5) {
      const double t0 = x0 + step * d0;
      const double t1 =
          std::clamp(x1 + step * d1, x1 - 0.9 * (x1 - range.lo), range.hi);
      const shape_value tv = shape(t0, t1);
      const equations te = equations_at(tv, skew, kurt, symmetric);
      if (te.size < eq.size) {
        x0 = t0, x1 = t1, v = tv, eq = te;
        lowered = true;
      }
    }
    if (!lowered) break;
  }
  solution sol;
  sol.x0 = x0;
  sol.x1 = x1;
  sol.iterations = it;
  sol.residual = residual(v, skew, kurt);
  sol.converged = sol.residual <= floor;
  return sol;
}

// The errors of a curve's moments: |mean error| / sd, |sd error| / sd,
// |skewness error| and |kurtosis error| / kurt, NaN counted as infinite.
struct errors {
  double mean = inf, sd = inf, skew = inf, kurt = inf;
  double largest() const { return std::max({mean, sd, skew, kurt}); }
};

double or_inf(double e) {
  if (std::isnan(e)) return inf;
  return e;
}

// got: the moments about xi. The mean error (xi - mean) + (got mean - xi)
// is formed with the difference xi - mean exact (as a sum of two doubles),
// so that it is the error of the curve's mean, not the rounding of its
// evaluation.
errors moment_errors(const korvath_curve& c, const korvath_moments& got,
                     double mean, double sd, double skew, double kurt) {
  // hi + lo = xi - mean exactly (Knuth's TwoSum).
  const double hi = c.xi - mean;
  const double part = hi - c.xi;
  const double lo = (c.xi - (hi - part)) + (-mean - part);
  const double mean_error = (hi + got.mean) + lo;
  return {or_inf(std::fabs(mean_error) / sd),
          or_inf(std::fabs(got.sd - sd) / sd),
          or_inf(std::fabs(got.skew - skew)),
          or_inf(std::fabs(got.kurt - kurt) / kurt)};
}

// The mean error beyond what the rounding of the location explains: the
// mean of a curve is xi + (mean - xi), and each of the two terms carries up
// to a unit in the last place of a double (a mean of 1e12 with sd 1 is held
// to 1e-4 sd, and an SB curve of negative skewness next to the lognormal
// line has its xi up to 10^10 sd away).
// The allowance stops at the larger of 1e-6 sd and four roundings of the
// mean itself: a curve whose location lies so far away that its rounding
// moves the mean further (an SB curve of lambda 1e17 sd next to the normal
// point) does not hold the mean.
double location_allowance(double xi, double other, double mean, double sd) {
  const double floor = 0x1p-52 * (std::fabs(xi) + std::fabs(other)) / sd;
  return std::min(floor, std::max(1e-6, 0x1p-50 * std::fabs(mean) / sd));
}

double mean_excess(const korvath_curve& c, const errors& e, double mean,
                   double sd) {
  return std::max(e.mean - location_allowance(c.xi, mean - c.xi, mean, sd),
                  0.0);
}

// The sd error beyond what the rounding of the location explains: a
// two-point curve's sd is the distance of its two values, each rounded at the
// size of the location (two values 1e-3 apart at 1e9).
double sd_excess(const korvath_curve& c, const errors& e, double mean,
                 double sd) {
  if (c.family != KORVATH_TWO_POINT) return e.sd;
  return std::max(e.sd - location_allowance(c.xi, c.lambda, mean, sd), 0.0);
}

// How far a curve is from the tolerance: at most 1 when it meets it.
double tolerance_ratio(const korvath_curve& c, const errors& e, double mean,
                       double sd) {
  return std::max({mean_excess(c, e, mean, sd), sd_excess(c, e, mean, sd),
                   e.skew, e.kurt}) /
         tolerance;
}

// The SL curve on the lognormal line for the skewness: w from skew^2,
// delta = 1 / sqrt(ln w).
korvath_curve sl_curve(double mean, double sd, double skew) {
  const double delta = 1 / std::sqrt(std::log1p(lognormal_e(skew * skew)));
  return place_sl(delta, std::signbit(skew) ? -1.0 : 1.0, mean, sd);
}

// The SU curve of the shape (ln e, q) for |skew|, turned to the sign of
// skew, with its moments.
korvath_curve su_curve(double mean, double sd, double skew, double ln_e,
                       double q, korvath_moments& moments) {
  const double delta = 1 / std::sqrt(std::log1p(std::exp(ln_e)));
  const double h = -0.5 * std::log(q);
  const double sign = skew < 0 ? -1.0 : 1.0;
  return place_su(-sign * h * delta, delta, mean, sd, &moments);
}

// The SU curve of e = omega - 1 and s = cosh(2 Omega) - 1 for |skew|, turned
// to the sign of skew, with its moments.
korvath_curve su_curve_of_root(double mean, double sd, double skew, double e,
                               double s, korvath_moments& moments) {
  const double delta = 1 / std::sqrt(std::log1p(e));
  const double h = std::asinh(std::sqrt(0.5 * s));  // sinh^2 Omega = s / 2
  const double sign = skew < 0 ? -1.0 : 1.0;
  return place_su(-sign * h * delta, delta, mean, sd, &moments);
}

// The SB curve of the shape (ln delta, gamma) for |skew|, mirrored for a
// negative skew (gamma -> -gamma), with its moments from the same
// quadrature.
korvath_curve sb_curve(double mean, double sd, double skew, double ln_delta,
                       double gamma, korvath_moments& moments) {
  return place_sb(skew < 0 ? -gamma : gamma, std::exp(ln_delta), mean, sd,
                  &moments);
}

// How far the moments move when gamma or delta moves by a unit in its last
// place, in the units of the errors (the rounding of the parameters and of
// what is computed from them, as g / d). A curve whose moments depend so
// strongly on its shape that the rounding of the shape itself moves them
// beyond the tolerance (an SL curve of delta 1e12 next to the normal point,
// whose mean shifts by 2^-53 |gamma| sd) does not hold them, whatever its
// computed moments say: the spread counts as error.
errors rounding_spread(const korvath_curve& c, const korvath_moments& m,
                       double sd, double kurt) {
  const auto moved = [](double a, double b) {
    return std::isnan(a) && std::isnan(b) ? 0.0 : or_inf(std::fabs(a - b));
  };
  // Each parameter moves by 8 units (2^-50 of itself), so that quotients
  // such as gamma / delta move too (one unit may round back to the same
  // quotient), and the change is taken per unit.
  constexpr double step = 0x1p-50, per_unit = 1.0 / 8;
  errors spread{0, 0, 0, 0};
  for (int k = 0; k < 2; ++k) {
    korvath_curve p = c;
    double& v = k == 0 ? p.gamma : p.delta;
    if (v == 0) continue;
    v += v * step;
    if (check_curve(p, nullptr, 0) != KORVATH_OK) continue;
    const korvath_moments q = moments_about_xi(p);
    spread.mean += per_unit * moved(q.mean, m.mean) / sd;
    spread.sd += per_unit * moved(q.sd, m.sd) / sd;
    spread.skew += per_unit * moved(q.skew, m.skew);
    spread.kurt += per_unit * moved(q.kurt, m.kurt) / kurt;
  }
  return spread;
}

// The best of the candidate curves so far: of those that meet the
// tolerances, the one with the smallest moment error; where none does, the
// one closest to them. (A curve with a far location, like an SB curve of
// negative skewness next to the lognormal line, can meet them while its mean
// is off by much more than a neighbouring SL curve's kurtosis.)
struct best_curve {
  korvath_curve curve{};
  double ratio = inf, error = inf;
  bool any = false;

  void offer(const korvath_curve& c, double mean, double sd, double skew,
             double kurt) {
    if (check_curve(c, nullptr, 0) != KORVATH_OK) return;
    offer(c, moments_about_xi(c), mean, sd, skew, kurt);
  }
  // A valid curve with its moments about xi.
  void offer(const korvath_curve& c, const korvath_moments& m, double mean,
             double sd, double skew, double kurt) {
    errors e = moment_errors(c, m, mean, sd, skew, kurt);
    const errors spread = rounding_spread(c, m, sd, kurt);
    e.mean += spread.mean, e.sd += spread.sd, e.skew += spread.skew;
    e.kurt += spread.kurt;
    const double r = tolerance_ratio(c, e, mean, sd), err = e.largest();
    if (any) {
      const bool within = r <= 1, best_within = ratio <= 1;
      if (best_within && !within) return;
      if (within == best_within && !(within ? err < error : r < ratio)) return;
    }
    curve = c;
    ratio = r;
    error = err;
    any = true;
  }
  bool within() const { return ratio <= 1; }
};

// Refines an SB shape for |skew| and kurt from its closed-form start, or an
// SU shape from the 2-D start (the fallback of the one-dimensional solve).
solution refine(bool su, double abs_skew, double kurt) {
  if (su) {
    const solution start = su_start(abs_skew, kurt);
    return newton(su_shape, su_range, start.x0, start.x1, abs_skew, kurt);
  }
  const double b1 = abs_skew * abs_skew, e_line = lognormal_e(b1);
  const double line = lognormal_kurt(1 + e_line);
  const solution start = sb_table_start(abs_skew, kurt);
  // The SB shape in (ln delta, gamma) from a start.
  const auto in_gamma = [&](const solution& from) {
    return newton(sb_shape, sb_range, from.x0, from.x1, abs_skew, kurt);
  };
  // The same shape in ln delta and q = exp(-gamma / delta), back in gamma.
  const auto in_q = [&](double ln_delta, double q) {
    solution s = newton(sb_shape_q, sb_q_range, ln_delta, q, abs_skew, kurt);
    s.x1 = -std::exp(s.x0) * std::log(s.x1);
    return s;
  };
  // Next to the line and the normal point, where delta and gamma both grow
  // without bound: from the lognormal curve of the skewness, its delta and
  // the q whose kurtosis deficit below the line is the requested one (the
  // deficit grows linearly from q = 0).
  const auto from_line = [&] {
    const double ln_delta = -0.5 * std::log(std::log1p(e_line));
    constexpr double probe = 1e-3;
    const double deficit = line - sb_shape_q(ln_delta, probe).kurt;
    const double q = std::clamp(probe * (line - kurt) / deficit, 1e-300, 0.5);
    return std::isfinite(q) ? in_q(ln_delta, q) : solution{};
  };
  // The attempts in turn until one converges, the best of them kept: from
  // the table of shapes; from the closed-form start; next to the line, from
  // the table's start in q and from the lognormal curve, the latter first
  // within 1e-4 of the SB region's height below the line (measured over the
  // grid: there it converges at once, where the others take their 60 steps).
  const bool near_line = (line - kurt) <= 1e-4 * (line - (b1 + 1));
  solution sol;
  int iterations = 0;
  for (int attempt = 0; attempt < 4 && !sol.converged; ++attempt) {
    const int which = near_line ? (attempt + 3) % 4 : attempt;
    solution other;
    switch (which) {
      case 0:
        other = in_gamma(start);
        break;
      case 1:
        other = in_gamma(sb_start(abs_skew, kurt));
        break;
      case 2:
        other = in_q(start.x0, std::exp(-start.x1 / std::exp(start.x0)));
        break;
      default:
        other = from_line();
        break;
    }
    iterations += other.iterations;
    if (!(sol.residual <= other.residual)) sol = other;
  }
  sol.iterations = iterations;
  return sol;
}

}  // namespace

int fit_exact(double mean, double sd, double skew, double kurt,
              korvath_exact& out) {
  out.converged = 0;
  out.iterations = 0;
  out.max_error = nan;
  korvath_fitted& fit = out.fit;
  int status = check_moments(mean, sd, skew, kurt, true, fit);
  if (status != KORVATH_OK) return status;
  if (sd == 0 && kurt < skew * skew + 1)
    return fail_impossible(fit, skew, kurt);
  if (sd == 0) {
    // All mass at the mean, exactly.
    fit.curve = place_two_point(mean, 0.0, skew);
    out.converged = 1;
    out.max_error = 0;
    return KORVATH_OK;
  }
  const double b1 = skew * skew, boundary = b1 + 1;
  if (kurt < boundary) return fail_impossible(fit, skew, kurt);
  const double line = lognormal_kurt(1 + lognormal_e(b1));

  best_curve best;
  bool beyond_range = false;
  // Within reach of the lognormal line, the curve of the line, when it meets
  // the tolerance (an SB or SU curve there has gamma without bound, and an SB
  // curve of negative skewness a location so far away that its mean carries
  // the rounding of it); likewise the normal curve next to the normal point,
  // where the SU and SB shapes have delta without bound, and the two-point
  // curve next to the boundary, where the SB shape has delta near 0 (a
  // sample of two values lies on it in exact arithmetic).
  if (b1 > 0 && std::fabs(kurt - line) <= tolerance * kurt) {
    best.offer(sl_curve(mean, sd, skew), mean, sd, skew, kurt);
  }
  if (std::fabs(skew) <= tolerance && std::fabs(kurt - 3) <= tolerance * kurt) {
    best.offer(place_normal(mean, sd), mean, sd, skew, kurt);
  }
  if (kurt - boundary <= tolerance * kurt) {
    best.offer(place_two_point(mean, sd, skew), mean, sd, skew, kurt);
  }
  if (best.within()) {
    // The line, the point or the boundary is the curve.
  } else if (kurt == line) {
    if (!best.any) best.offer(sl_curve(mean, sd, skew), mean, sd, skew, kurt);
  } else {
    const bool su = kurt > line;
    // A skewness far below the tolerance is solved for as 0: the symmetric
    // shape meets it, where the skewness equation of a shape with skewness
    // 1e-300 would have the iteration chase it instead of the kurtosis.
    const double shape_skew =
        std::fabs(skew) <= 1e-3 * tolerance ? 0.0 : std::fabs(skew);
    // A solved shape whose curve, placed at the mean and sd, is no valid
    // curve: its lambda or xi lies beyond the double range.
    const auto offer_solved = [&](const korvath_curve& c,
                                  const korvath_moments& m, bool solved) {
      if (check_curve(c, nullptr, 0) == KORVATH_OK) {
        best.offer(c, m, mean, sd, skew, kurt);
      } else if (solved) {
        beyond_range = true;
      }
    };
    if (su) {
      const su_root root = su_solve(shape_skew * shape_skew, kurt);
      out.iterations = root.iterations;
      if (root.converged) {
        korvath_moments m;
        const korvath_curve c =
            su_curve_of_root(mean, sd, skew, root.e, root.s, m);
        offer_solved(c, m, true);
      }
    }
    if (!best.within()) {
      const solution sol = refine(su, shape_skew, kurt);
      out.iterations += sol.iterations;
      if (std::isfinite(sol.x0) && std::isfinite(sol.x1)) {
        korvath_moments m;
        const korvath_curve c =
            su ? su_curve(mean, sd, skew, sol.x0, sol.x1, m)
               : sb_curve(mean, sd, skew, sol.x0, sol.x1, m);
        offer_solved(c, m, sol.converged);
      }
    }
    // The closed-form neighbours, for requests so close to the line, the
    // normal point or the boundary that their curve is as good.
    if (!best.within()) {
      if (b1 > 0) best.offer(sl_curve(mean, sd, skew), mean, sd, skew, kurt);
    }
    if (!best.within()) {
      best.offer(place_normal(mean, sd), mean, sd, skew, kurt);
    }
    if (!su && !best.within()) {
      best.offer(place_two_point(mean, sd, skew), mean, sd, skew, kurt);
    }
  }
  if (beyond_range && !best.within()) {
    return fail(fit, KORVATH_E_RANGE, 1,
                "sd = %.17g: the curve with these moments has its lambda or "
                "xi beyond the double range",
                sd);
  }
  if (!best.any) {
    return fail(fit, KORVATH_E_NO_CURVE, -1,
                "no curve with finite parameters has these moments "
                "(mean %.17g, sd %.17g, skew %.17g, kurt %.17g)",
                mean, sd, skew, kurt);
  }
  fit.curve = best.curve;
  out.max_error = best.error;
  out.converged = best.within();
  status = KORVATH_OK;
  fit.status = status;
  return status;
}

}  // namespace korvath::curves

extern "C" {

int korvath_fit_exact(double mean, double sd, double skew, double kurt,
                      korvath_exact* out) {
  if (out == nullptr) return KORVATH_E_ARGUMENT;
  return korvath::curves::fit_exact(mean, sd, skew, kurt, *out);
}

}  // extern "C"
