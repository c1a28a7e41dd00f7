// SPDX-License-Identifier: MIT
// The first six moments of the standard SB curve.
#pragma once

#include "core/frame/types.hpp"

namespace korvath {

// The outcome of the moment series for one SB shape.
struct sb_moments_result {
  float m[6];    // the six values the routine writes (moments or raw sums)
  bool written;  // false when the shape was rejected before the series ran
  flag fault;    // true on every exit but convergence to six finite moments
  int32 outer;   // outer passes made
  int32 inner;   // inner passes made, over all outer passes
};

// The moments E[y^i], i = 1..6, of y = 1 / (1 + exp((gamma - z) / delta)),
// z standard normal, by the step-halving trapezoidal series.
sb_moments_result sb_moments(float gamma, float delta);

}  // namespace korvath
