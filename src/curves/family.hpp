// SPDX-License-Identifier: MIT
// The families of the Johnson system, described once. Each family is one
// struct: its code, names, the check of its parameters and its moments, and
// (for the continuous families) its normal score z(x), the inverse x(z),
// ln dz/dx and its range, in double precision. Every function of the curve
// layer that depends on the family reaches it through visit_family() (or
// with_family() for the continuous ones): one switch, every family named.
// A new family is one struct here, its enumerator in family_code and its
// case in visit_family(), which the compiler asks for (-Wswitch).
#pragma once

#include <cmath>
#include <cstdint>

#include "curves/sb_shape.hpp"
#include "curves/shape.hpp"
#include "curves/su_shape.hpp"
#include "korvath_curves.h"

namespace korvath::curves {

// The parameters of a curve, and the upper end xi + lambda of an SB range
// as the rounded sum hi and its rounding error lo (Knuth's TwoSum), so that
// the distance hi + lo - x from it keeps its digits when |xi| is far larger
// than lambda (a curve at 1e12 with lambda 0.01).
struct params {
  double gamma, delta, lambda, xi;
  double hi, lo;
  explicit params(const korvath_curve& c)
      : gamma(c.gamma), delta(c.delta), lambda(c.lambda), xi(c.xi) {
    hi = xi + lambda;
    const double part = hi - xi;
    lo = (xi - (hi - part)) + (lambda - part);
  }
  // The distance of x below the upper end.
  double below_upper(double x) const { return (hi - x) + lo; }
};

// What every family states about itself.
struct family_traits {
  std::int32_t code;
  const char* name;   // short name, as printed
  const char* label;  // name with the family's nickname
  bool continuous;    // has a normal score
};

// The family codes, as an enumeration, so that a switch over them that
// leaves one out draws the compiler's warning.
enum class family_code : std::int32_t {
  sl = KORVATH_SL,
  su = KORVATH_SU,
  sb = KORVATH_SB,
  normal = KORVATH_NORMAL,
  two_point = KORVATH_TWO_POINT,
};

// What a continuous family F states about the ends lower(p) and upper(p) of
// its range: whether x lies at or beyond one, where the normal score is -inf
// or +inf. A family whose end is not a double (SB) states its own.
template <class F>
struct range_ends {
  static bool at_or_below_lower(const params& p, double x) {
    return x <= F::lower(p);
  }
  static bool at_or_above_upper(const params& p, double x) {
    return x >= F::upper(p);
  }
};

// The check of a scale family (SU, SB): delta and lambda positive.
inline const char* scale_invalid(const korvath_curve& c) {
  if (!(c.delta > 0)) return "delta must be positive";
  if (!(c.lambda > 0)) return "lambda must be positive";
  return nullptr;
}

// SL: z = lambda (gamma + delta ln(lambda (x - xi))), lambda = +1 or -1;
// x = xi + lambda exp((lambda z - gamma) / delta), on the side of xi that
// lambda points to.
struct sl : range_ends<sl> {
  static constexpr family_traits traits{KORVATH_SL, "SL", "SL (lognormal)",
                                        true};
  // The reason the parameters (all finite) are no SL curve, or nullptr.
  static const char* invalid(const korvath_curve& c) {
    if (!(c.delta > 0)) return "delta must be positive";
    if (c.lambda != 1.0 && c.lambda != -1.0)
      return "lambda must be +1 (bounded below by xi) or -1 (above)";
    return nullptr;
  }
  // x = xi + lambda exp(u), u normal with mean -gamma / delta and variance
  // 1 / delta^2: a lognormal, mirrored for lambda = -1. The mean about xi.
  static korvath_moments moments(const korvath_curve& c) {
    const double g = c.gamma, d = c.delta, lam = c.lambda;
    const double e = std::expm1(1 / (d * d)), w = 1 + e;
    const double scale = std::exp(-g / d);
    return {lam * std::sqrt(w) * scale, std::sqrt(w * e) * scale,
            lam * (w + 2) * std::sqrt(e), lognormal_kurt(w)};
  }
  static double z(const params& p, double x) {
    const double u = p.lambda * (x - p.xi);  // the distance from the bound
    if (!(u > 0)) return std::isnan(u) ? nan : -p.lambda * inf;
    return p.lambda * (p.gamma + p.delta * std::log(u));
  }
  static double x(const params& p, double z) {
    return p.xi + p.lambda * std::exp((p.lambda * z - p.gamma) / p.delta);
  }
  // dz/dx = delta / |x - xi|
  static double slope(const params& p, double x) {
    return p.delta / std::fabs(x - p.xi);
  }
  static double log_slope(const params& p, double x) {
    return std::log(p.delta) - std::log(std::fabs(x - p.xi));
  }
  static double lower(const params& p) {
    if (p.lambda > 0) return p.xi;
    return -inf;
  }
  static double upper(const params& p) { return p.lambda > 0 ? inf : p.xi; }
};

// SU: z = gamma + delta asinh((x - xi) / lambda);
// x = xi + lambda sinh((z - gamma) / delta).
struct su : range_ends<su> {
  static constexpr family_traits traits{KORVATH_SU, "SU", "SU (unbounded)",
                                        true};
  static const char* invalid(const korvath_curve& c) {
    return scale_invalid(c);
  }
  // Closed forms in omega - 1 and |gamma / delta|; gamma < 0 has positive
  // skewness.
  static korvath_moments moments(const korvath_curve& c) {
    const double g = c.gamma, d = c.delta, lam = c.lambda;
    const su_moment_value v =
        su_moments(std::expm1(1 / (d * d)), std::fabs(g / d));
    const double sign = g > 0 ? -1.0 : 1.0;
    return {sign * lam * v.mean, lam * v.sd, sign * v.skew, v.kurt};
  }
  static double z(const params& p, double x) {
    const double u = (x - p.xi) / p.lambda;
    if (std::isinf(u) && std::isfinite(x)) {
      // Beyond the double range of u: asinh u = ln 2|u| to the last bit.
      const double ln2 = 0.69314718055994530942;
      return p.gamma +
             p.delta * std::copysign(ln2 + std::log(std::fabs(x - p.xi)) -
                                         std::log(p.lambda),
                                     u);
    }
    return p.gamma + p.delta * std::asinh(u);
  }
  static double x(const params& p, double z) {
    return p.xi + p.lambda * std::sinh((z - p.gamma) / p.delta);
  }
  // dz/dx = delta / sqrt((x - xi)^2 + lambda^2), without overflow
  static double slope(const params& p, double x) {
    return p.delta / std::hypot(x - p.xi, p.lambda);
  }
  static double log_slope(const params& p, double x) {
    return std::log(p.delta) - std::log(std::hypot(x - p.xi, p.lambda));
  }
  static double lower(const params&) { return -inf; }
  static double upper(const params&) { return inf; }
};

// SB: z = gamma + delta ln((x - xi) / (xi + lambda - x)), xi < x < xi + lambda;
// x = xi + lambda / (1 + exp(-(z - gamma) / delta)). The inverse is formed
// from the nearer end, so that the distance to it keeps its digits.
struct sb : range_ends<sb> {
  static constexpr family_traits traits{KORVATH_SB, "SB", "SB (bounded)", true};
  static const char* invalid(const korvath_curve& c) {
    if (const char* reason = scale_invalid(c)) return reason;
    if (!std::isfinite(c.xi + c.lambda))
      return "the upper end xi + lambda lies beyond the double range";
    return nullptr;
  }
  // By the quadrature of sb_moments; gamma < 0 is the mirror image
  // y -> 1 - y.
  static korvath_moments moments(const korvath_curve& c) {
    const double g = c.gamma, lam = c.lambda;
    const sb_value v = sb_moments(std::fabs(g), c.delta);
    const double sign = g < 0 ? -1.0 : 1.0;
    const double m1 = g < 0 ? 1 - v.m1 : v.m1;
    return {lam * m1, lam * std::sqrt(v.mu2), sign * v.skew, v.kurt};
  }
  static double z(const params& p, double x) {
    const double a = x - p.xi, b = p.below_upper(x);
    if (std::isnan(a) || std::isnan(b)) return nan;
    if (!(a > 0)) return -inf;
    if (!(b > 0)) return inf;
    // Within a few doubles of an end the quotient leaves the double range.
    const double r = a / b;
    if (r > 0 && r < inf) return p.gamma + p.delta * std::log(r);
    return p.gamma + p.delta * (std::log(a) - std::log(b));
  }
  static double x(const params& p, double z) {
    const double t = (z - p.gamma) / p.delta;
    if (t > 0) {
      const double e = std::exp(-t);
      return p.hi + (p.lo - p.lambda * (e / (1 + e)));
    }
    const double e = std::exp(t);
    return p.xi + p.lambda * (e / (1 + e));
  }
  // dz/dx = delta lambda / ((x - xi) (xi + lambda - x))
  static double slope(const params& p, double x) {
    // lambda / b first: the product of the two distances underflows next
    // to an end of a narrow range (lambda 2e-300) while the slope does not.
    return p.delta * (p.lambda / p.below_upper(x)) / (x - p.xi);
  }
  static double log_slope(const params& p, double x) {
    return std::log(p.delta) + std::log(p.lambda) - std::log(x - p.xi) -
           std::log(p.below_upper(x));
  }
  static double lower(const params& p) { return p.xi; }
  static double upper(const params& p) { return p.hi; }
  // The upper end as the normal score sees it: xi + lambda unrounded.
  static bool at_or_above_upper(const params& p, double x) {
    return !(p.below_upper(x) > 0);
  }
};

// normal: z = gamma + delta (x - xi); x = xi + (z - gamma) / delta. The
// origin xi keeps the digits of a curve far from 0.
struct normal : range_ends<normal> {
  static constexpr family_traits traits{KORVATH_NORMAL, "normal", "normal",
                                        true};
  static const char* invalid(const korvath_curve& c) {
    return c.delta > 0 ? nullptr : "delta (1 / sd) must be positive";
  }
  static korvath_moments moments(const korvath_curve& c) {
    return {-c.gamma / c.delta, 1 / c.delta, 0.0, 3.0};
  }
  static double z(const params& p, double x) {
    return p.gamma + p.delta * (x - p.xi);
  }
  static double x(const params& p, double z) {
    return p.xi + (z - p.gamma) / p.delta;
  }
  static double slope(const params& p, double) { return p.delta; }
  static double log_slope(const params& p, double) { return std::log(p.delta); }
  static double lower(const params&) { return -inf; }
  static double upper(const params&) { return inf; }
};

// two-point: the value lambda with weight p = delta, the value xi with
// weight 1 - p. It has no normal score.
struct two_point_family {
  static constexpr family_traits traits{KORVATH_TWO_POINT, "two-point",
                                        "two-point", false};
  static const char* invalid(const korvath_curve& c) {
    return c.delta >= 0 && c.delta <= 1
               ? nullptr
               : "delta (the weight of lambda) must lie in [0, 1]";
  }
  // All mass at one value has no skewness or kurtosis. The mean about xi.
  static korvath_moments moments(const korvath_curve& c) {
    const double p = c.delta, pq = p * (1 - p), span = c.lambda - c.xi;
    const double m = p * span;
    if (!(pq > 0) || span == 0) return {m, 0.0, nan, nan};
    return {m, std::fabs(span) * std::sqrt(pq),
            (span < 0 ? -1 : 1) * (1 - 2 * p) / std::sqrt(pq),
            (1 - 3 * pq) / pq};
  }
};

// Calls f(family{}) with the family type of a code and returns its result;
// a code of no family calls none() instead. The one switch on the family.
template <class F, class None>
decltype(auto) visit_family(std::int32_t code, F&& f, None&& none) {
  switch (static_cast<family_code>(code)) {
    case family_code::sl:
      return f(sl{});
    case family_code::su:
      return f(su{});
    case family_code::sb:
      return f(sb{});
    case family_code::normal:
      return f(normal{});
    case family_code::two_point:
      return f(two_point_family{});
  }
  return none();
}

// The traits of a family code, or nullptr for a code of no family.
inline const family_traits* traits(std::int32_t code) {
  return visit_family(
      code,
      [](auto family) -> const family_traits* {
        return &decltype(family)::traits;
      },
      []() -> const family_traits* { return nullptr; });
}

// Calls f(family{}) with the family type of a continuous curve's code and
// returns its result. A two-point curve has no normal score: it is handed
// over in the frame of the normal family, whose range is the whole line, for
// a caller that reads only the range (the quantile intervals of a fit). A
// code of no family is a fault of the caller (the curve was not checked)
// and stops the program.
template <class F>
decltype(auto) with_family(std::int32_t code, F&& f) {
  return visit_family(
      code,
      [&](auto family) -> decltype(f(normal{})) {
        if constexpr (decltype(family)::traits.continuous) {
          return f(family);
        } else {
          return f(normal{});
        }
      },
      [&]() -> decltype(f(normal{})) { __builtin_trap(); });
}

// The value of x(z) for a finite z pulled strictly inside the range: where
// the exact value lies closer to an end than the double spacing there, x
// rounds onto the end, and the nearest double inside stands for it.
template <class Family>
double inside(const params& p, double z) {
  double x = Family::x(p, z);
  if (std::isfinite(z)) {
    const double lo = Family::lower(p), hi = Family::upper(p);
    if (x <= lo) x = std::nextafter(lo, inf);
    if (x >= hi) x = std::nextafter(hi, -inf);
    // A range too narrow to hold a double inside: its lower end.
    if (x < lo) x = lo;
  }
  return x;
}

}  // namespace korvath::curves
