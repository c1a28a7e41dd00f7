// SPDX-License-Identifier: MIT
// The fit of a Johnson SU curve to four moments.
#pragma once

#include "core/frame/types.hpp"

namespace korvath {

// The shape of an SU fit, found from skew and kurt alone.
struct su_shape {
  float delta;
  float gamma;
  float w;       // exp(delta^-2)
  float g;       // e^2 + e^-2, e = exp(gamma / delta)
  float h;       // e - 1/e
  int32 passes;  // passes of the shape iteration (0 for the symmetric case)
  bool cut_off;  // the iteration was stopped: its passes repeat or hit the
                 // backstop
};

// The shape from the skewness and kurtosis. When the shape iteration is cut
// off (its passes repeat, or the backstop is reached) every field but passes
// is NaN.
su_shape su_fit_shape(float skew, float kurt);

// The scale lambda that gives the shape the standard deviation sd.
float su_fit_lambda(const su_shape& shape, float sd);

// The location xi that gives the shape with scale lambda the mean.
float su_fit_xi(const su_shape& shape, float lambda, float mean);

// The whole fit: delta, gamma, lambda and xi.
curve_params su_fit(float mean, float sd, float skew, float kurt);

// The backstop on the passes of the shape iteration.
constexpr int32 su_pass_limit = 100000;

}  // namespace korvath
