// The coefficients of the first estimates of an SB shape, one table for the
// single-precision SB fit and the double-precision exact fit. Each group
// belongs to one approximation, whose formula stands above it; r is the
// kurtosis ratio (kurt - e) / (bL - e), 0 on the boundary line e = b1 + 1
// and 1 on the lognormal line bL, and w the lognormal omega for b1.
#pragma once

namespace korvath::sb_start_coefficients {

// The slope c of f = r c + 1 from d0 = 1 / sqrt(ln w), for |skew| > 0.01
// (c = 2 below):
//   c = 1.25 d0                                          for d0 < 0.64,
//   c = 2 - 8.5245 / (d0 (d0 (d0 - 2.163) + 11.346))     otherwise.
constexpr float c_d0_switch = 0.64f;
constexpr float c_d0_slope = 1.25f;
constexpr float c_num = 8.5245f;
constexpr float c_shift = 2.163f;
constexpr float c_add = 11.346f;

// delta from f:
//   d = 0.8 (f - 1)                                      for f < 1.8,
//   d = (0.626 f - 0.408) (3 - f)^-0.479                 otherwise.
constexpr float f_switch = 1.8f;
constexpr float f_slope = 0.8f;
constexpr float d_a = 0.626f;
constexpr float d_b = 0.408f;
constexpr float d_power = -0.479f;

// gamma from d and b1 (0 for b1 < 0.0001):
//   g = (0.7466 d^1.7973 + 0.5955) b1^0.485              for d <= 1,
//   g = b1^(p0 + p1 d) (d (1.0614 d - 0.7077) + 0.9281)  otherwise, with
//       (p0, p1) = (0.4043, 0.0623) for d <= 2.5, (0.5291, 0.0124) above.
constexpr float g_a = 0.7466f;
constexpr float g_power_d = 1.7973f;
constexpr float g_b = 0.5955f;
constexpr float g_power_b1 = 0.485f;
constexpr float g_d_switch = 2.5f;
constexpr float g_p0_low = 0.4043f;
constexpr float g_p1_low = 0.0623f;
constexpr float g_p0_high = 0.5291f;
constexpr float g_p1_high = 0.0124f;
constexpr float g_c2 = 1.0614f;
constexpr float g_c1 = 0.7077f;
constexpr float g_c0 = 0.9281f;

}  // namespace korvath::sb_start_coefficients
