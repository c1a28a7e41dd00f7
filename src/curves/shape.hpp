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

// The SU shape of positive skewness with skewness^2 b1 >= 0 and kurtosis
// kurt above the lognormal line, as e = omega - 1 and s = cosh(2 Omega) - 1
// (Omega = gamma / delta; s is infinite on the line itself), by a
// one-dimensional solve in e: for fixed kurtosis the skewness of the SU
// curves falls monotonically in e, from the lognormal line to 0 at the
// symmetric curve (b1 = 0 is that curve, in closed form). The kurtosis is
// met exactly at every e; converged says that b1 was met to within 1e-10
// of itself, far below what float parameters resolve.
struct su_root {
  double e = nan, s = nan;
  bool converged = false;
  int iterations = 0;
};
su_root su_solve(double b1, double kurt);

// The skewness (for Omega <= 0) and kurtosis of the SU curve with
// e = omega - 1 and |Omega| = h, and its mean offset and sd in units of
// lambda: from one expm1, by the multiple-angle formulas.
struct su_moment_value {
  double mean, sd, skew, kurt;
};
su_moment_value su_moments(double e, double h);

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
