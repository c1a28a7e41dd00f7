// SPDX-License-Identifier: MIT
// The shape of the SU family in double precision: skewness and kurtosis of
// a shape with their derivatives in the unknowns of the exact fit, the solve
// for the shape of given moments, and the moments of a shape.
#pragma once

#include "curves/shape.hpp"

namespace korvath::curves {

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

}  // namespace korvath::curves
