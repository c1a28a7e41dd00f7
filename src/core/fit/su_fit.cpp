// SPDX-License-Identifier: MIT
// The fit of a Johnson SU curve to a mean, sd, skewness and kurtosis by the
// method of moments.
//
// Method (Johnson 1949; the iteration of Hill, Hill and Holder 1976): the
// shape is one quantity, w = exp(delta^-2). Given w, the kurtosis fixes an
// auxiliary m = omega sinh^2(Omega) (Omega = gamma / delta), and the pair
// gives a beta1, s. A fixed-point iteration moves w until s is within 0.01
// of the requested beta1; then Omega = asinh(sqrt(m / w)) and lambda and xi
// follow in closed form from sd and mean. Nearly symmetric moments
// (|skew| <= 0.01) take the symmetric solution Omega = 0 directly.
//
// Measured on 2.4 million inputs (a grid up to |skew| = 5 and 2 million
// random points with |skew| < 5, kurt < 80): above the lognormal line, where
// the moments belong to an SU curve, the iteration ends within five passes.
// Below it the passes need not end: most inputs end with a NaN s, some only
// after about 3,700 passes, and the rest fall into cycles of w, with periods
// of 1 to about 3,000 passes. A pass depends on w alone, so a repeated w
// proves that the loop can never end: Brent's cycle detection on w stops it
// there (on the grid after at most about 8,200 passes; the slowest input a
// search found, skew 1.65210509 with kurt 5.51982069, after 24,960 passes;
// its time is in BENCHMARKS.md), and a backstop of 100,000 passes bounds the
// rest (no input was seen to reach it). A stopped iteration gives NaN for all
// four outputs.
#include "core/fit/su_fit.hpp"

#include <cmath>
#include <limits>

#include "core/frame/arith.hpp"

namespace korvath {

namespace {

constexpr float tolerance = 0.01f;  // 0x3c23d70a, on |b1 - s| and on |skew|
constexpr float c1_5 = 1.5f;
constexpr float c2_8 = 2.8f;  // 0x40333333

// One pass of the shape iteration: from w, the m and s that belong to it and
// the next w.
struct su_pass {
  float m;
  float s;
  float w;
};

su_pass iterate(float w, float b1, float b3, float kurt) {
  const double W = w;
  // c = (w + 1) b3
  const float c = static_cast<float>((W + 1.0) * b3);
  // v = w (6 + w (3 + w))
  float v = static_cast<float>(W * (6.0 + W * (3.0 + W)));
  // a = 8 ((w - 1)(3 + w (7 + v)) - c)
  const float a =
      static_cast<float>(8.0 * ((W - 1.0) * (3.0 + W * (7.0 + v)) - c));
  // b = 16 ((w - 1)(6 + v) - b3)
  const float b = static_cast<float>(16.0 * ((W - 1.0) * (6.0 + v) - b3));
  // m = (sqrt(a^2 - 2 b ((w - 1)(3 + w (9 + w (10 + v))) - 2 (w + 1) c))
  //      - a) / b
  const float root =
      sqrt_f(wide(a) * a - 2.0 * b *
                               ((W - 1.0) * (3.0 + W * (9.0 + W * (10.0 + v))) -
                                2.0 * (W + 1.0) * c));
  const float m = static_cast<float>((wide(root) - a) / b);
  // s = m (w - 1)(4 (w + 2) m + 3 (w + 1)^2)^2 / (2 (2m + w + 1)^3)
  const double M = m;
  const double num = 4.0 * (W + 2.0) * M + 3.0 * ((W + 1.0) * (W + 1.0));
  const double den = 2.0 * M + W + 1.0;
  const float s = static_cast<float>(M * (W - 1.0) * (num * num) /
                                     (2.0 * (den * den * den)));
  // v = w^2
  v = static_cast<float>(W * W);
  // w' = sqrt(1 - 2 (1.5 - kurt + b1 (kurt - 1.5 - v (1 + 0.5 v)) / s))
  const float w1 = sqrt_f(
      1.0 -
      2.0 * (wide(c1_5) - kurt +
             wide(b1) * (wide(kurt) - c1_5 - wide(v) * (1.0 + 0.5 * v)) / s));
  // the new w = sqrt(w' - 1)
  return {m, s, sqrt_f(wide(w1) - 1.0)};
}

}  // namespace

su_shape su_fit_shape(float skew, float kurt) {
  const float b1 = static_cast<float>(wide(skew) * skew);
  const float b3 = static_cast<float>(wide(kurt) - 3.0);

  // Starting value: w = sqrt(sqrt(2 kurt - 2.8 b1 - 2) - 1)
  const float start = sqrt_f(2.0 * kurt - wide(c2_8) * b1 - 2.0);
  float w = sqrt_f(wide(start) - 1.0);

  float y = 0.0f;  // Omega, gamma / delta of the result
  float g = 2.0f;  // e^2 + e^-2, e = exp(y)
  float h = 0.0f;  // e - 1/e
  int32 passes = 0;

  if (std::fabs(skew) > tolerance) {
    // Brent's cycle detection: `saved` is the w at the last power of two.
    float saved = w;
    int32 power = 1;
    int32 length = 0;
    su_pass p{};
    for (;;) {
      p = iterate(w, b1, b3, kurt);
      ++passes;
      w = p.w;
      // The test compares the s of this pass, made from the old w, after the
      // new w has been computed. A NaN s ends the iteration.
      if (!(std::fabs(wide(b1) - p.s) > tolerance)) {
        break;
      }
      ++length;
      if (w == saved || passes == su_pass_limit) {
        constexpr float nan = std::numeric_limits<float>::quiet_NaN();
        return {nan, nan, nan, nan, nan, passes, true};
      }
      if (length == power) {
        saved = w;
        power *= 2;
        length = 0;
      }
    }
    // Omega = asinh(sqrt(r)) with r = m / w, negative for a positive skew.
    const float r = static_cast<float>(wide(p.m) / w);
    y = log_f(wide(sqrt_f(r)) + sqrt_f(wide(r) + 1.0));
    if (skew > 0.0f) {
      y = -y;
    }
    const float e = exp_f(y);
    g = static_cast<float>(wide(e) * e + 1.0 / (wide(e) * e));
    h = static_cast<float>(wide(e) - 1.0 / e);
  }

  // delta = sqrt(1 / ln w), gamma = y delta
  const float delta = sqrt_f(1.0 / wide(log_f(w)));
  const float gamma = static_cast<float>(wide(y) * delta);
  return {delta, gamma, w, g, h, passes, false};
}

float su_fit_lambda(const su_shape& shape, float sd) {
  // lambda = sd / sqrt(0.5 (w - 1)(0.5 w g + 1)), the variance of sinh
  const double w = shape.w;
  const float root = sqrt_f(0.5 * (w - 1.0) * (0.5 * w * shape.g + 1.0));
  return static_cast<float>(wide(sd) / root);
}

float su_fit_xi(const su_shape& shape, float lambda, float mean) {
  // xi = 0.5 sqrt(w) h lambda + mean, the mean of sinh moved to `mean`
  return static_cast<float>(0.5 * wide(sqrt_f(shape.w)) * shape.h * lambda +
                            mean);
}

curve_params su_fit(float mean, float sd, float skew, float kurt) {
  const su_shape shape = su_fit_shape(skew, kurt);
  const float lambda = su_fit_lambda(shape, sd);
  return {shape.gamma, shape.delta, lambda, su_fit_xi(shape, lambda, mean)};
}

}  // namespace korvath
