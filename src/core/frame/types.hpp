// SPDX-License-Identifier: MIT
// Scalar types and curve-type codes shared by every routine of the library.
#pragma once

#include <cstdint>

#include "korvath.h"

namespace korvath {

// A 32-bit two's-complement integer: curve types, fault codes and counters.
using int32 = std::int32_t;

// A 32-bit truth value. The routines write only 0 and 1 and read any nonzero
// value as true.
using flag = std::int32_t;

constexpr flag flag_false = KORVATH_FLAG_FALSE;
constexpr flag flag_true = KORVATH_FLAG_TRUE;

// The curve families, as the values of curve_type.
enum curve_type : int32 {
  curve_sl =
      KORVATH_SL,  // lognormal: lambda the direction +1 or -1, xi the bound
  curve_su = KORVATH_SU,          // unbounded: lambda a scale, xi a location
  curve_sb = KORVATH_SB,          // bounded: the range is xi .. xi + lambda
  curve_normal = KORVATH_NORMAL,  // normal: gamma = -mean / sd, delta = 1 / sd
  curve_two_point = KORVATH_TWO_POINT  // xi weight 1 - delta, lambda delta
};

// The four parameters of a curve parameter set.
struct curve_params {
  float gamma;
  float delta;
  float lambda;
  float xi;
};

}  // namespace korvath
