// SPDX-License-Identifier: MIT
// The unknowns of the exact fit's shape iterations and where they start: the
// SU shape in ln(omega - 1) and q = exp(-2 |gamma| / delta), the SB shape in
// ln delta and gamma (or q = exp(-gamma / delta) next to the lognormal
// line), each from a closed-form first estimate or, for SB, from the table
// of exact shapes (sb_start_table.hpp).
#pragma once

#include "curves/shape.hpp"

namespace korvath::curves::exact {

// The result of a shape iteration.
struct solution {
  double x0 = nan, x1 = nan;
  bool converged = false;
  int iterations = 0;
  double residual = inf;
};

// The range of the second unknown, its value for a symmetric curve, a small
// move from there into the range, and the largest step it takes.
struct unknown_range {
  double lo, hi, symmetric, off_symmetric, step;
};

// The unknowns of the SU shape: ln(omega - 1) and q = exp(-2 |gamma| / delta).
inline constexpr unknown_range su_range{1e-30, 1.0, 1.0, -1e-3, 1.0};
// The unknowns of the SB shape: ln delta and gamma >= 0; next to the
// lognormal line ln delta and q = exp(-gamma / delta).
inline constexpr unknown_range sb_range{0.0, inf, 0.0, 1e-3, 0.5};
inline constexpr unknown_range sb_q_range{1e-300, 1.0, 1.0, -1e-3, 1.0};

// A start for the SU shape of |skew| and kurt above the lognormal line.
solution su_start(double skew, double kurt);

// The closed-form start for the SB shape of |skew| and kurt: the first
// estimates of the core's SB fit, in double.
solution sb_start(double skew, double kurt);

// The start for the SB shape from the table of exact shapes; off the table
// the closed-form start.
solution sb_table_start(double skew, double kurt);

}  // namespace korvath::curves::exact
