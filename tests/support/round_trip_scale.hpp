// SPDX-License-Identifier: MIT
// The error scale of a round trip x -> z -> x, shared by the round-trip
// tests and the fuzz targets.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "korvath.h"
#include "support/core_types.hpp"

namespace korvath_test {

// The error scale of a round trip. z comes back from subsnv_ with an error of
// a few epsilons of |gamma| + |delta| * (|L| + c), L the logarithm (asinh, or
// x for the normal curve) and c its sensitivity to the rounding of its
// argument (1, or lambda / (lambda - u) for SB with u = x - xi). subajv_ turns
// an error in z into one in x through the slope dx/dL divided by delta, and
// adds roundings of its own of a few epsilons of |x| + |xi|, and for SB of
// lambda: it forms x as (lambda / 2) * (v + 1) + xi from a float v near -1
// or 1, so near the lower end x keeps an absolute, not a relative, accuracy.
// So
//   scale = |x| + |xi| + b + slope * (|gamma| + |delta| * (|L| + c)) / |delta|
// with slope |x - xi| for SL, lambda * sqrt(1 + w^2) for SU,
// u * (lambda - u) / lambda for SB and 1 for the normal curve, and b lambda
// for SB and 0 otherwise. For modest
// |gamma| / delta this is a small multiple of lambda (SU, SB), of the larger
// of |x| and |xi| (SL) and of |x| (normal), growing with the size of z.
inline long double round_trip_scale(const CurveSet& c, float xf) {
  using ld = long double;
  const ld x = xf, g = std::fabs(ld{c.gamma}), d = std::fabs(ld{c.delta});
  // (The normal curve reads neither lambda nor xi.)
  const bool normal = c.type == KORVATH_NORMAL;
  const ld l = normal ? 0 : c.lambda, xi = normal ? 0 : c.xi;
  ld L = 0, sens = 1, slope = 1, b = 0;
  switch (c.type) {
    case KORVATH_SL:
      L = std::log(l * (x - xi));
      slope = std::fabs(x - xi);
      break;
    case KORVATH_SU: {
      const ld w = (x - xi) / l;
      L = std::asinh(w);
      slope = l * std::sqrt(1 + w * w);
      break;
    }
    case KORVATH_SB: {
      const ld u = x - xi, rest = l - u;
      L = std::log(u / rest);
      sens = l / rest;
      slope = u * rest / l;
      b = l;
      break;
    }
    default:
      L = x;
      sens = 0;
      break;
  }
  const ld scale = std::fabs(x) + std::fabs(xi) + b +
                   slope * (g + d * (std::fabs(L) + sens)) / d;
  return std::max<ld>(scale, std::numeric_limits<float>::min());
}

}  // namespace korvath_test
