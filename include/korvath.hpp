// korvath.hpp - a header-only C++ layer over the Korvath routines: fitted
// curves as values, faults as enums, and the distribution functions of a
// fitted curve (cdf, quantile, density, sampling).
//
// Everything here is built on the six exported C routines of korvath.h; the
// shared library itself exports nothing else.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string_view>

#include "korvath.h"

namespace korvath {

// The curve families.
enum class family : std::int32_t {
  sl = KORVATH_SL,
  su = KORVATH_SU,
  sb = KORVATH_SB,
  normal = KORVATH_NORMAL,
  two_point = KORVATH_TWO_POINT,
};

// What went wrong, if anything, in a fit or a transformation.
enum class fault {
  none,               // success
  negative_sd,        // the standard deviation is negative
  impossible,         // kurtosis below skewness squared + 1
  substitute,         // the fit failed; a substitute curve was fitted
  no_curve,           // a direct fit yielded no finite curve
  no_transformation,  // the curve type has no transformation
  out_of_range,       // the value lies outside the range of the curve
};

constexpr std::string_view to_string(fault f) {
  switch (f) {
    case fault::none:
      return "no fault";
    case fault::negative_sd:
      return "the standard deviation is negative";
    case fault::impossible:
      return "no distribution has these moments: kurtosis is below skewness "
             "squared + 1";
    case fault::substitute:
      return "the fit failed and a substitute curve was fitted";
    case fault::no_curve:
      return "the fit yielded no curve with finite parameters";
    case fault::no_transformation:
      return "this curve type has no transformation (two-point or unknown)";
    case fault::out_of_range:
      return "the value lies outside the range of the curve";
  }
  return "unknown fault";
}

constexpr std::string_view to_string(family f) {
  switch (f) {
    case family::sl:
      return "SL (lognormal)";
    case family::su:
      return "SU (unbounded)";
    case family::sb:
      return "SB (bounded)";
    case family::normal:
      return "normal";
    case family::two_point:
      return "two-point";
  }
  return "unknown family";
}

// A value of a transformation, or the fault that prevented it.
struct transformed {
  float value;
  korvath::fault fault;
  explicit operator bool() const { return fault == fault::none; }
};

namespace detail {

constexpr double pi = 3.14159265358979323846;

inline double normal_cdf(double z) {
  return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

inline double normal_pdf(double z) {
  return std::exp(-0.5 * z * z) / std::sqrt(2.0 * pi);
}

}  // namespace detail

// The standard normal quantile function, with relative error below 1e-12 on
// (0, 1): Acklam's rational approximation (relative error 1.15e-9), refined
// by one step of Halley's method on the complementary error function.
// Returns -infinity at 0, +infinity at 1 and NaN outside [0, 1].
inline double normal_quantile(double p) {
  if (!(p >= 0.0 && p <= 1.0)) return std::numeric_limits<double>::quiet_NaN();
  if (p == 0.0) return -std::numeric_limits<double>::infinity();
  if (p == 1.0) return std::numeric_limits<double>::infinity();

  constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,
                          -2.759285104469687e+02, 1.383577518672690e+02,
                          -3.066479806614716e+01, 2.506628277459239e+00};
  constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02,
                          -1.556989798598866e+02, 6.680131188771972e+01,
                          -1.328068155288572e+01};
  constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01,
                          -2.400758277161838e+00, -2.549732539343734e+00,
                          4.374664141464968e+00,  2.938163982698783e+00};
  constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01,
                          2.445134137142996e+00, 3.754408661907416e+00};
  constexpr double p_low = 0.02425;

  double x;
  if (p < p_low) {  // lower tail, in q = sqrt(-2 ln p)
    const double q = std::sqrt(-2.0 * std::log(p));
    x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
        ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
  } else if (p <= 1.0 - p_low) {  // central region, in r = (p - 1/2)^2
    const double q = p - 0.5;
    const double r = q * q;
    x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) *
        q /
        (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1.0);
  } else {  // upper tail, by symmetry
    const double q = std::sqrt(-2.0 * std::log1p(-p));
    x = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
        ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
  }
  // One Halley step: e = Phi(x) - p, u = e / phi(x), x -= u / (1 + x u / 2).
  // In the upper tail the error is taken from the upper tail probability so
  // that 1 - p does not lose digits.
  const double e =
      p <= 0.5 ? detail::normal_cdf(x) - p : (1.0 - p) - detail::normal_cdf(-x);
  const double u = e * std::sqrt(2.0 * detail::pi) * std::exp(0.5 * x * x);
  return x - u / (1.0 + 0.5 * x * u);
}

// A curve of the Johnson system: its family and four parameters, as the
// routines of korvath.h read and write them.
struct Curve {
  korvath::family type = family::normal;
  float gamma = 0.0f;
  float delta = 1.0f;
  float lambda = 0.0f;
  float xi = 0.0f;

  // The normal score z of x (subsnv_).
  transformed normal_score(float x) const {
    float z = 0.0f;
    korvath_int32 f = 0;
    const korvath_int32 t = static_cast<korvath_int32>(type);
    subsnv_(&z, &x, &t, &gamma, &delta, &lambda, &xi, &f);
    return {z, f == 0   ? fault::none
               : f == 1 ? fault::no_transformation
                        : fault::out_of_range};
  }

  // The value x of the curve for a normal variate z (subajv_).
  transformed from_normal(float z) const {
    float x = 0.0f;
    korvath_int32 f = 0;
    const korvath_int32 t = static_cast<korvath_int32>(type);
    subajv_(&x, &z, &t, &gamma, &delta, &lambda, &xi, &f);
    return {x, f == 0 ? fault::none : fault::no_transformation};
  }

  // P(X <= x).
  double cdf(float x) const {
    if (type == family::two_point) {
      if (x < xi) return 0.0;
      return x < lambda ? 1.0 - delta : 1.0;
    }
    const transformed z = normal_score(x);
    if (z.fault == fault::out_of_range) return below_range(x) ? 0.0 : 1.0;
    return detail::normal_cdf(z.value);
  }

  // The p-quantile: the x with P(X <= x) = p (for the two-point curve the
  // smallest x with P(X <= x) >= p).
  float quantile(double p) const {
    if (type == family::two_point) return p <= 1.0 - delta ? xi : lambda;
    return from_normal(static_cast<float>(normal_quantile(p))).value;
  }

  // The density at x: the normal density of z times dz/dx. For the
  // two-point curve, the probability mass at x.
  double pdf(float x) const {
    const double dx = static_cast<double>(x) - xi;
    switch (type) {
      case family::two_point:
        return (x == xi ? 1.0 - delta : 0.0) + (x == lambda ? delta : 0.0);
      case family::normal:
        return detail::normal_pdf(normal_score(x).value) * delta;
      case family::sl:
      case family::su:
      case family::sb: {
        const transformed z = normal_score(x);
        if (!z) return 0.0;
        double slope;  // dz/dx
        if (type == family::sl) {
          slope = delta / std::fabs(dx);
        } else if (type == family::su) {
          slope = delta / std::sqrt(dx * dx + double(lambda) * lambda);
        } else {
          slope = delta * double(lambda) / (dx * (double(lambda) - dx));
        }
        return detail::normal_pdf(z.value) * slope;
      }
    }
    return 0.0;
  }

  // A random variate, by the quantile of a uniform variate from urbg.
  template <class URBG>
  float sample(URBG& urbg) const {
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    double u = uniform(urbg);
    while (u == 0.0) u = uniform(urbg);  // the open interval (0, 1)
    return quantile(u);
  }

 private:
  // For an x the normal score rejects: whether it lies below the range.
  bool below_range(float x) const {
    if (type == family::sl) return lambda > 0.0f ? x <= xi : false;
    return x <= xi;  // SB: below the lower end xi
  }
};

// A fitted curve and the fault of the fit.
struct FitResult {
  Curve curve;
  korvath::fault fault = fault::none;
  // A curve was fitted (possibly a substitute, fault::substitute).
  bool has_curve() const {
    return fault == fault::none || fault == fault::substitute;
  }
};

// The Johnson curve for four moments (jnsn_).
inline FitResult fit(float mean, float sd, float skew, float kurt) {
  // On faults 1 and 2 no family is written: the curve keeps its defaults.
  korvath_int32 type = KORVATH_NORMAL;
  korvath_int32 f = 0;
  Curve c;
  jnsn_(&mean, &sd, &skew, &kurt, &type, &c.gamma, &c.delta, &c.lambda, &c.xi,
        &f);
  c.type = static_cast<family>(type);
  constexpr korvath::fault by_code[] = {fault::none, fault::negative_sd,
                                        fault::impossible, fault::substitute};
  return {c, by_code[f]};
}

// An SU curve for four moments (sufit_); no_curve when its parameters are
// not all finite.
inline FitResult fit_su(float mean, float sd, float skew, float kurt) {
  Curve c{family::su};
  sufit_(&mean, &sd, &skew, &kurt, &c.gamma, &c.delta, &c.lambda, &c.xi);
  const bool finite = std::isfinite(c.gamma) && std::isfinite(c.delta) &&
                      std::isfinite(c.lambda) && std::isfinite(c.xi);
  return {c, finite ? fault::none : fault::no_curve};
}

// An SB curve for four moments (sbfit_); no_curve when the fit fails.
inline FitResult fit_sb(float mean, float sd, float skew, float kurt) {
  Curve c{family::sb};
  korvath_flag f = 0;
  sbfit_(&mean, &sd, &skew, &kurt, &c.gamma, &c.delta, &c.lambda, &c.xi, &f);
  return {c, f == 0 ? fault::none : fault::no_curve};
}

}  // namespace korvath

// The exact moment fit, fit_exact, built on the layer above.
#include "korvath_exact.hpp"
