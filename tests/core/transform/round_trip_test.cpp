// SPDX-License-Identifier: MIT
// x -> z -> x: subajv_ applied to the z that subsnv_ returns gives back x.
//
// For every family and a spread of x inside the range, the round trip must
// return x to a few float epsilons of the error scale derived below. For SU
// with w = (x - xi) / lambda <= -63, where subsnv_ replaces
// w + sqrt(w*w + 1) by -0.5 / w, the round trip moves x by that form's own
// error: exactly, sinh(ln(-0.5 / w)) - w = 1 / (4 |w|), so x comes back
// larger by lambda / (4 |w|), a relative 1 / (4 w^2). Truth is the input x
// itself and that closed-form shift.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "korvath.h"
#include "support/calls.hpp"
#include "support/round_trip_scale.hpp"
#include "support/table.hpp"
#include "support/tolerance.hpp"

namespace {

using korvath_test::kFloatEps;
using korvath_test::kTier16;

using ld = long double;

using korvath_test::CurveSet;
using korvath_test::NamedCurveSet;

// x -> z -> x; both calls must succeed.
float RoundTrip(const CurveSet& c, float x) {
  const korvath_test::Score z = korvath_test::call_subsnv(c, x);
  EXPECT_EQ(z.fault, 0) << "subsnv_ at x = " << x;
  const korvath_test::Variate back = korvath_test::call_subajv(c, z.z);
  EXPECT_EQ(back.fault, 0) << "subajv_ at z = " << z.z;
  return back.x;
}

// Values of x spread over the range, edges approached closely; SU stays above
// the threshold w = -63.
std::vector<float> SampleX(const CurveSet& c) {
  std::vector<ld> raw;
  const ld l = c.lambda, xi = c.xi;
  switch (c.type) {
    case KORVATH_SL:
      for (int k = -20; k <= 16; ++k)
        raw.push_back(xi + l * std::pow(10.0L, k / 4.0L));
      break;
    case KORVATH_SU:
      for (int k = -25; k <= 25; ++k) raw.push_back(xi + l * 2.5L * k);
      for (int k = -10; k <= 3; ++k) {
        raw.push_back(xi + l * std::pow(10.0L, k / 2.0L));
        raw.push_back(xi - l * std::pow(10.0L, k / 2.0L));
      }
      raw.push_back(xi - l * 62.9L);
      break;
    case KORVATH_SB:
      for (ld p : {1e-6L, 1e-5L, 1e-4L, 1e-3L, 0.01L, 0.05L, 0.95L, 0.99L,
                   1 - 1e-3L, 1 - 1e-4L, 1 - 1e-5L})
        raw.push_back(xi + l * p);
      for (int k = 1; k < 20; ++k) raw.push_back(xi + l * k / 20.0L);
      break;
    default:
      for (int k = -20; k <= 20; ++k) raw.push_back(5.0L * k + 0.37L);
      for (int k = -6; k <= 6; ++k) raw.push_back(std::pow(10.0L, k));
      raw.push_back(0);
      break;
  }
  // Points that round onto or past a bound of the range are dropped.
  std::vector<float> xs;
  for (ld v : raw) {
    const ld x = static_cast<float>(v);
    if (c.type == KORVATH_SL && !(c.lambda * (x - c.xi) > 0)) continue;
    if (c.type == KORVATH_SB && !(x > c.xi && x < c.xi + ld{c.lambda}))
      continue;
    xs.push_back(static_cast<float>(x));
  }
  return xs;
}

class RoundTripTest : public ::testing::TestWithParam<NamedCurveSet> {};

TEST_P(RoundTripTest, GivesBackX) {
  const CurveSet& c = GetParam().set;
  double worst = 0;
  for (float x : SampleX(c)) {
    const float back = RoundTrip(c, x);
    const ld scale = round_trip_scale(c, x);
    const double err = static_cast<double>(std::fabs(back - ld{x}) / scale);
    EXPECT_LE(err, kTier16 * kFloatEps) << "x = " << x << " back " << back;
    worst = std::max(worst, err);
  }
  RecordProperty("max_error_eps_of_scale", std::to_string(worst / kFloatEps));
  std::cout << "round trip " << GetParam().name << ": max error "
            << worst / kFloatEps << " eps of scale\n";
}

INSTANTIATE_TEST_SUITE_P(
    Sets, RoundTripTest,
    ::testing::ValuesIn(korvath_test::transform_curve_sets()),
    [](const auto& info) { return info.param.name; });

// Below the threshold x comes back shifted up by lambda / (4 |w|). Near
// w = -63 the shift is several times the tolerance, so this also shows that
// the reciprocal form is the one used there; further out it is the bound.
TEST(SuBelowThreshold, ShiftIsTheReciprocalFormsError) {
  const CurveSet sets[] = {{KORVATH_SU, 0.0f, 1.0f, 1.0f, 0.0f},
                           {KORVATH_SU, 0.7f, 1.3f, 2.5f, -1.0f},
                           {KORVATH_SU, -1.5f, 0.8f, 0.5f, 20.0f}};
  for (const CurveSet& c : sets) {
    for (ld w0 : {-63.0L, -63.5L, -64.0L, -70.0L, -100.0L, -1000.0L, -1e4L}) {
      const float x = static_cast<float>(c.xi + c.lambda * w0);
      const ld w = (ld{x} - c.xi) / c.lambda;
      ASSERT_LE(w, -63.0L);
      const ld shift = c.lambda / (4 * std::fabs(w));
      const ld tol = kTier16 * kFloatEps * round_trip_scale(c, x);
      if (w >= -64) {  // the shift is visible here
        ASSERT_GT(shift, 2 * tol);
      }
      const float back = RoundTrip(c, x);
      EXPECT_NEAR(static_cast<double>(back - ld{x}), static_cast<double>(shift),
                  static_cast<double>(tol))
          << "w = " << static_cast<double>(w) << " x = " << x;
    }
  }
}

}  // namespace
