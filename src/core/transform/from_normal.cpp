// SPDX-License-Identifier: MIT
// The Johnson variate x of a normal variate z, for the four continuous
// families.
//
// SL  x = lambda * exp((lambda * z - gamma) / delta) + xi
// SU  x = sinh(w) * lambda + xi,                 w = (z - gamma) / delta
// SB  x = (lambda / 2) * (tanh(w / 2) + 1) + xi, w = (z - gamma) / delta
// N   x = (z - gamma) / delta
//
// Each call takes one exponential at most. sinh and tanh are formed from it:
// sinh(w) = (e - 1/e) / 2 with e = exp(w), and
// tanh(|w| / 2) = (1 - e) / (1 + e) with e = exp(-|w|), which cannot
// overflow; the sign of w is then put back.
// There is no domain fault in this direction.
#include <cmath>

#include "core/frame/arith.hpp"
#include "core/transform/transform.hpp"

namespace korvath {

float sl_from_normal(float z, float gamma, float delta, float lambda,
                     float xi) {
  // x = lambda * exp((lambda * z - gamma) / delta) + xi
  const float e = exp_f((wide(lambda) * z - gamma) / delta);
  return static_cast<float>(wide(lambda) * e + xi);
}

float su_from_normal(float z, float gamma, float delta, float lambda,
                     float xi) {
  const float w = static_cast<float>((wide(z) - gamma) / delta);
  const float e = exp_f(w);
  // x = ((e - 1 / e) * 0.5) * lambda + xi
  return static_cast<float>(((wide(e) - 1.0 / e) * 0.5) * lambda + xi);
}

float sb_from_normal(float z, float gamma, float delta, float lambda,
                     float xi) {
  const float w = static_cast<float>((wide(z) - gamma) / delta);
  const float e = exp_f(-std::fabs(wide(w)));
  // v = (1 - e) / (1 + e), then v takes the sign bit of w, so that w = -0.0
  // gives v = -0.0 and a NaN w keeps its sign as well.
  const float v = static_cast<float>((1.0 - e) / (1.0 + e));
  const float sv = std::copysign(std::fabs(v), w);
  // x = (0.5 * lambda) * (v + 1) + xi
  return static_cast<float>((0.5 * lambda) * (wide(sv) + 1.0) + xi);
}

float normal_from_normal(float z, float gamma, float delta) {
  // x = (z - gamma) / delta
  return static_cast<float>((wide(z) - gamma) / delta);
}

}  // namespace korvath
