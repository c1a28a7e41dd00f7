// SPDX-License-Identifier: MIT
// Where the exact fit's shape iterations start.
#include "curves/exact_start.hpp"

#include <algorithm>
#include <cmath>

#include "curves/sb_start_table.hpp"
#include "curves/su_shape.hpp"
#include "core/fit/sb_start_coefficients.hpp"

namespace korvath::curves::exact {

// A start for the SU shape: the w of the symmetric SU curve with the
// requested kurtosis, w^2 = sqrt(2 kurt - 2 - 2.8 b1) - 1 with a correction
// for b1, kept above the lognormal w for b1; then the q with the requested
// skewness at that w, by bisection in ln q (the skewness falls from the
// lognormal one at q = 0 to 0 at q = 1).
solution su_start(double skew, double kurt) {
  const double b1 = skew * skew, e_line = lognormal_e(b1);
  const double w2 = std::sqrt(std::max(2 * kurt - 2 - 2.8 * b1, 0.0)) - 1;
  double e = std::sqrt(std::max(w2, 0.0)) - 1;
  if (!(e > e_line * 1.001)) e = e_line * 1.001 + 1e-12;
  double lo = std::log(su_range.lo), hi = 0.0;  // ln q
  for (int i = 0; i < 60; ++i) {
    const double mid = 0.5 * (lo + hi);
    (su_shape(std::log(e), std::exp(mid)).skew > skew ? lo : hi) = mid;
  }
  solution s;
  s.x0 = std::log(e);
  s.x1 = std::exp(0.5 * (lo + hi));
  return s;
}

// A start for the SB shape: the first estimates of delta and gamma of the SB
// fit (closed-form approximations in |skew| and the kurtosis ratio r, 0 on
// the boundary line and 1 on the lognormal line), in double.
solution sb_start(double skew, double kurt) {
  using K = sb_start_coefficients<double>;
  const double b1 = skew * skew, e = b1 + 1;
  const double w = 1 + lognormal_e(b1);
  const double r = (kurt - e) / (lognormal_kurt(w) - e);
  double c = K::c_default;
  if (skew > K::skew_switch) {
    const double d0 = 1 / std::sqrt(std::log(w));
    c = d0 < K::c_d0_switch
            ? K::c_d0_slope * d0
            : 2 - K::c_num / (d0 * (d0 * (d0 - K::c_shift) + K::c_add));
  }
  const double f = std::min(r * c + 1, K::f_cap);
  const double d = f < K::f_switch
                       ? K::f_slope * (f - 1)
                       : (K::d_a * f - K::d_b) * std::pow(3 - f, K::d_power);
  double g = 0;
  if (b1 >= K::b1_switch) {
    if (d <= 1) {
      g = (K::g_a * std::pow(d, K::g_power_d) + K::g_b) *
          std::pow(b1, K::g_power_b1);
    } else {
      const bool low = d <= K::g_d_switch;
      g = std::pow(b1, (low ? K::g_p0_low : K::g_p0_high) +
                           (low ? K::g_p1_low : K::g_p1_high) * d) *
          (d * (K::g_c2 * d - K::g_c1) + K::g_c0);
    }
  }
  solution s;
  s.x0 = std::log(std::max(d, 1e-300));
  s.x1 = g;
  return s;
}

// A start for the SB shape from the table of exact shapes: bilinear in
// |skew| and rho = logit(r), r the kurtosis ratio (0 on the boundary line, 1
// on the lognormal line), and linear in rho beyond the table's ends, as the
// shapes are there. Off the table (|skew| > 4) the closed-form start.
solution sb_table_start(double skew, double kurt) {
  using namespace sb_table;
  const double b1 = skew * skew, e = b1 + 1;
  const double r = (kurt - e) / (lognormal_kurt(1 + lognormal_e(b1)) - e);
  const double x = skew / skew_step;
  if (!(x <= skews - 1) || !(r > 0 && r < 1)) return sb_start(skew, kurt);
  const double y = (std::log(r / (1 - r)) - rho_lo) / rho_step;
  const int i = std::min(static_cast<int>(x), skews - 2);
  const int j = std::clamp(static_cast<int>(std::floor(y)), 0, rhos - 2);
  const double u = x - i, v = y - j;
  double out[2];
  for (int k = 0; k < 2; ++k) {
    const double a = shape[i][j][k] + v * (shape[i][j + 1][k] - shape[i][j][k]);
    const double b =
        shape[i + 1][j][k] + v * (shape[i + 1][j + 1][k] - shape[i + 1][j][k]);
    out[k] = a + u * (b - a);
  }
  solution s;
  s.x0 = out[0];
  s.x1 = std::max(out[1], 0.0);
  return s;
}

}  // namespace korvath::curves::exact
