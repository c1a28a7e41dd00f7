// SPDX-License-Identifier: MIT
// The round trip x -> z -> x (subsnv_, then subajv_) for moderate curve sets,
// checked to the error scale of the transformation tests
// (tests/core/transform/round_trip_test.cpp), with 64 float epsilons where they
// allow 16.
//
// Moderate: a continuous family, |gamma| <= 1e3, 1e-3 <= |delta| <= 1e3,
// |xi| <= 1e3, lambda = +1 or -1 for SL and 1e-3 <= lambda <= 1e3 for SU and
// SB; x inside the range, 0 or 1e-30 <= |x| <= 1e4, for SB not within
// 1e-30 lambda of its lower end, and for SU w = (x - xi) / lambda above -62,
// away from the reciprocal form below -63 whose own error is larger (the
// transformation tests bound it separately).
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "fuzz_common.hpp"
#include "korvath.h"
#include "support/round_trip_scale.hpp"

namespace fuzz {

using korvath_test::round_trip_scale;

inline bool within(float v, float lo, float hi) {
  return std::fabs(v) >= lo && std::fabs(v) <= hi;
}

inline bool moderate_set(const CurveSet& c) {
  if (!(std::fabs(c.gamma) <= 1e3f && within(c.delta, 1e-3f, 1e3f))) {
    return false;
  }
  switch (c.type) {
    case KORVATH_SL:
      return (c.lambda == 1.0f || c.lambda == -1.0f) && std::fabs(c.xi) <= 1e3f;
    case KORVATH_SU:
    case KORVATH_SB:
      return c.lambda >= 1e-3f && c.lambda <= 1e3f && std::fabs(c.xi) <= 1e3f;
    case KORVATH_NORMAL:
      return true;
    default:
      return false;
  }
}

// x lies inside the range of a moderate set, away from the SU reciprocal
// form.
inline bool moderate_x(const CurveSet& c, float x) {
  // (A denormal x or z keeps only an absolute accuracy, which the error
  // scale does not model; |x| >= 1e-30 keeps them normal.)
  if (!(std::fabs(x) <= 1e4f && (x == 0.0f || std::fabs(x) >= 1e-30f))) {
    return false;
  }
  // u = x - xi as the transformations store it: an x whose u rounds onto
  // the upper end of an SB range is outside it.
  const float u = static_cast<float>(static_cast<double>(x) - c.xi);
  switch (c.type) {
    case KORVATH_SL:
      return c.lambda * u > 0;
    case KORVATH_SU:
      return u / c.lambda > -62;
    case KORVATH_SB:
      // The ratio u / (lambda - u) is rounded to float before its
      // logarithm: below the float range (u a denormal) it is 0 and z is
      // -inf, so u stays above 1e-30 lambda.
      return u > 1e-30f * c.lambda && u < c.lambda;
    default:
      return true;
  }
}

// Checks the round trip from x for a moderate set and x (nothing otherwise).
inline void check_round_trip(const CurveSet& c, float x) {
  if (!moderate_set(c) || !moderate_x(c, x)) return;
  float z = 0.0f, back = 0.0f;
  korvath_int32 fault = -1;
  subsnv_(&z, &x, &c.type, &c.gamma, &c.delta, &c.lambda, &c.xi, &fault);
  Record::get().add("rt.z", z);
  FUZZ_CHECK(fault == 0 && std::isfinite(z));
  subajv_(&back, &z, &c.type, &c.gamma, &c.delta, &c.lambda, &c.xi, &fault);
  Record::get().add("rt.x", back);
  FUZZ_CHECK(fault == 0);
  const long double tolerance =
      64 * std::numeric_limits<float>::epsilon() * round_trip_scale(c, x);
  FUZZ_CHECK(std::fabs(back - static_cast<long double>(x)) <= tolerance);
}

}  // namespace fuzz
