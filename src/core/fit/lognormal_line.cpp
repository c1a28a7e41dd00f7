// SPDX-License-Identifier: MIT
// The lognormal line: w and beta2 of the lognormal curve with a given beta1.
//
// A lognormal curve with w = exp(sigma^2) has beta1 = (w - 1)(w + 2)^2 and
// beta2 = w^4 + 2w^3 + 3w^2 - 3. The cubic in w is solved by Cardano's
// formula: with t = 1 + b1/2 + |skew| sqrt(1 + b1/4) and u = t^(1/3), the
// real root is w = u + 1/u - 1.
#include "core/fit/lognormal_line.hpp"

#include "core/frame/arith.hpp"

namespace korvath {

namespace {

constexpr float one_third = 0.33333334f;  // 0x3eaaaaab, the float nearest 1/3

}  // namespace

lognormal_point lognormal_line(float skew_abs, float b1) {
  // t = 0.5 b1 + 1 + |skew| sqrt(0.25 b1 + 1)
  const float root = sqrt_f(0.25 * wide(b1) + 1.0);
  const float t =
      static_cast<float>(0.5 * wide(b1) + 1.0 + wide(skew_abs) * root);
  // u = t^(1/3), the cube root taken as a power
  const float u = pow_f(t, one_third);
  // w = u + 1/u - 1
  const float w = static_cast<float>(wide(u) + 1.0 / wide(u) - 1.0);
  // beta2 = w^2 (3 + w (2 + w)) - 3, in double
  const float kurt = static_cast<float>(lognormal_kurt(wide(w)));
  return {w, kurt};
}

}  // namespace korvath
