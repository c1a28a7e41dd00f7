// SPDX-License-Identifier: MIT
// The lognormal line of the moment plane: the kurtosis of the lognormal
// curves as a function of the skewness.
#pragma once

namespace korvath {

// The kurtosis beta2 = w^4 + 2 w^3 + 3 w^2 - 3 of the lognormal curve with
// omega = w, as w^2 (3 + w (2 + w)) - 3: one formula for both floors, the
// core evaluating it in double on its float w and the curve layer in double.
template <class Real>
constexpr Real lognormal_kurt(Real w) {
  return w * w * (Real(3) + w * (Real(2) + w)) - Real(3);
}

struct lognormal_point {
  float w;     // the root w >= 1 of (w - 1)(w + 2)^2 = b1, that is exp(sigma^2)
  float kurt;  // beta2 on the line: w^4 + 2w^3 + 3w^2 - 3
};

// The point of the lognormal line with skewness |skew| = skew_abs, where b1
// is the stored square skew^2.
lognormal_point lognormal_line(float skew_abs, float b1);

}  // namespace korvath
