// SPDX-License-Identifier: MIT
// The coefficients of the first estimates of an SB shape, one table for the
// single-precision SB fit (Real = float) and the double-precision exact fit
// of the curve layer (Real = double). Each group belongs to one
// approximation, whose formula stands above it; r is the kurtosis ratio
// (kurt - e) / (bL - e), 0 on the boundary line e = b1 + 1 and 1 on the
// lognormal line bL, and w the lognormal omega for b1. Each coefficient is
// the decimal written here rounded once to Real (for float the same value
// as the float literal).
#pragma once

namespace korvath {

template <class Real>
struct sb_start_coefficients {
  // The slope c of f = r c + 1 from d0 = 1 / sqrt(ln w), for
  // |skew| > skew_switch (c = c_default at or below):
  //   c = 1.25 d0                                        for d0 < 0.64,
  //   c = 2 - 8.5245 / (d0 (d0 (d0 - 2.163) + 11.346))   otherwise.
  static constexpr Real skew_switch = Real(0.01);
  static constexpr Real c_default = Real(2);
  static constexpr Real c_d0_switch = Real(0.64);
  static constexpr Real c_d0_slope = Real(1.25);
  static constexpr Real c_num = Real(8.5245);
  static constexpr Real c_shift = Real(2.163);
  static constexpr Real c_add = Real(11.346);

  // delta from f:
  //   d = 0.8 (f - 1)                                    for f < 1.8,
  //   d = (0.626 f - 0.408) (3 - f)^-0.479               otherwise;
  // the exact fit caps f at f_cap, short of the pole at 3.
  static constexpr Real f_switch = Real(1.8);
  static constexpr Real f_slope = Real(0.8);
  static constexpr Real d_a = Real(0.626);
  static constexpr Real d_b = Real(0.408);
  static constexpr Real d_power = Real(-0.479);
  static constexpr Real f_cap = Real(2.95);

  // gamma from d and b1 (0 for b1 < b1_switch):
  //   g = (0.7466 d^1.7973 + 0.5955) b1^0.485            for d <= 1,
  //   g = b1^(p0 + p1 d) (d (1.0614 d - 0.7077) + 0.9281) otherwise, with
  //       (p0, p1) = (0.4043, 0.0623) for d <= 2.5, (0.5291, 0.0124) above.
  static constexpr Real b1_switch = Real(0.0001);
  static constexpr Real g_a = Real(0.7466);
  static constexpr Real g_power_d = Real(1.7973);
  static constexpr Real g_b = Real(0.5955);
  static constexpr Real g_power_b1 = Real(0.485);
  static constexpr Real g_d_switch = Real(2.5);
  static constexpr Real g_p0_low = Real(0.4043);
  static constexpr Real g_p1_low = Real(0.0623);
  static constexpr Real g_p0_high = Real(0.5291);
  static constexpr Real g_p1_high = Real(0.0124);
  static constexpr Real g_c2 = Real(1.0614);
  static constexpr Real g_c1 = Real(0.7077);
  static constexpr Real g_c0 = Real(0.9281);
};

}  // namespace korvath
