// The shapes of the SU and SB families in double precision: skewness and
// kurtosis of a shape with their derivatives in the unknowns of the exact
// fit, and the lognormal line that divides the two.
#pragma once

#include "curves/family.hpp"

namespace korvath::curves {

// The omega - 1 of the lognormal curves with skewness^2 b1: the root e >= 0
// of e (e + 3)^2 = b1.
double lognormal_e(double b1);

// The kurtosis of the lognormal curve with omega = w: w^4 + 2 w^3 + 3 w^2 - 3.
inline double lognormal_kurt(double w) {
  return w * w * (3.0 + w * (2.0 + w)) - 3.0;
}

// The skewness and kurtosis of a shape and their derivatives in the two
// unknowns (x0, x1) of a Newton iteration.
struct shape_value {
  double skew = nan, kurt = nan;
  double skew_d[2] = {nan, nan};
  double kurt_d[2] = {nan, nan};
};

// The SU shape of positive skewness in x0 = ln(omega - 1) and
// x1 = q = exp(-2 |gamma| / delta).
shape_value su_shape(double ln_e, double q);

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

}  // namespace korvath::curves
