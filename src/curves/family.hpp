// The families of the Johnson system, described once: each continuous family
// gives its normal score z(x), its inverse x(z), ln dz/dx and its range, in
// double precision. Every function of the curve layer that depends on the
// family reads it from here, through with_family().
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "korvath_curves.h"

namespace korvath::curves {

inline constexpr double inf = std::numeric_limits<double>::infinity();
inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();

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

inline constexpr family_traits traits_table[] = {
    {KORVATH_SL, "SL", "SL (lognormal)", true},
    {KORVATH_SU, "SU", "SU (unbounded)", true},
    {KORVATH_SB, "SB", "SB (bounded)", true},
    {KORVATH_NORMAL, "normal", "normal", true},
    {KORVATH_TWO_POINT, "two-point", "two-point", false},
};

// The traits of a family code, or nullptr for a code of no family.
inline const family_traits* traits(std::int32_t code) {
  for (const family_traits& t : traits_table) {
    if (t.code == code) return &t;
  }
  return nullptr;
}

// SL: z = lambda (gamma + delta ln(lambda (x - xi))), lambda = +1 or -1;
// x = xi + lambda exp((lambda z - gamma) / delta), on the side of xi that
// lambda points to.
struct sl {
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
  static double lower(const params& p) { return p.lambda > 0 ? p.xi : -inf; }
  static double upper(const params& p) { return p.lambda > 0 ? inf : p.xi; }
};

// SU: z = gamma + delta asinh((x - xi) / lambda);
// x = xi + lambda sinh((z - gamma) / delta).
struct su {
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
struct sb {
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
};

// normal: z = gamma + delta (x - xi); x = xi + (z - gamma) / delta. The
// origin xi keeps the digits of a curve far from 0.
struct normal {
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

// Calls f(family{}) with the family type of a continuous curve's code and
// returns its result; the code must be one of the four continuous families.
template <class F>
decltype(auto) with_family(std::int32_t code, F&& f) {
  switch (code) {
    case KORVATH_SL:
      return f(sl{});
    case KORVATH_SU:
      return f(su{});
    case KORVATH_SB:
      return f(sb{});
    default:
      return f(normal{});
  }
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
