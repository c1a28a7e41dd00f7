// SPDX-License-Identifier: MIT
//
// Location and scale through every fit of the curve layer. The same shape
// (skewness and kurtosis) in each region of the moment plane, placed at means
// and spreads far from 0 and 1: means up to 1e12 sd from 0, spreads from
// DBL_MIN to 1e300, negative means. The fitted curve's mean and sd, computed
// in long double from its returned parameters (closed forms; quadrature for
// SB), must be the request's to 1e-9 sd beyond the double rounding of the
// location (and, for the sd of a two-point curve, of its two values); the
// exact fit must meet its tolerance of 1e-10 in all four moments and say
// that it converged. The shape the fit chose must not depend on where it was
// placed: jnsn_'s shape is the same float for every placement (so the same
// double bits), the exact fit's agrees to 1e-12.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "curves/curve_table.hpp"
#include "curves/long_double_moments.hpp"
#include "korvath_curves.h"

namespace {

using namespace curves_test;

struct Placement {
  const char* name;
  double mean, sd;
};

// The first placement is the standard one, against which the shapes of the
// others are compared.
const Placement kPlacements[] = {
    {"standard", 0.0, 1.0},
    {"mean_1_sd_1", 1.0, 1.0},
    {"mean_-3_sd_2", -3.0, 2.0},
    {"mean_1e8_sd_1", 1e8, 1.0},
    {"mean_1e9_sd_1e-3", 1e9, 1e-3},
    {"mean_-1e9_sd_1e-3", -1e9, 1e-3},
    {"mean_1e12_sd_1", 1e12, 1.0},
    {"mean_-7e11_sd_0.25", -7e11, 0.25},
    {"mean_0_sd_1e-200", 0.0, 1e-200},
    {"mean_3e-200_sd_1e-200", 3e-200, 1e-200},
    {"mean_-1e-192_sd_1e-200", -1e-192, 1e-200},
    {"mean_1e-188_sd_1e-200", 1e-188, 1e-200},
    {"mean_0_sd_1e200", 0.0, 1e200},
    {"mean_-5e200_sd_1e200", -5e200, 1e200},
    {"mean_1e212_sd_1e200", 1e212, 1e200},
    {"mean_0_sd_DBL_MIN", 0.0, DBL_MIN},
    {"mean_-4e-296_sd_1e-300", -4e-296, 1e-300},
    {"mean_0_sd_1e300", 0.0, 1e300},
};

struct Shape {
  const char* name;
  double skew, kurt;
  int family;  // of the exact fit
};

// The lognormal line at skewness 1 is 4.829308725020977 (mpmath, 40 digits):
// 0.003 above it is SU, 0.003 below SB, both within jnsn_'s band of the line.
const Shape kShapes[] = {
    {"su", 0.5, 4.0, KORVATH_SU},
    {"sb", -0.8, 3.2, KORVATH_SB},
    {"above_lognormal", 1.0, 4.832308725020977, KORVATH_SU},
    {"below_lognormal", -1.0, 4.826308725020977, KORVATH_SB},
    {"normal", 0.0, 3.0, KORVATH_NORMAL},
    {"two_point", 0.5, 1.25, KORVATH_TWO_POINT},
};

enum class Fit { fit, fit3, fit_su, fit_sb, fit_exact };

struct Case {
  Fit fit;
  Shape shape;
  std::string name;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<Case> cases() {
  std::vector<Case> out;
  for (const Shape& s : kShapes) {
    const std::string n = s.name;
    out.push_back({Fit::fit, s, "fit_" + n});
    out.push_back({Fit::fit_exact, s, "fit_exact_" + n});
    if (s.family == KORVATH_SU) out.push_back({Fit::fit_su, s, "fit_su_" + n});
    if (s.family == KORVATH_SB) out.push_back({Fit::fit_sb, s, "fit_sb_" + n});
    if (s.kurt != 1.25) out.push_back({Fit::fit3, s, "fit3_" + n});
  }
  return out;
}

struct Result {
  int status;
  korvath_fitted fit;
  korvath_exact exact;  // for Fit::fit_exact
};

Result run(Fit f, double mean, double sd, const Shape& s) {
  Result r;
  std::memset(&r, 0, sizeof r);
  switch (f) {
    case Fit::fit:
      r.status = korvath_fit(mean, sd, s.skew, s.kurt, &r.fit);
      break;
    case Fit::fit3:
      r.status = korvath_fit3(mean, sd, s.skew, &r.fit);
      break;
    case Fit::fit_su:
      r.status = korvath_fit_su(mean, sd, s.skew, s.kurt, &r.fit);
      break;
    case Fit::fit_sb:
      r.status = korvath_fit_sb(mean, sd, s.skew, s.kurt, &r.fit);
      break;
    case Fit::fit_exact:
      r.status = korvath_fit_exact(mean, sd, s.skew, s.kurt, &r.exact);
      r.fit = r.exact.fit;
      break;
  }
  return r;
}

// gamma and delta of the standardised curve are the same double (the same
// float of jnsn_) wherever the curve was placed, except the SL gamma and the
// normal delta, which carry the scale and round with it.
bool exactly_placement_free(int family, int k) {
  if (k == 0) return family != KORVATH_SL;
  return family != KORVATH_NORMAL;
}

class LocationScale : public ::testing::TestWithParam<Case> {};

TEST_P(LocationScale, MeanSdAndShapeWhereverPlaced) {
  const Case& c = GetParam();
  const bool exact = c.fit == Fit::fit_exact;
  double worst_mean = 0, worst_sd = 0, worst_skew = 0, worst_kurt = 0,
         worst_shape = 0;
  const Result standard = run(c.fit, 0.0, 1.0, c.shape);
  const korvath_curve& base = standard.fit.curve;
  const standard_curve base_std = standardise(base, 0.0L, 1.0L);

  for (const Placement& p : kPlacements) {
    const Result r = run(c.fit, p.mean, p.sd, c.shape);
    const korvath_curve& cv = r.fit.curve;
    const std::string where = std::string(p.name) + ": status " +
                              std::to_string(r.status) + " (" + r.fit.message +
                              "), " + describe(cv);
    // the placement changes no status: a fit that fails for the shape
    // fails alike wherever it is placed
    ASSERT_EQ(r.status, standard.status) << where;
    if (r.status != KORVATH_OK && r.status != KORVATH_W_SUBSTITUTE) continue;
    ASSERT_EQ(korvath_curve_check(&cv, nullptr, 0), KORVATH_OK) << where;
    ASSERT_EQ(cv.family, base.family) << where;

    const ld_moments m = moments_ld(cv, p.mean);
    const double rounding = location_rounding(cv, p.mean, p.sd);
    const double e_mean = static_cast<double>(std::fabs(m.mean_offset) / p.sd);
    const double e_sd = static_cast<double>(std::fabs(m.sd / p.sd - 1));
    // the sd of a two-point curve is the distance of its two values
    const double sd_rounding = cv.family == KORVATH_TWO_POINT ? rounding : 0;
    EXPECT_LE(e_mean, 1e-9 + rounding) << where;
    EXPECT_LE(e_sd, 1e-9 + sd_rounding) << where;
    worst_mean = std::max(worst_mean, e_mean - rounding);
    worst_sd = std::max(worst_sd, e_sd - sd_rounding);

    if (exact) {
      EXPECT_EQ(r.status, KORVATH_OK) << where;
      EXPECT_EQ(cv.family, c.shape.family) << where;
      EXPECT_TRUE(r.exact.converged)
          << where << ", max_error " << show(r.exact.max_error);
      // What converged promises (korvath_curves.h): mean and sd within the
      // tolerance, the mean beyond the rounding of the location, the sd of
      // a two-point curve (the distance of two values far from 0) beyond
      // the rounding of its values.
      EXPECT_LE(e_mean, KORVATH_EXACT_TOLERANCE + 1e-12 + rounding) << where;
      EXPECT_LE(e_sd, KORVATH_EXACT_TOLERANCE + 1e-12 + sd_rounding) << where;
      const double e_skew =
          static_cast<double>(std::fabs(m.skew - c.shape.skew));
      const double e_kurt =
          static_cast<double>(std::fabs(m.kurt / c.shape.kurt - 1));
      EXPECT_LE(e_skew, KORVATH_EXACT_TOLERANCE + 1e-12) << where;
      EXPECT_LE(e_kurt, KORVATH_EXACT_TOLERANCE + 1e-12) << where;
      worst_skew = std::max(worst_skew, e_skew);
      worst_kurt = std::max(worst_kurt, e_kurt);
    }

    // the shape, against the standard placement's
    const standard_curve s = standardise(cv, p.mean, p.sd);
    const long double got[2] = {s.gamma, s.delta};
    const long double want[2] = {base_std.gamma, base_std.delta};
    const double raw_got[2] = {cv.gamma, cv.delta};
    const double raw_want[2] = {base.gamma, base.delta};
    for (int k = 0; k < 2; ++k) {
      const char* what = k == 0 ? "gamma" : "delta";
      if (!exact && exactly_placement_free(cv.family, k)) {
        EXPECT_EQ(bits(raw_got[k]), bits(raw_want[k]))
            << where << ": " << what << " " << show(raw_got[k]) << " against "
            << show(raw_want[k]) << " at the standard place";
        continue;
      }
      // relative to the shape parameter, at least 1 for a gamma near 0
      const long double size = std::max<long double>(
          1, std::max(std::fabs(want[k]), std::fabs(got[k])));
      const double e = static_cast<double>(std::fabs(got[k] - want[k]) / size);
      EXPECT_LE(e, 1e-12) << where << ": standardised " << what << " "
                          << show(static_cast<double>(got[k])) << " against "
                          << show(static_cast<double>(want[k]));
      worst_shape = std::max(worst_shape, e);
    }
  }
  std::printf(
      "  %-26s worst beyond the location rounding: mean %.3g sd, sd %.3g; "
      "skew %.3g, kurt %.3g, shape %.3g; status %d\n",
      c.name.c_str(), worst_mean, worst_sd, worst_skew, worst_kurt, worst_shape,
      standard.status);
}

INSTANTIATE_TEST_SUITE_P(Fits, LocationScale, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

}  // namespace
