// SPDX-License-Identifier: MIT
// The shape of the SB family in double precision: the moments of the
// standard SB variate with the derivatives of its skewness and kurtosis, and
// the shape in the unknowns of the exact fit.
#pragma once

#include "curves/shape.hpp"

namespace korvath::curves {

// Moments of the standard SB variate y = 1 / (1 + exp(-(z - gamma) / delta))
// for gamma >= 0, and the derivatives of its skewness and kurtosis in gamma
// and delta.
struct sb_value {
  double m1 = nan, mu2 = nan, skew = nan, kurt = nan;
  double skew_g = nan, skew_d = nan, kurt_g = nan, kurt_d = nan;
};
sb_value sb_moments(double gamma, double delta);

// The SB shape in x0 = ln delta and x1 = gamma.
shape_value sb_shape(double ln_delta, double gamma);

// The SB shape in x0 = ln delta and x1 = q = exp(-gamma / delta), which
// stays well scaled next to the lognormal line, where gamma grows without
// bound and the moments come to depend on gamma only through q.
shape_value sb_shape_q(double ln_delta, double q);

}  // namespace korvath::curves
