// SPDX-License-Identifier: MIT
// The checked fits and the exact fit of the curve layer. Bad moments are
// rejected with a status and a message that names the argument; a negative
// kurtosis is taken for excess kurtosis and pointed to beta2 and the
// three-moment fit. The exact fit over tests/data/fit_cases.csv: inside the
// tolerance bands of jnsn_ it returns the curve of the Johnson system with
// the requested moments, converged, its max_error honest (rechecked by the
// closed-form SU, SL moments and the long double SB quadrature of
// tests/support); on adversarial requests it returns, with an error or an
// unconverged result, never converged with a curve that is none. The batch
// form gives the answers of single calls on any number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "curves/curve_table.hpp"
#include "korvath_curves.h"
#include "support/johnson_moments.hpp"
#include "support/sb_quadrature.hpp"

namespace {

using namespace curves_test;

std::string lower(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::tolower(ch));
  return s;
}

bool finite_curve(const korvath_curve& c) {
  return std::isfinite(c.gamma) && std::isfinite(c.delta) &&
         std::isfinite(c.lambda) && std::isfinite(c.xi);
}

// A guard curve: a fit that fails must leave it as it is.
const korvath_curve kGuardCurve{-77, -1.25f, 2.5f, -3.75f, 5.0f};

bool same_curve(const korvath_curve& a, const korvath_curve& b) {
  return a.family == b.family && bits(a.gamma) == bits(b.gamma) &&
         bits(a.delta) == bits(b.delta) && bits(a.lambda) == bits(b.lambda) &&
         bits(a.xi) == bits(b.xi);
}

// ------------------------------------------------------------ checked fits

enum class Fit { fit, fit3, fit_su, fit_sb, fit_exact };

const char* fit_name(Fit f) {
  switch (f) {
    case Fit::fit:
      return "fit";
    case Fit::fit3:
      return "fit3";
    case Fit::fit_su:
      return "fit_su";
    case Fit::fit_sb:
      return "fit_sb";
    default:
      return "fit_exact";
  }
}

// One fit call; the fitted part of the result, preset to the guard curve.
int call(Fit f, const double m[4], korvath_fitted* out) {
  std::memset(out, 0, sizeof *out);
  out->curve = kGuardCurve;
  switch (f) {
    case Fit::fit:
      return korvath_fit(m[0], m[1], m[2], m[3], out);
    case Fit::fit3:
      return korvath_fit3(m[0], m[1], m[2], out);
    case Fit::fit_su:
      return korvath_fit_su(m[0], m[1], m[2], m[3], out);
    case Fit::fit_sb:
      return korvath_fit_sb(m[0], m[1], m[2], m[3], out);
    default: {
      korvath_exact e;
      std::memset(&e, 0, sizeof e);
      e.fit.curve = kGuardCurve;
      const int s = korvath_fit_exact(m[0], m[1], m[2], m[3], &e);
      *out = e.fit;
      return s;
    }
  }
}

struct BadArgument {
  Fit fit;
  int argument;  // 0 mean, 1 sd, 2 skew, 3 kurt
  double value;
  int status;
  std::string name;
};

void PrintTo(const BadArgument& b, std::ostream* os) { *os << b.name; }

std::vector<BadArgument> bad_arguments() {
  const char* arg_names[] = {"mean", "sd", "skew", "kurt"};
  struct Bad {
    double value;
    int status;
    const char* name;
  };
  const Bad bads[] = {{kNan, KORVATH_E_NOT_FINITE, "nan"},
                      {kInf, KORVATH_E_NOT_FINITE, "inf"},
                      {-kInf, KORVATH_E_NOT_FINITE, "minus_inf"},
                      {1e39, KORVATH_E_RANGE, "beyond_float"}};
  std::vector<BadArgument> out;
  for (Fit f :
       {Fit::fit, Fit::fit3, Fit::fit_su, Fit::fit_sb, Fit::fit_exact}) {
    const int n = f == Fit::fit3 ? 3 : 4;
    for (int a = 0; a < n; ++a) {
      for (const Bad& b : bads) {
        if (a == 1 && b.value < 0) continue;  // a negative sd is its own fault
        // The location and scale are placed in double: only the shape
        // moments reach single precision.
        if (a < 2 && b.status == KORVATH_E_RANGE) continue;
        out.push_back(
            {f, a, b.value, b.status,
             std::string(fit_name(f)) + "_" + arg_names[a] + "_" + b.name});
      }
    }
    // sd positive but below the least normal double, and a negative sd
    out.push_back({f, 1, 1e-310, KORVATH_E_RANGE,
                   std::string(fit_name(f)) + "_sd_subnormal"});
    out.push_back({f, 1, -1.0, KORVATH_E_NEGATIVE_SD,
                   std::string(fit_name(f)) + "_sd_negative"});
  }
  return out;
}

class CheckedFit : public ::testing::TestWithParam<BadArgument> {};

TEST_P(CheckedFit, NamesTheBadArgument) {
  const BadArgument& b = GetParam();
  const char* arg_names[] = {"mean", "sd", "skew", "kurt"};
  double m[4] = {1.0, 2.0, 0.5, 4.0};
  m[b.argument] = b.value;
  korvath_fitted out;
  const int status = call(b.fit, m, &out);
  EXPECT_EQ(status, b.status) << out.message;
  EXPECT_EQ(out.status, status);
  EXPECT_EQ(out.argument, b.argument) << out.message;
  ASSERT_NE(std::memchr(out.message, '\0', sizeof out.message), nullptr);
  EXPECT_NE(lower(out.message).find(arg_names[b.argument]), std::string::npos)
      << "message: " << out.message;
}

INSTANTIATE_TEST_SUITE_P(Arguments, CheckedFit,
                         ::testing::ValuesIn(bad_arguments()),
                         [](const ::testing::TestParamInfo<BadArgument>& info) {
                           return info.param.name;
                         });

// kurt < 0 is excess kurtosis taken for beta2: every four-moment fit
// rejects it; the message of the general fits says kurt is beta2 and that
// the fit from three moments is korvath_fit3.
TEST(CheckedFit, NegativeKurtosisPointsToBeta2AndTheThreeMomentFit) {
  const double m[4] = {0.0, 1.0, 0.5, -0.4};
  for (Fit f : {Fit::fit, Fit::fit_su, Fit::fit_sb, Fit::fit_exact}) {
    korvath_fitted out;
    EXPECT_EQ(call(f, m, &out), KORVATH_E_NEGATIVE_KURT) << fit_name(f);
    EXPECT_EQ(out.argument, 3) << fit_name(f);
    if (f == Fit::fit || f == Fit::fit_exact) {
      const std::string msg = lower(out.message);
      EXPECT_NE(msg.find("beta2"), std::string::npos) << out.message;
      EXPECT_TRUE(msg.find("fit3") != std::string::npos ||
                  msg.find("three") != std::string::npos)
          << out.message;
    }
  }
}

// An error writes no curve: what a failed fit returns is the status, the
// argument and the message, and the caller's curve stays as it was.
TEST(CheckedFit, AnErrorWritesNoCurve) {
  const double bad[][4] = {
      {kNan, 1, 0.5, 4}, {0, -1, 0.5, 4}, {0, 1, 0.5, -0.4}, {0, 1, 0.5, 1.2}};
  for (Fit f : {Fit::fit, Fit::fit_su, Fit::fit_sb, Fit::fit_exact}) {
    for (const auto& m : bad) {
      korvath_fitted out;
      EXPECT_GE(call(f, m, &out), KORVATH_E_NEGATIVE_SD) << fit_name(f);
      EXPECT_TRUE(same_curve(out.curve, kGuardCurve))
          << fit_name(f) << " (" << m[0] << ", " << m[1] << ", " << m[2] << ", "
          << m[3] << ") wrote " << describe(out.curve);
    }
  }
}

// Moments of no distribution, and the three-moment and sd = 0 paths.
TEST(CheckedFit, ImpossibleMomentsAndSpecialPaths) {
  korvath_fitted out;
  const double impossible[4] = {0.0, 1.0, 0.5, 1.2};  // kurt < skew^2 + 1
  EXPECT_EQ(call(Fit::fit, impossible, &out), KORVATH_E_IMPOSSIBLE);
  EXPECT_GT(std::strlen(out.message), 0u);

  // sd = 0: all the mass at the mean
  const double point[4] = {2.5, 0.0, 0.3, 3.5};
  ASSERT_EQ(call(Fit::fit, point, &out), KORVATH_OK) << out.message;
  EXPECT_EQ(out.curve.family, KORVATH_TWO_POINT);
  EXPECT_EQ(out.curve.xi, 2.5f);

  // three moments: the lognormal curve with this skewness
  const double three[4] = {1.0, 2.0, 0.8, 0.0};
  ASSERT_EQ(call(Fit::fit3, three, &out), KORVATH_OK) << out.message;
  ASSERT_EQ(out.curve.family, KORVATH_SL);
  const korvath_test::curve_moments sl = korvath_test::sl_moments(
      out.curve.gamma, out.curve.delta, out.curve.lambda, out.curve.xi);
  EXPECT_NEAR(sl.mean, 1.0, 1e-5 * 2);
  EXPECT_NEAR(sl.sd, 2.0, 1e-5 * 2);
  EXPECT_NEAR(sl.skew, 0.8, 1e-5);
  EXPECT_EQ(out.argument, -1);
}

// fit_su and fit_sb fit their family where it has the moments, and fit_su
// reports no curve where SU has none (kurt below 3 at skew 0).
TEST(CheckedFit, FamilyFits) {
  korvath_fitted out;
  const double su[4] = {0.0, 1.0, 0.5, 4.0};
  ASSERT_EQ(call(Fit::fit_su, su, &out), KORVATH_OK) << out.message;
  EXPECT_EQ(out.curve.family, KORVATH_SU);
  const korvath_test::curve_moments msu = korvath_test::su_moments(
      out.curve.gamma, out.curve.delta, out.curve.lambda, out.curve.xi);
  EXPECT_NEAR(msu.skew, 0.5, 0.01);
  EXPECT_NEAR(msu.kurt, 4.0, 0.04);

  const double sb[4] = {5.0, 2.0, 0.5, 2.8};
  ASSERT_EQ(call(Fit::fit_sb, sb, &out), KORVATH_OK) << out.message;
  EXPECT_EQ(out.curve.family, KORVATH_SB);
  const korvath_test::curve_moments msb = korvath_test::sb_moments(
      out.curve.gamma, out.curve.delta, out.curve.lambda, out.curve.xi);
  EXPECT_NEAR(msb.mean, 5.0, 1e-3);
  EXPECT_NEAR(msb.sd, 2.0, 1e-3);
  EXPECT_NEAR(msb.skew, 0.5, 1e-3);
  EXPECT_NEAR(msb.kurt, 2.8, 1e-3);

  const double no_su[4] = {0.0, 1.0, 0.0, 2.0};
  EXPECT_EQ(call(Fit::fit_su, no_su, &out), KORVATH_E_NO_CURVE)
      << describe(out.curve);
  EXPECT_GT(std::strlen(out.message), 0u);
}

// --------------------------------------------------------------- exact fit

struct FitCase {
  std::string name;
  double mean, sd, skew, kurt;
  std::string expect;
};

void PrintTo(const FitCase& c, std::ostream* os) {
  *os << c.name << " (" << show(c.mean) << ", " << show(c.sd) << ", "
      << show(c.skew) << ", " << show(c.kurt) << ")";
}

const std::vector<FitCase>& fit_cases() {
  static const std::vector<FitCase> cases = [] {
    const Table t = Table::read("fit_cases.csv");
    std::vector<FitCase> out;
    for (const Table::Row& r : t) {
      std::string name = r.text("name");
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      out.push_back({name, r.number("mean"), r.number("sd"), r.number("skew"),
                     r.number("kurt"), r.text("expect")});
    }
    return out;
  }();
  return cases;
}

// The moments of a curve by the independent references.
korvath_test::curve_moments reference_moments(const korvath_curve& c) {
  const double g = c.gamma, d = c.delta, l = c.lambda, xi = c.xi;
  switch (c.family) {
    case KORVATH_SL:
      return korvath_test::sl_moments(g, d, l, xi);
    case KORVATH_SU:
      return korvath_test::su_moments(g, d, l, xi);
    case KORVATH_SB:
      return korvath_test::sb_moments(g, d, l, xi);
    case KORVATH_NORMAL:  // z = gamma + delta (x - xi)
      return {xi - g / d, 1 / d, 0, 3};
    default: {
      const double pq = d * (1 - d);
      return {(1 - d) * xi + d * l, std::fabs(l - xi) * std::sqrt(pq),
              (l > xi ? 1 : -1) * (1 - 2 * d) / std::sqrt(pq), 1 / pq - 3};
    }
  }
}

// The moment error as max_error defines it.
double moment_error(const korvath_test::curve_moments& m, const FitCase& c) {
  return std::max({std::fabs(m.mean - c.mean) / c.sd,
                   std::fabs(m.sd - c.sd) / c.sd, std::fabs(m.skew - c.skew),
                   std::fabs(m.kurt - c.kurt) / c.kurt});
}

// The tolerance of a converged result: every moment within
// KORVATH_EXACT_TOLERANCE (mean and sd in units of sd, kurtosis relative),
// the mean beyond the double rounding of its two terms xi and mean - xi;
// and a little for the double evaluation of the reference moments.
constexpr double slack = 2e-11;

double xi_rounding(const korvath_curve& c, double mean, double sd) {
  return std::ldexp(std::fabs(c.xi) + std::fabs(mean - c.xi), -52) / sd;
}

// The largest max_error of a converged result.
double largest_tolerance(const korvath_curve& c, double mean, double sd) {
  return KORVATH_EXACT_TOLERANCE + xi_rounding(c, mean, sd) + slack;
}

std::string within_tolerance(const korvath_test::curve_moments& m,
                             const FitCase& fc, const korvath_curve& c) {
  constexpr double tol = KORVATH_EXACT_TOLERANCE + slack;
  std::string out;
  if (std::fabs(m.mean - fc.mean) / fc.sd >
      tol + 2 * xi_rounding(c, fc.mean, fc.sd))
    out += " mean " + show(m.mean);
  if (std::fabs(m.sd - fc.sd) / fc.sd > tol) out += " sd " + show(m.sd);
  if (std::fabs(m.skew - fc.skew) > tol) out += " skew " + show(m.skew);
  if (std::fabs(m.kurt - fc.kurt) / fc.kurt > tol)
    out += " kurt " + show(m.kurt);
  return out;  // empty when within tolerance
}

int family_code(const std::string& s) {
  if (s == "sl") return KORVATH_SL;
  if (s == "su") return KORVATH_SU;
  if (s == "sb") return KORVATH_SB;
  if (s == "normal") return KORVATH_NORMAL;
  if (s == "two_point") return KORVATH_TWO_POINT;
  return 0;
}

int status_code(const std::string& s) {
  if (s == "E_NEGATIVE_SD") return KORVATH_E_NEGATIVE_SD;
  if (s == "E_IMPOSSIBLE") return KORVATH_E_IMPOSSIBLE;
  if (s == "E_NOT_FINITE") return KORVATH_E_NOT_FINITE;
  if (s == "E_RANGE") return KORVATH_E_RANGE;
  if (s == "E_NEGATIVE_KURT") return KORVATH_E_NEGATIVE_KURT;
  if (s == "E_NO_CURVE") return KORVATH_E_NO_CURVE;
  return -1;
}

class ExactFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(ExactFit, ReturnsWhatTheCaseExpects) {
  const FitCase& fc = GetParam();
  korvath_exact e;
  std::memset(&e, 0, sizeof e);
  const int status = korvath_fit_exact(fc.mean, fc.sd, fc.skew, fc.kurt, &e);
  const korvath_curve& c = e.fit.curve;
  EXPECT_EQ(status, e.fit.status);
  ASSERT_NE(std::memchr(e.fit.message, '\0', sizeof e.fit.message), nullptr);
  const std::string where = "status " + std::to_string(status) + " (" +
                            e.fit.message + "), " + describe(c) +
                            ", converged " + std::to_string(e.converged) +
                            ", max_error " + show(e.max_error);

  // whatever the case: converged means a finite curve within tolerance
  if (e.converged) {
    EXPECT_TRUE(status == KORVATH_OK || status == KORVATH_W_SUBSTITUTE)
        << where;
    ASSERT_TRUE(finite_curve(c)) << where;
    EXPECT_LE(e.max_error, largest_tolerance(c, fc.mean, fc.sd)) << where;
  }
  if (status >= KORVATH_E_NEGATIVE_SD) {
    EXPECT_FALSE(e.converged) << where;
    EXPECT_GT(std::strlen(e.fit.message), 0u) << where;
  }

  if (fc.expect == "bounded") return;  // returned: that is the test
  const int want_status = status_code(fc.expect);
  if (want_status >= 0) {
    EXPECT_EQ(status, want_status) << where;
    EXPECT_GE(e.fit.argument, 0) << where;
    return;
  }
  ASSERT_EQ(status, KORVATH_OK) << where;
  ASSERT_TRUE(e.converged) << where;
  if (fc.expect != "any") {
    EXPECT_EQ(c.family, family_code(fc.expect)) << where;
  }
  // max_error is honest: the independent moments of the curve give the same
  // error
  const korvath_test::curve_moments m = reference_moments(c);
  const double recheck = moment_error(m, fc);
  EXPECT_EQ(within_tolerance(m, fc, c), "") << where;
  EXPECT_NEAR(e.max_error, recheck,
              slack + 2 * xi_rounding(c, fc.mean, fc.sd) + 1e-3 * recheck)
      << where;
}

INSTANTIATE_TEST_SUITE_P(Cases, ExactFit, ::testing::ValuesIn(fit_cases()),
                         [](const ::testing::TestParamInfo<FitCase>& info) {
                           return info.param.name;
                         });

// The example: skew 1, kurt 4.838826 for mean 1, sd 2 has the SU
// curve gamma -8.31862, delta 3.15535, lambda 0.834329, xi -5.09308 (to the
// six digits quoted).
TEST(ExactFit, FindsTheSuCurveJustAboveTheLognormalLine) {
  korvath_exact e;
  ASSERT_EQ(korvath_fit_exact(1.0, 2.0, 1.0, 4.838826, &e), KORVATH_OK)
      << e.fit.message;
  ASSERT_EQ(e.fit.curve.family, KORVATH_SU);
  EXPECT_TRUE(e.converged);
  EXPECT_NEAR(e.fit.curve.gamma, -8.31862, 1e-3 * 8.31862);
  EXPECT_NEAR(e.fit.curve.delta, 3.15535, 1e-3 * 3.15535);
  EXPECT_NEAR(e.fit.curve.lambda, 0.834329, 1e-3 * 0.834329);
  EXPECT_NEAR(e.fit.curve.xi, -5.09308, 1e-3 * 5.09308);
}

// Exactly on the lognormal line as the library computes it: the SL curve.
TEST(ExactFit, OnTheLognormalLineGivesTheLognormalCurve) {
  for (double skew : {0.3, 1.0, -2.0, 4.0}) {
    const double kurt = korvath_lognormal_kurt(skew);
    korvath_exact e;
    ASSERT_EQ(korvath_fit_exact(2.0, 3.0, skew, kurt, &e), KORVATH_OK)
        << e.fit.message;
    EXPECT_EQ(e.fit.curve.family, KORVATH_SL) << "skew " << skew;
    EXPECT_TRUE(e.converged) << "skew " << skew;
    EXPECT_EQ(e.fit.curve.lambda, skew > 0 ? 1.0f : -1.0f);
    const FitCase fc{"", 2.0, 3.0, skew, kurt, ""};
    EXPECT_EQ(within_tolerance(reference_moments(e.fit.curve), fc, e.fit.curve),
              "")
        << describe(e.fit.curve);
  }
}

// No sets: nothing to do, on any number of threads.
TEST(ExactFitMany, TakesNoSets) {
  for (int threads : {0, 1, 8}) {
    EXPECT_EQ(korvath_fit_exact_many(nullptr, nullptr, nullptr, nullptr,
                                     nullptr, 0, threads),
              KORVATH_OK);
  }
}

// The batch form over the table's cases gives the bits of single calls,
// on one thread, on four and on as many as the machine has.
TEST(ExactFitMany, MatchesSingleCallsOnAnyNumberOfThreads) {
  std::vector<double> mean, sd, skew, kurt;
  for (int rep = 0; rep < 3; ++rep) {
    for (const FitCase& fc : fit_cases()) {
      mean.push_back(fc.mean);
      sd.push_back(fc.sd);
      skew.push_back(fc.skew);
      kurt.push_back(fc.kurt);
    }
  }
  const std::size_t n = mean.size();
  std::vector<korvath_exact> single(n);
  for (std::size_t k = 0; k < n; ++k) {
    std::memset(&single[k], 0, sizeof single[k]);
    korvath_fit_exact(mean[k], sd[k], skew[k], kurt[k], &single[k]);
  }
  for (int threads : {1, 4, 0}) {
    std::vector<korvath_exact> many(n);
    std::memset(many.data(), 0, n * sizeof many[0]);
    ASSERT_EQ(korvath_fit_exact_many(mean.data(), sd.data(), skew.data(),
                                     kurt.data(), many.data(), n, threads),
              KORVATH_OK);
    for (std::size_t k = 0; k < n; ++k) {
      const korvath_exact& a = single[k];
      const korvath_exact& b = many[k];
      EXPECT_TRUE(same_curve(a.fit.curve, b.fit.curve) &&
                  a.fit.status == b.fit.status &&
                  a.fit.core_fault == b.fit.core_fault &&
                  a.fit.argument == b.fit.argument &&
                  std::strcmp(a.fit.message, b.fit.message) == 0 &&
                  a.converged == b.converged && a.iterations == b.iterations &&
                  bits(a.max_error) == bits(b.max_error))
          << "case " << k % fit_cases().size() << " on " << threads
          << " threads";
    }
  }
}

}  // namespace
