// SPDX-License-Identifier: MIT
// The general moment fit: the choice of the Johnson family for a mean, sd,
// skewness and kurtosis, and the closed-form curves.
//
// The point (b1, kurt), b1 = skew^2, is placed against the landmarks of the
// moment plane, each with the tolerance 0.01: the boundary line kurt = b1 + 1
// (below it no distribution; on it the two-point curves), the normal point
// (0, 3) and the lognormal line. Above the line the SU fit runs, below it
// the SB fit; the two-point, normal and SL curves are closed forms. A
// negative kurt asks for the fit from three moments: the curve on the
// lognormal line for the skewness. When a fit yields no curve (the SB fit
// fails, or the SU fit gives parameters that are not finite), a substitute
// is fitted and fault 3 reported: after SB the normal or SL curve for the
// skewness well above the boundary and the two-point curve near it, after
// SU the SL curve.
#include "core/fit/select_curve.hpp"

#include <cmath>

#include "core/fit/lognormal_line.hpp"
#include "core/fit/sb_fit.hpp"
#include "core/fit/su_fit.hpp"
#include "core/frame/arith.hpp"

namespace korvath {

namespace {

constexpr float tolerance = 0.01f;  // 0x3c23d70a

bool all_finite(const curve_params& p) {
  return std::isfinite(p.gamma) && std::isfinite(p.delta) &&
         std::isfinite(p.lambda) && std::isfinite(p.xi);
}

// The two-point curve on the boundary line for b1 with the given mean and
// sd: the upper value has the weight y, below 0.5 for a positive skew.
curve_selection two_point(float mean, float sd, float skew, float b1,
                          int32 fault) {
  // y = 0.5 + 0.5 sqrt(1 - 4 / (b1 + 4))
  float y = static_cast<float>(
      0.5 + 0.5 * wide(sqrt_f(1.0 - 4.0 / (wide(b1) + 4.0))));
  if (skew > 0.0f) {
    y = static_cast<float>(1.0 - y);
  }
  // span = sd / sqrt((1 - y) y), the distance between the two values
  const float span = static_cast<float>(wide(sd) / sqrt_f((1.0 - y) * wide(y)));
  const float xi = static_cast<float>(wide(mean) - wide(y) * span);
  const float lambda = static_cast<float>(wide(xi) + span);
  return {fault, true, curve_two_point, {0.0f, y, lambda, xi}};
}

// The normal curve: z = delta x + gamma with delta = 1/sd, gamma = -mean/sd.
curve_selection normal(float mean, float sd, int32 fault) {
  const float delta = static_cast<float>(1.0 / wide(sd));
  const float gamma = static_cast<float>(-(wide(mean) / sd));
  return {fault, true, curve_normal, {gamma, delta, 0.0f, 0.0f}};
}

// The SL curve with lognormal shape w, bounded below (above for a skew with
// its sign bit set) by xi.
curve_selection lognormal(float mean, float sd, float skew, float w,
                          int32 fault) {
  const float eps = std::signbit(skew) ? -1.0f : 1.0f;
  // delta = 1 / sqrt(ln w), sigma^2 = ln w
  const float delta = static_cast<float>(1.0 / wide(sqrt_f(log_f(w))));
  // gamma = 0.5 delta ln(w (w - 1) / sd^2), from the variance
  const float gamma = static_cast<float>(
      0.5 * wide(delta) * log_f(wide(w) * (wide(w) - 1.0) / (wide(sd) * sd)));
  // xi = eps (eps mean - exp((0.5 / delta - gamma) / delta)), from the mean
  const float e = exp_f((0.5 / wide(delta) - gamma) / delta);
  const float xi = static_cast<float>(wide(eps) * (wide(eps) * mean - e));
  return {fault, true, curve_sl, {gamma, delta, eps, xi}};
}

}  // namespace

curve_selection select_curve(float mean, float sd, float skew, float kurt) {
  // sd = 0, -0 or NaN: all the mass at the mean.
  if (!(sd > 0.0f)) {
    return {select_ok, true, curve_two_point, {0.0f, 0.0f, 0.0f, mean}, true};
  }
  const float b1 = static_cast<float>(wide(skew) * skew);
  const float skew_abs = std::fabs(skew);
  const bool symmetric = skew_abs <= tolerance;
  const bool from_skewness = kurt < 0.0f || std::isnan(kurt);

  if (!from_skewness) {
    if (wide(kurt) > wide(b1) + tolerance + 1.0) {
      if (symmetric && std::fabs(wide(kurt) - 3.0) <= tolerance) {
        return normal(mean, sd, select_ok);
      }
    } else if (wide(kurt) < wide(b1) + 1.0) {
      return {select_impossible, false, 0, {}};
    } else {  // the boundary band, or a NaN skew
      return two_point(mean, sd, skew, b1, select_ok);
    }
  } else if (symmetric) {
    return normal(mean, sd, select_ok);
  }

  // The lognormal test. A fit from the skewness sits on the line itself.
  const lognormal_point line = lognormal_line(skew_abs, b1);
  const float dl =
      from_skewness ? 0.0f : static_cast<float>(wide(line.kurt) - kurt);
  if (std::fabs(dl) <= tolerance || std::isnan(dl)) {
    return lognormal(mean, sd, skew, line.w, select_ok);
  }

  if (dl < 0.0f) {  // more than 0.01 above the line
    const curve_params su = su_fit(mean, sd, skew, kurt);
    const bool finite_input = std::isfinite(mean) && std::isfinite(sd) &&
                              std::isfinite(skew) && std::isfinite(kurt);
    if (finite_input && !all_finite(su)) {
      return lognormal(mean, sd, skew, line.w, select_substitute);
    }
    return {select_ok, true, curve_su, su};
  }

  // More than 0.01 below the line.
  const sb_fit_result sb = sb_fit(mean, sd, skew, kurt);
  if (!sb.fault) {
    return {select_ok, true, curve_sb, sb.p};
  }
  // The SB fit failed: a substitute, by the distance above the boundary.
  if (wide(kurt) > wide(b1) + 2.0) {
    if (symmetric) {
      return normal(mean, sd, select_substitute);
    }
    return lognormal(mean, sd, skew, line.w, select_substitute);
  }
  return two_point(mean, sd, skew, b1, select_substitute);
}

}  // namespace korvath
