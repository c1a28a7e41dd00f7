// The lognormal line of the moment plane: the kurtosis of the lognormal
// curves as a function of the skewness.
#pragma once

namespace korvath {

struct lognormal_point {
  float w;     // the root w >= 1 of (w - 1)(w + 2)^2 = b1, that is exp(sigma^2)
  float kurt;  // beta2 on the line: w^4 + 2w^3 + 3w^2 - 3
};

// The point of the lognormal line with skewness |skew| = skew_abs, where b1
// is the stored square skew^2.
lognormal_point lognormal_line(float skew_abs, float b1);

}  // namespace korvath
