// SPDX-License-Identifier: MIT
// The moment grid of the exact fit's tests and of its benchmark, and the
// regions of jnsn_ that its points fall in.
//
// |skew| up to 3 in steps of 0.25 and a few others (both sides of the normal
// point's 0.01); for each, kurt in the boundary band and just above it,
// fractions of the way from the boundary to the lognormal line, within 0.05
// of the line on both sides (on the line itself and around its 0.01), up to
// 30 above it, and -1 (the fit from three moments). Every point lies at least
// 0.0004 from each threshold of jnsn_, so its region is the same in float and
// in double.
#pragma once

#include <cmath>
#include <initializer_list>
#include <vector>

#include "../support/johnson_moments.hpp"

namespace korvath_test {

struct grid_point {
  float skew;
  float kurt;
};

inline std::vector<grid_point> exact_fit_grid() {
  std::vector<float> skews;
  for (int i = -12; i <= 12; ++i) skews.push_back(0.25f * i);
  for (float s : {0.005f, -0.005f, 0.0101f, -0.0105f, 0.05f, -0.15f, 0.35f,
                  -0.6f, 1.1f, -1.9f, 2.9f}) {
    skews.push_back(s);
  }
  std::vector<grid_point> points;
  for (float s : skews) {
    const double b1 = static_cast<double>(s) * s;
    const double line = lognormal_line_kurt(b1);
    std::vector<double> kurts = {-1};
    for (double d : {0.005, 0.0095, 0.0105, 0.02, 0.05}) {
      kurts.push_back(b1 + 1 + d);
    }
    for (int i = 1; i <= 9; ++i)
      kurts.push_back(b1 + 1 + 0.1 * i * (line - b1 - 1));
    for (double d : {0.0, 0.005, 0.0095, 0.0105, 0.015, 0.02, 0.03, 0.05}) {
      kurts.push_back(line + d);
      if (d > 0) kurts.push_back(line - d);
    }
    for (double d : {0.1, 0.3, 1.0, 3.0, 10.0, 20.0}) kurts.push_back(line + d);
    for (double k = 4; k <= 30; k += 2) {
      if (k > line + 0.1) kurts.push_back(k);
    }
    for (double k : kurts) {
      // Near a small skewness the line offsets can fall below the band.
      if (k > 30 || (k >= 0 && k < b1 + 1.001)) continue;
      points.push_back({s, static_cast<float>(k)});
    }
  }
  return points;
}

// The regions of the moment plane, by jnsn_'s tests with its tolerance 0.01.
enum class Region { kBand, kBelow, kLine, kAbove, kFromSkew, kNormal };

inline constexpr const char* kRegionNames[] = {
    "boundary band", "SB region", "lognormal line",
    "SU region",     "kurt < 0",  "normal point"};

// The region of a point, decided in double from its defining inequalities.
inline Region classify(float skew, float kurt) {
  const double b1 = double(skew) * skew, tol = 0.01f;
  if (kurt < 0) {
    return std::fabs(skew) <= tol ? Region::kNormal : Region::kFromSkew;
  }
  if (kurt <= b1 + 1 + tol) return Region::kBand;
  if (std::fabs(skew) <= tol && std::fabs(kurt - 3) <= tol) {
    return Region::kNormal;
  }
  const double below = lognormal_line_kurt(b1) - kurt;
  if (std::fabs(below) <= tol) return Region::kLine;
  return below < 0 ? Region::kAbove : Region::kBelow;
}

}  // namespace korvath_test
