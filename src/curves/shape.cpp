// SPDX-License-Identifier: MIT
// The lognormal line in double precision: the omega - 1 of the lognormal
// curve with a given skewness^2.
#include "curves/shape.hpp"

#include <cmath>

#include "korvath_curves.h"

namespace korvath::curves {

// In t = w + 1 the equation (w - 1)(w + 2)^2 = b1 reads t^3 - 3 t - (2 + b1)
// = 0, which Cardano's formula solves as t = c + 1 / c with c^3 = a =
// 1 + b1 / 2 + sqrt(b1 + b1^2 / 4). Then e = t - 2 = (c - 1)^2 / c, and
// c - 1 = (a - 1) / (c^2 + c + 1) keeps its digits at small b1.
double lognormal_e(double b1) {
  const double am1 = 0.5 * b1 + std::sqrt(b1 + 0.25 * b1 * b1);
  const double c = std::cbrt(1.0 + am1);
  const double cm1 = am1 / (c * c + c + 1.0);
  return cm1 * cm1 / c;
}

}  // namespace korvath::curves

extern "C" double korvath_lognormal_kurt(double skew) {
  using namespace korvath::curves;
  return lognormal_kurt(1 + lognormal_e(skew * skew));
}
