// SPDX-License-Identifier: MIT
// The arithmetic convention of the library.
//
// Every argument, result and named working quantity is a float and is
// rounded to float each time it is stored. Within one formula the operands
// are widened to double and combined there, and the result is rounded once,
// when it is stored. The math functions are the single-precision ones (expf,
// logf, sqrtf, powf): their arguments and results are floats, so a formula is
// rounded where it calls one. Two places are wider by design and say so: the
// SU form near its threshold in the normal score, and the running sums of the
// SB moment series.
//
// Constants are single-precision literals (2.8f, not 2.8): a constant enters
// a formula as the double value of its float, exactly as a stored quantity
// does. Small integers are exact in either width and are written plainly.
//
// The build uses -ffp-contract=off, so no multiply and add are fused and the
// order of every formula is the order written.
#pragma once

#include <math.h>

#include <cmath>
#include <limits>

namespace korvath {

// A float operand as it enters a formula.
constexpr double wide(float x) { return x; }

// The single-precision math functions, each taking its argument rounded to
// float.
inline float exp_f(double x) { return ::expf(static_cast<float>(x)); }
inline float log_f(double x) { return ::logf(static_cast<float>(x)); }
inline float sqrt_f(double x) { return ::sqrtf(static_cast<float>(x)); }
inline float pow_f(double x, float p) {
  return ::powf(static_cast<float>(x), p);
}

// A float result as the library writes it: any NaN becomes the one quiet NaN
// 0x7fc00000. When both operands of an operation are NaN the hardware returns
// one of them, and a compiler may swap the operands of + and *, so the sign
// and payload of a NaN result would otherwise depend on the compiler.
inline float output(float x) {
  return std::isnan(x) ? std::numeric_limits<float>::quiet_NaN() : x;
}

}  // namespace korvath
