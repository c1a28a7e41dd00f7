// SPDX-License-Identifier: MIT
// The fit of a Johnson SB curve to four moments.
#pragma once

#include "core/frame/types.hpp"

namespace korvath {

// First estimates of the SB shape from |skew| and kurt.
struct sb_start {
  float gamma;
  float delta;
};

sb_start sb_fit_start(float skew_abs, float b1, float kurt);

struct sb_fit_result {
  curve_params p;  // valid only when fault is false
  flag fault;
  int32 passes;  // Newton passes made, each one evaluation of the moments
};

sb_fit_result sb_fit(float mean, float sd, float skew, float kurt);

}  // namespace korvath
