// SPDX-License-Identifier: MIT
// The normal score z of a Johnson variate x, for the four continuous families.
//
// SL  z = lambda * (delta * ln(lambda * (x - xi)) + gamma)
//     for lambda * (x - xi) > 0
// SU  z = delta * ln(w + sqrt(w^2 + 1)) + gamma, w = (x - xi) / lambda
// SB  z = delta * ln(u / (lambda - u)) + gamma, u = x - xi, 0 < u < lambda
// N   z = delta * x + gamma
//
// Each call takes one logarithm at most. Comparisons are ordered, so a NaN
// passes the domain tests of SL and SB and gives a NaN score with fault 0.
#include <cmath>

#include "core/frame/arith.hpp"
#include "core/transform/transform.hpp"

namespace korvath {

namespace {

// Below this w the SU form w + sqrt(w^2 + 1) cancels too far; its
// large-negative limit -1 / (2w) is used instead (at the threshold as well).
constexpr float su_threshold = -63.0f;

constexpr transform_result out_of_range{+0.0f, transform_out_of_range};

}  // namespace

transform_result sl_normal_score(float x, float gamma, float delta,
                                 float lambda, float xi) {
  // v = (x - xi) * lambda; lambda = -1 turns a curve bounded above around.
  const float v = static_cast<float>((wide(x) - xi) * lambda);
  if (v <= 0.0f) {
    return out_of_range;
  }
  // z = lambda * (ln(v) * delta + gamma)
  const float z =
      static_cast<float>(wide(lambda) * (wide(log_f(v)) * delta + gamma));
  return {z, transform_ok};
}

transform_result su_normal_score(float x, float gamma, float delta,
                                 float lambda, float xi) {
  const float w = static_cast<float>((wide(x) - xi) / lambda);
  float s;
  if (w > su_threshold) {
    // s = w + sqrt(w * w + 1), formed in double and rounded once: just above
    // the threshold s is about 0.0079 and the two terms cancel to it, which
    // in float would leave only three or four significant digits.
    s = static_cast<float>(wide(w) + std::sqrt(wide(w) * w + 1.0));
  } else {
    // s = -(0.5 / w): the reciprocal form, also taken by a NaN w.
    s = static_cast<float>(-(0.5 / wide(w)));
  }
  // z = ln(s) * delta + gamma
  const float z = static_cast<float>(wide(log_f(s)) * delta + gamma);
  return {z, transform_ok};
}

transform_result sb_normal_score(float x, float gamma, float delta,
                                 float lambda, float xi) {
  const float u = static_cast<float>(wide(x) - xi);
  if (u <= 0.0f) {
    return out_of_range;  // at or below the lower end xi
  }
  if (wide(lambda) - u <= 0.0) {
    return out_of_range;  // at or above the upper end xi + lambda
  }
  // z = ln(u / (lambda - u)) * delta + gamma
  const float z = static_cast<float>(
      wide(log_f(wide(u) / (wide(lambda) - u))) * delta + gamma);
  return {z, transform_ok};
}

float normal_normal_score(float x, float gamma, float delta) {
  // z = delta * x + gamma
  return static_cast<float>(wide(delta) * x + gamma);
}

}  // namespace korvath
