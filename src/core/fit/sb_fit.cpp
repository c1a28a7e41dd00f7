// SPDX-License-Identifier: MIT
// The fit of a Johnson SB curve to a mean, sd, skewness and kurtosis.
//
// Method (Johnson 1949; the algorithm of Hill, Hill and Holder 1976): first
// estimates of gamma and delta from closed-form approximations in |skew| and
// kurt, placed between the boundary line and the lognormal line; then
// Newton-Raphson on (gamma, delta) until the skewness and kurtosis of the
// standard SB curve equal |skew| and kurt. Each pass evaluates the six raw
// moments once; the Jacobian comes from the same six moments, since
//   d m_k / d gamma = k (m_{k+1} - m_k) / delta,
//   d m_k / d delta = k ((gamma delta - k)(m_k - m_{k+1})
//                        + (k + 1)(m_{k+1} - m_{k+2})) / delta^3.
// The fit is made for |skew|; a negative skew mirrors the curve about the
// mean. lambda and xi then give the curve the requested mean and sd.
//
// The iteration has converged when both corrections are finite and at most
// 1e-4; a NaN correction is no convergence, and a converged fit whose four
// parameters are not all finite is a failure. At most 50 passes are made.
//
// Measured over the 612 SB points of a grid of the moment plane (|skew| up
// to 3, kurt up to 30, crowded near the lognormal line and the boundary
// band; mean 1, sd 2), with the fitted curves' moments computed by an
// independent long double quadrature: 326 fits converge, with the mean
// within 1.1e-4 sd, the sd within 8.2e-5 sd, the skewness within 4.5e-5 and
// the kurtosis within 2.4e-4 of itself. The rest fail where the noise of the
// single-precision moments keeps the corrections above 1e-4, as it does
// close below the lognormal line.
#include "core/fit/sb_fit.hpp"

#include <cmath>

#include "core/fit/lognormal_line.hpp"
#include "core/fit/sb_moments.hpp"
#include "core/fit/sb_start_coefficients.hpp"
#include "core/frame/arith.hpp"

namespace korvath {

namespace {

constexpr float tolerance = 0.0001f;  // on the Newton corrections
constexpr int32 pass_limit = 50;
constexpr float c1_5 = 1.5f;  // the 3/2 of the skewness derivative

// The first estimates read their coefficients from one table, shared with
// the exact fit of the curve layer (skew_switch 0x3c23d70a, b1_switch
// 0x38d1b717).
using K = sb_start_coefficients<float>;

// The derivatives of the skewness and kurtosis of the curve along one
// direction of the shape, from the derivatives p[0..3] of m1..m4.
struct shape_slope {
  float skew;
  float kurt;
};

shape_slope slope(const float (&p)[4], const float (&m)[6], float s, float v,
                  float mu3, float mu4) {
  const double m1 = m[0], m2 = m[1], m3 = m[2];
  // t = 2 m1 P1, q = m1 P2, dv = P2 - t (the derivative of v)
  const float t = static_cast<float>(2.0 * m1 * p[0]);
  const float q = static_cast<float>(m1 * p[1]);
  const float dv = static_cast<float>(wide(p[1]) - t);
  // S = (P3 - 3 (m2 P1 + q - m1 t) - 1.5 mu3 dv / v) / (s v)
  const float ds =
      static_cast<float>((wide(p[2]) - 3.0 * (m2 * p[0] + q - m1 * t) -
                          wide(c1_5) * mu3 * dv / v) /
                         (wide(s) * v));
  // K = (P4 - 4 (m1 P3 + m3 P1) + 6 (m2 t + m1 (q - m1 t))
  //      - 2 mu4 dv / v) / v^2
  const float dk = static_cast<float>(
      (wide(p[3]) - 4.0 * (m1 * p[2] + m3 * p[0]) +
       6.0 * (m2 * t + m1 * (wide(q) - m1 * t)) - 2.0 * mu4 * dv / v) /
      (wide(v) * v));
  return {ds, dk};
}

}  // namespace

sb_start sb_fit_start(float skew_abs, float b1, float kurt) {
  // e = b1 + 1, the boundary line; bL, the lognormal line
  const float e = static_cast<float>(wide(b1) + 1.0);
  const lognormal_point line = lognormal_line(skew_abs, b1);
  // r = (kurt - e) / (bL - e): 0 on the boundary line, 1 on the lognormal line
  const float r = static_cast<float>((wide(kurt) - e) / (wide(line.kurt) - e));

  float c;
  if (skew_abs > K::skew_switch) {
    const float d0 = static_cast<float>(1.0 / sqrt_f(log_f(line.w)));
    if (d0 < K::c_d0_switch) {
      c = static_cast<float>(wide(K::c_d0_slope) * d0);
    } else {
      // c = 2 - 8.5245 / (d0 (d0 (d0 - 2.163) + 11.346))
      const double D = d0;
      c = static_cast<float>(2.0 - K::c_num /
                                       (D * (D * (D - K::c_shift) + K::c_add)));
    }
  } else {
    c = K::c_default;
  }
  const float f = static_cast<float>(wide(r) * c + 1.0);

  float d;
  if (f < K::f_switch) {
    d = static_cast<float>(wide(K::f_slope) * (wide(f) - 1.0));
  } else {
    // d = (0.626 f - 0.408) (3 - f)^-0.479
    d = static_cast<float>((wide(K::d_a) * f - K::d_b) *
                           pow_f(3.0 - wide(f), K::d_power));
  }

  float g;
  if (b1 < K::b1_switch) {
    g = 0.0f;
  } else if (d <= 1.0f) {
    // g = (0.7466 d^1.7973 + 0.5955) b1^0.485
    g = static_cast<float>((wide(K::g_a) * pow_f(d, K::g_power_d) + K::g_b) *
                           pow_f(b1, K::g_power_b1));
  } else {
    // g = b1^(p0 + p1 d) (d (1.0614 d - 0.7077) + 0.9281)
    const bool low = d <= K::g_d_switch;
    const float p0 = low ? K::g_p0_low : K::g_p0_high;
    const float p1 = low ? K::g_p1_low : K::g_p1_high;
    const double D = d;
    g = static_cast<float>(
        wide(pow_f(b1, static_cast<float>(wide(p0) + wide(p1) * D))) *
        (D * (wide(K::g_c2) * D - K::g_c1) + K::g_c0));
  }
  return {g, d};
}

sb_fit_result sb_fit(float mean, float sd, float skew, float kurt) {
  const float skew_abs = std::fabs(skew);
  const float b1 = static_cast<float>(wide(skew_abs) * skew_abs);
  const sb_start start = sb_fit_start(skew_abs, b1, kurt);
  float g = start.gamma;
  float d = start.delta;

  sb_fit_result out{};
  for (int32 pass = 1;; ++pass) {
    out.passes = pass;
    const sb_moments_result mom = sb_moments(g, d);
    out.fault = mom.fault;
    if (out.fault) {
      return out;
    }
    const float(&m)[6] = mom.m;
    const double m1 = m[0], m2 = m[1], m3 = m[2], m4 = m[3];

    // The variance, central moments, skewness and kurtosis of the curve.
    const float v = static_cast<float>(m2 - m1 * m1);
    if (v <= 0.0f) {
      out.fault = flag_true;
      return out;
    }
    const float s = sqrt_f(v);
    const float mu3 = static_cast<float>(m3 - m1 * (3.0 * m2 - 2.0 * m1 * m1));
    const float mu4 = static_cast<float>(
        m4 - m1 * (4.0 * m3 - m1 * (6.0 * m2 - 3.0 * m1 * m1)));
    const float rb = static_cast<float>(wide(mu3) / (wide(s) * v));
    const float bk = static_cast<float>(wide(mu4) / (wide(v) * v));

    // The derivatives of m1..m4 with respect to gamma (A) and delta (B).
    float A[4];
    float B[4];
    const double D = d;
    const double D3 = D * D * D;
    for (int k = 1; k <= 4; ++k) {
      const double mk = m[k - 1], mk1 = m[k], mk2 = m[k + 1];
      A[k - 1] = static_cast<float>(k * (mk1 - mk) / D);
      B[k - 1] = static_cast<float>(
          k * ((wide(g) * D - k) * (mk - mk1) + (k + 1) * (mk1 - mk2)) / D3);
    }
    const shape_slope sa = slope(A, m, s, v, mu3, mu4);
    const shape_slope sbd = slope(B, m, s, v, mu3, mu4);

    // The Newton step for (gamma, delta) on the residuals of skew and kurt.
    const float h = static_cast<float>(
        1.0 / (wide(sa.skew) * sbd.kurt - wide(sbd.skew) * sa.kurt));
    const float rs = static_cast<float>(wide(rb) - skew_abs);
    const float rk = static_cast<float>(wide(bk) - kurt);
    const float dg =
        static_cast<float>((wide(sbd.kurt) * rs - wide(sbd.skew) * rk) * h);
    const float dd =
        static_cast<float>((wide(sa.skew) * rk - wide(sa.kurt) * rs) * h);

    g = static_cast<float>(wide(g) - dg);
    if (b1 == 0.0f || g < 0.0f) {
      g = 0.0f;
    }
    d = static_cast<float>(wide(d) - dd);

    // Converged only on two finite corrections within the tolerance.
    if (std::fabs(dg) <= tolerance && std::fabs(dd) <= tolerance) {
      const float lambda = static_cast<float>(wide(sd) / s);
      float gamma = g;
      float xi;
      if (skew < 0.0f) {  // the mirror image about the mean
        gamma = -g;
        xi = static_cast<float>(wide(mean) - wide(lambda) * (1.0 - m1));
      } else {
        xi = static_cast<float>(wide(mean) - wide(lambda) * m1);
      }
      out.p = {gamma, d, lambda, xi};
      if (!(std::isfinite(gamma) && std::isfinite(d) && std::isfinite(lambda) &&
            std::isfinite(xi))) {
        out.fault = flag_true;
      }
      return out;
    }
    if (pass == pass_limit) {
      out.fault = flag_true;
      return out;
    }
  }
}

}  // namespace korvath
