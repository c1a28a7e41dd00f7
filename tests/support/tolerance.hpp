// SPDX-License-Identifier: MIT
//
// The tolerance tiers and error measures of every test suite.
//
// A tier is a number of epsilons of the precision a result is computed in:
// multiplied by kFloatEps for the core's single-precision routines, by
// kDoubleEps for the curve layer (or compared with an error already measured
// in those units, as scaled_error measures it). One ladder serves both:
//   kTier2     two roundings: a value that is correctly rounded, or nearly.
//   kTier8     a truth-table row of the curve layer, per unit of the row's
//              scale (the error that one rounding of each intermediate of
//              the defining formula gives: about 1e-13 relative in the body,
//              1e-12 in the deep tails where z itself is large).
//   kTier16    a float transformation or fit against its defining formula,
//              per unit of its error scale; a double round trip ppf(cdf(x))
//              or isf(sf(x)), per unit of the error scale of the trip.
//   kTier32    |cdf + sf - 1| of a double curve.
//   kTier256   a float result that passes through many roundings that
//              amplify one another (the kurtosis of a fitted SU curve).
//   kTier4096  the double moments of a curve (about 1e-12).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace korvath_test {

constexpr double kFloatEps = std::numeric_limits<float>::epsilon();
constexpr double kDoubleEps = std::numeric_limits<double>::epsilon();

constexpr double kTier2 = 2;
constexpr double kTier8 = 8;
constexpr double kTier16 = 16;
constexpr double kTier32 = 32;
constexpr double kTier256 = 256;
constexpr double kTier4096 = 4096;

// The distance in float units in the last place between two floats (0 for
// equal values, including +0 and -0).
inline std::int64_t ulp_distance(float a, float b) {
  auto key = [](float f) {
    std::int32_t i;
    std::memcpy(&i, &f, sizeof i);
    return i < 0 ? static_cast<std::int64_t>(INT32_MIN) - i
                 : static_cast<std::int64_t>(i);
  };
  const std::int64_t d = key(a) - key(b);
  return d < 0 ? -d : d;
}

// The error of a float result against a double reference, in units of the
// float ulp at the reference.
inline double ulps(float got, double want) {
  if (got == want) return 0.0;
  const double ulp = std::nextafter(static_cast<float>(std::fabs(want)),
                                    std::numeric_limits<float>::infinity()) -
                     static_cast<float>(std::fabs(want));
  return std::fabs(got - want) / ulp;
}

inline bool same_bits(float a, float b) {
  std::uint32_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

// The error of got against want in units of kDoubleEps * scale (0 when they
// are equal, infinities and signed zeros alike; infinite when a zero scale
// asks for the exact value and does not get it, or got is NaN). Subnormal
// results are allowed two units of the least subnormal besides.
inline double scaled_error(double got, double want, double scale) {
  if (got == want) return 0;
  if (std::isnan(got) || std::isnan(want)) {
    return std::numeric_limits<double>::infinity();
  }
  const double d = std::fabs(got - want);
  const double slack = 2 * std::numeric_limits<double>::denorm_min();
  if (d <= slack) return 0;
  if (scale == 0 || !std::isfinite(d)) {
    return std::numeric_limits<double>::infinity();
  }
  return (d - slack) / (kDoubleEps * scale);
}

}  // namespace korvath_test
