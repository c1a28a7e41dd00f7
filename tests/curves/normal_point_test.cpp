// SPDX-License-Identifier: MIT
//
// The exact fit next to the normal point (skew 0, kurt 3), where the SU and
// SB curves tend to the normal curve with delta growing without bound and
// the lognormal line passes through the point with kurt - 3 = (16 / 9)
// skew^2 to first order. Skewness from 1e-300 to 1e-3 of both signs, with
// kurt 3, kurt on either side of 3 and just above and below the lognormal
// line: every request must converge with moments (by independent long
// double closed forms and quadrature) within KORVATH_EXACT_TOLERANCE, the
// family SU above the line and SB below it, unless the request lies within
// the tolerance of the line (an SL curve meets it) or of the normal point
// (the normal curve meets it), where any family that meets the tolerance
// will do. The mean may in addition be off by the rounding of the location
// (korvath_curves.h); max_error bounds the error the curve has. In a band
// next to the point (ill_conditioned) no curve in double holds the moments
// to the tolerance, and the fit must say so instead.
#include <gtest/gtest.h>

#include <algorithm>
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

constexpr double kTol = KORVATH_EXACT_TOLERANCE;
// The evaluation of the references in long double and of the request's
// moments in double, besides the tolerance.
constexpr double kSlack = 1e-13;

constexpr double kMean = 1e6, kSd = 3.0;

struct Request {
  double skew, kurt;
  std::string kurt_kind;  // where kurt lies: k3..., line_...
  std::string name;
};

void PrintTo(const Request& r, std::ostream* os) {
  *os << r.name << " (" << show(r.skew) << ", " << show(r.kurt) << ")";
}

std::string tag(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  std::string s = buf;
  for (char& ch : s) {
    if (ch == '-') ch = 'm';
    if (ch == '+') ch = 'p';
    if (ch == '.') ch = '_';
  }
  return s;
}

std::vector<Request> requests() {
  const double magnitudes[] = {0,     1e-300, 1e-200, 1e-100, 1e-20, 1e-12,
                               1e-10, 1e-9,   1e-6,   1e-4,   1e-3};
  std::vector<Request> out;
  for (double m : magnitudes) {
    for (double skew : {m, -m}) {
      if (m == 0 && std::signbit(skew)) continue;
      const long double line = lognormal_excess_ld(skew);  // kurt - 3
      struct Kurt {
        long double excess;
        const char* name;
      };
      const Kurt kurts[] = {
          {0, "k3"},
          {1e-8L, "k3_p1e-8"},
          {-1e-8L, "k3_m1e-8"},
          {1e-5L, "k3_p1e-5"},
          {-1e-5L, "k3_m1e-5"},
          // ten times the kurtosis tolerance above and below the line
          {line + 3e-9L, "line_p3e-9"},
          {line - 3e-9L, "line_m3e-9"},
          // a hundredth of the line's excess above and below it
          {line * 1.01L, "line_x1.01"},
          {line * 0.99L, "line_x0.99"},
      };
      for (const Kurt& k : kurts) {
        const double kurt = static_cast<double>(3 + k.excess);
        out.push_back({skew, kurt, k.name, "s" + tag(skew) + "_" + k.name});
      }
    }
  }
  for (Request& r : out) {
    for (char& ch : r.name) {
      if (ch == '-') ch = 'm';
      if (ch == '.') ch = '_';
    }
  }
  return out;
}

// The families the request admits, by where it lies (the line and the
// distances in long double).
std::vector<int> admitted_families(const Request& r) {
  const long double excess = static_cast<long double>(r.kurt) - 3;
  const long double line = lognormal_excess_ld(r.skew);
  const bool near_normal =
      std::fabs(r.skew) <= kTol && std::fabs(excess) / r.kurt <= kTol;
  const bool near_line = std::fabs(excess - line) / r.kurt <= kTol;
  if (near_normal || near_line) {
    return {KORVATH_SL, KORVATH_SU, KORVATH_SB, KORVATH_NORMAL};
  }
  return {excess > line ? KORVATH_SU : KORVATH_SB};
}

// The long double lognormal line against mpmath at 50 digits.
TEST(LognormalLine, AgreesWithMpmath) {
  EXPECT_NEAR(static_cast<double>(lognormal_excess_ld(1.0)),
              1.8293087250209770243, 4e-16);
  EXPECT_NEAR(static_cast<double>(lognormal_excess_ld(-1e-3) /
                                  1.7777778312757180308e-6L),
              1.0, 1e-15);
  EXPECT_NEAR(static_cast<double>(lognormal_excess_ld(1e-6) /
                                  1.7777777777778312757e-12L),
              1.0, 1e-15);
  // at skew 1e-300 the excess is its leading term (16 / 9) skew^2
  EXPECT_NEAR(
      static_cast<double>(lognormal_excess_ld(1e-300) * 1e600L * 9 / 16), 1.0,
      1e-15);
}

// The band where no curve in double holds the moments to the tolerance:
// skewness from 1e-10 (below it the normal curve meets it) to 1e-5,
// with the kurtosis within about 1e-8 of 3 or of the lognormal line there.
// The SL, SU and SB curves of these moments have delta from 1e3 to 1e12 and
// gamma up to 1e14, whose own rounding moves their moments by more than
// 1e-10; the fit says so (converged 0, max_error the error it cannot rule
// out).
bool ill_conditioned(const Request& r) {
  const double s = std::fabs(r.skew);
  return s >= 1e-10 && s < 1e-5 && std::fabs(r.kurt - 3) < 1e-7;
}

class NormalPoint : public ::testing::TestWithParam<Request> {};

TEST_P(NormalPoint, ConvergesToTheFamilyOfItsSide) {
  const Request& r = GetParam();
  korvath_exact e;
  std::memset(&e, 0, sizeof e);
  const int status = korvath_fit_exact(kMean, kSd, r.skew, r.kurt, &e);
  const korvath_curve& c = e.fit.curve;
  const std::string where = "status " + std::to_string(status) + " (" +
                            e.fit.message + "), " + describe(c) +
                            ", converged " + std::to_string(e.converged) +
                            ", iterations " + std::to_string(e.iterations) +
                            ", max_error " + show(e.max_error);
  ASSERT_EQ(status, KORVATH_OK) << where;
  ASSERT_EQ(korvath_curve_check(&c, nullptr, 0), KORVATH_OK) << where;
  const ld_moments m = moments_ld(c, kMean);
  const double rounding = location_rounding(c, kMean, kSd);
  const double e_mean = static_cast<double>(std::fabs(m.mean_offset) / kSd);
  const double e_sd = static_cast<double>(std::fabs(m.sd / kSd - 1));
  const double e_skew = static_cast<double>(std::fabs(m.skew - r.skew));
  const double e_kurt = static_cast<double>(std::fabs(m.kurt / r.kurt - 1));
  // max_error bounds the error of the moments the curve has
  const double recheck =
      std::max({e_mean - 2 * rounding, e_sd, e_skew, e_kurt});
  // (to 1e-11: the reference quadrature at delta 1e6 holds no more)
  EXPECT_LE(recheck, e.max_error + 1e-11 + 0.05 * recheck) << where;
  if (ill_conditioned(r) && !e.converged) {
    EXPECT_LT(e.max_error, 1e-4) << where;  // close, and says how close
    return;
  }
  EXPECT_TRUE(e.converged) << where;
  const std::vector<int> families = admitted_families(r);
  EXPECT_NE(std::find(families.begin(), families.end(), c.family),
            families.end())
      << where << "; admitted " << families.size() << " families, first "
      << families[0];

  // converged promises the mean within the tolerance beyond the rounding of
  // the location, 2^-52 (|xi| + |mean - xi|) / sd (korvath_curves.h)
  EXPECT_LE(e_mean, kTol + rounding + kSlack) << where;
  EXPECT_LE(e_sd, kTol + kSlack) << where;
  EXPECT_LE(e_skew, kTol + kSlack) << where;
  EXPECT_LE(e_kurt, kTol + kSlack) << where;
  std::printf("  %-26s %-6s errors mean %.2g sd %.2g skew %.2g kurt %.2g\n",
              r.name.c_str(), korvath_family_name(c.family), e_mean, e_sd,
              e_skew, e_kurt);
}

INSTANTIATE_TEST_SUITE_P(Requests, NormalPoint, ::testing::ValuesIn(requests()),
                         [](const ::testing::TestParamInfo<Request>& info) {
                           return info.param.name;
                         });

}  // namespace
