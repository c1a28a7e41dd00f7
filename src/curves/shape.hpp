// SPDX-License-Identifier: MIT
// What the SU and SB shapes (su_shape.hpp, sb_shape.hpp) share: the value of
// a shape with its derivatives in the unknowns of the exact fit, and the
// lognormal line that divides the two families.
#pragma once

#include <limits>

#include "core/fit/lognormal_line.hpp"

namespace korvath::curves {

inline constexpr double inf = std::numeric_limits<double>::infinity();
inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The omega - 1 of the lognormal curves with skewness^2 b1: the root e >= 0
// of e (e + 3)^2 = b1.
double lognormal_e(double b1);

// The kurtosis of the lognormal curve with omega = w: w^4 + 2 w^3 + 3 w^2 - 3
// (the formula of the core's lognormal line, in double).
inline double lognormal_kurt(double w) { return korvath::lognormal_kurt(w); }

// The skewness and kurtosis of a shape and their derivatives in the two
// unknowns (x0, x1) of a Newton iteration.
struct shape_value {
  double skew = nan, kurt = nan;
  double skew_d[2] = {nan, nan};
  double kurt_d[2] = {nan, nan};
};

}  // namespace korvath::curves
