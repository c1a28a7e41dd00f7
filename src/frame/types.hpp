// Scalar types and curve-type codes shared by every routine of the library.
#pragma once

#include <cstdint>

namespace korvath {

// A 32-bit two's-complement integer: curve types, fault codes and counters.
using int32 = std::int32_t;

// A 32-bit truth value. The routines write only 0 and 1 and read any nonzero
// value as true.
using flag = std::int32_t;

constexpr flag flag_false = 0;
constexpr flag flag_true = 1;

// The curve families, as the values of curve_type.
enum curve_type : int32 {
  curve_sl = 1,  // lognormal: lambda is the direction +1 or -1, xi the bound
  curve_su = 2,  // unbounded: lambda a scale, xi a location
  curve_sb = 3,  // bounded: the range is xi .. xi + lambda
  curve_normal = 4,    // normal: gamma = -mean / sd, delta = 1 / sd
  curve_two_point = 5  // xi with weight 1 - delta, lambda with weight delta
};

// The four parameters of a curve parameter set.
struct curve_params {
  float gamma;
  float delta;
  float lambda;
  float xi;
};

}  // namespace korvath
