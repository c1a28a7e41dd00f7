// SPDX-License-Identifier: MIT
// The mean, sd, skewness and kurtosis of a curve.
#pragma once

#include "korvath_curves.h"

namespace korvath::curves {

// In double: closed forms for SL, SU, normal and two-point, the quadrature of
// sb_moments for SB. The curve must be valid.
korvath_moments moments_of(const korvath_curve& c);

// The same with the mean about the origin xi: mean - xi, which a curve far
// from 0 holds with more digits than the mean itself.
korvath_moments moments_about_xi(const korvath_curve& c);

}  // namespace korvath::curves
