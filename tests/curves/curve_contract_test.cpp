// SPDX-License-Identifier: MIT
// The conventions of the curve layer's C ABI: a curve is checked on every
// call and an invalid one is KORVATH_E_CURVE with nothing written; NaN in
// gives NaN out; a probability outside [0, 1] gives NaN; two-point curves
// have no normal score; null pointers are errors; in and out may be one
// array; the status words.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "curves/curve_table.hpp"
#include "korvath_curves.h"

namespace {

using namespace curves_test;

// These checks drive the C entry points with valid and invalid curves and look at both the status
// and the output buffers. Outputs are filled with a guard NaN before a call, so a refused call can
// be shown to have written nothing. Curves come from two lists, the shared table and a local list
// of broken ones, which feed the parameterised suites. The array functions are looked up by name,
// so one loop puts the same demand on all that are listed; two-point curves skip the two
// normal-score functions there and have their own tests.
constexpr float fnan = std::numeric_limits<float>::quiet_NaN();
constexpr float finf = std::numeric_limits<float>::infinity();

// A payload NaN that no computation produces: an output still holding it
// after a call was not written.
const double kGuard = [] {
  // The exponent bits are all ones and the quiet bit is clear. The pattern goes in through memcpy
  // because arithmetic on such a NaN may set the quiet bit and change the mark.
  const std::uint64_t u = 0x7ff4deadbeef1234ull;
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}();

// Compares bit patterns because the guard is a NaN, and == would call it unequal even to itself.
// An empty vector counts as untouched.
bool untouched(const std::vector<double>& out) {
  for (double v : out) {
    if (bits(v) != bits(kGuard)) return false;
  }
  return true;
}

TEST(StatusText, WordsEveryCode) {
  EXPECT_STREQ(korvath_status_text(KORVATH_OK), "no fault");
  std::set<std::string> seen;
  // Relies on the codes being consecutive and on KORVATH_E_ARGUMENT being the last: a code placed
  // after it would not be visited.
  for (int s = KORVATH_OK; s <= KORVATH_E_ARGUMENT; ++s) {
    const char* text = korvath_status_text(s);
    ASSERT_NE(text, nullptr) << s;
    EXPECT_GT(std::strlen(text), 3u) << s;
    // The set holds std::string copies, so texts are compared by content and not by pointer.
    EXPECT_TRUE(seen.insert(text).second) << "two codes read " << text;
  }
  // For numbers such as -1 and 99 just a non-null pointer is asked, so a caller can print any
  // status without testing it first.
  ASSERT_NE(korvath_status_text(-1), nullptr);
  ASSERT_NE(korvath_status_text(99), nullptr);
}

TEST(CurveCheck, AcceptsValidCurves) {
  // A copy of the table, extended with corner cases. The normal curve has a negative lambda, which
  // SU and SB may not have; delta 1 is the upper end for a two-point curve, where delta is the
  // probability of lambda; SL accepts lambda -1, while 0, 0.5, 2 and -0.5 are rejected below.
  std::vector<NamedCurve> valid = table_curves();
  valid.push_back({"normal with unused lambda and xi",
                   {KORVATH_NORMAL, 1.0f, 0.5f, -7.0f, 1e30f}});
  valid.push_back({"two-point all mass at lambda",
                   {KORVATH_TWO_POINT, 0.0f, 1.0f, 2.0f, -2.0f}});
  valid.push_back({"sl bounded above", {KORVATH_SL, 0.0f, 3.0f, -1.0f, 0.0f}});
  for (const auto& c : valid) {
    // Preset so that the failure text below prints a proper string even when an accepted curve
    // leaves the buffer alone.
    char message[100] = "unchanged";
    EXPECT_EQ(korvath_curve_check(&c.curve, message, sizeof message),
              KORVATH_OK)
        << c.name << ": " << message;
    EXPECT_EQ(korvath_curve_check(&c.curve, nullptr, 0), KORVATH_OK) << c.name;
  }
}

// Parameter sets that are no curve.
const std::vector<NamedCurve>& invalid_curves() {
  // The names become test name suffixes, so they must be unique and made of letters, digits and
  // underscores: -1 is spelled minus_1. The limits on delta depend on the family: SU, SB, SL and
  // normal curves need it above 0, so 0 is listed for them, while a two-point curve is listed with
  // -0.1 and 1.5, just outside its range of 0 to 1.
  static const std::vector<NamedCurve> curves = {
      {"family_0", {0, 0.0f, 1.0f, 1.0f, 0.0f}},
      {"family_6", {6, 0.0f, 1.0f, 1.0f, 0.0f}},
      {"family_minus_1", {-1, 0.0f, 1.0f, 1.0f, 0.0f}},
      {"su_lambda_0", {KORVATH_SU, 0.0f, 1.0f, 0.0f, 0.0f}},
      {"su_lambda_negative", {KORVATH_SU, 0.0f, 1.0f, -2.0f, 0.0f}},
      {"sb_lambda_0", {KORVATH_SB, 0.5f, 1.5f, 0.0f, 0.0f}},
      {"sb_lambda_negative", {KORVATH_SB, 0.5f, 1.5f, -2.0f, 0.0f}},
      {"sl_lambda_0", {KORVATH_SL, 0.5f, 1.2f, 0.0f, 0.0f}},
      {"sl_lambda_half", {KORVATH_SL, 0.5f, 1.2f, 0.5f, 0.0f}},
      {"sl_lambda_2", {KORVATH_SL, 0.5f, 1.2f, 2.0f, 0.0f}},
      {"sl_lambda_minus_half", {KORVATH_SL, 0.5f, 1.2f, -0.5f, 0.0f}},
      {"su_delta_0", {KORVATH_SU, 0.0f, 0.0f, 1.0f, 0.0f}},
      {"sb_delta_negative", {KORVATH_SB, 0.0f, -1.0f, 1.0f, 0.0f}},
      {"sl_delta_0", {KORVATH_SL, 0.0f, 0.0f, 1.0f, 0.0f}},
      {"normal_delta_0", {KORVATH_NORMAL, 0.0f, 0.0f, 0.0f, 0.0f}},
      {"normal_delta_minus_1", {KORVATH_NORMAL, 0.0f, -1.0f, 0.0f, 0.0f}},
      {"su_gamma_nan", {KORVATH_SU, fnan, 1.0f, 1.0f, 0.0f}},
      {"sb_delta_nan", {KORVATH_SB, 0.0f, fnan, 1.0f, 0.0f}},
      {"su_lambda_nan", {KORVATH_SU, 0.0f, 1.0f, fnan, 0.0f}},
      {"sb_xi_nan", {KORVATH_SB, 0.0f, 1.0f, 1.0f, fnan}},
      {"sl_lambda_nan", {KORVATH_SL, 0.0f, 1.0f, fnan, 0.0f}},
      {"sl_xi_inf", {KORVATH_SL, 0.0f, 1.0f, 1.0f, finf}},
      {"normal_gamma_inf", {KORVATH_NORMAL, finf, 1.0f, 0.0f, 0.0f}},
      {"sb_lambda_inf", {KORVATH_SB, 0.0f, 1.0f, finf, 0.0f}},
      {"su_delta_inf", {KORVATH_SU, 0.0f, finf, 1.0f, 0.0f}},
      {"two_point_delta_negative",
       {KORVATH_TWO_POINT, 0.0f, -0.1f, 3.0f, 1.0f}},
      {"two_point_delta_above_1", {KORVATH_TWO_POINT, 0.0f, 1.5f, 3.0f, 1.0f}},
      {"two_point_delta_nan", {KORVATH_TWO_POINT, 0.0f, fnan, 3.0f, 1.0f}},
      {"two_point_xi_inf", {KORVATH_TWO_POINT, 0.0f, 0.5f, 3.0f, -finf}},
      {"two_point_lambda_nan", {KORVATH_TWO_POINT, 0.0f, 0.5f, fnan, 1.0f}},
  };
  return curves;
}

class InvalidCurve : public ::testing::TestWithParam<NamedCurve> {};

TEST_P(InvalidCurve, IsRejectedWithAReason) {
  char message[120];
  // Filled with no terminator anywhere, so a zero byte found later must come from the call.
  std::memset(message, 'x', sizeof message);
  EXPECT_EQ(korvath_curve_check(&GetParam().curve, message, sizeof message),
            KORVATH_E_CURVE);
  // Has to stop the test on failure: strlen on the next line would run past the array without a
  // terminator.
  ASSERT_NE(std::memchr(message, '\0', sizeof message), nullptr);
  EXPECT_GT(std::strlen(message), 0u);
  EXPECT_EQ(korvath_curve_check(&GetParam().curve, nullptr, 0),
            KORVATH_E_CURVE);
}

TEST_P(InvalidCurve, EveryFunctionWritesNothing) {
  // Mixes values inside and outside [0, 1]. The status must be KORVATH_E_CURVE for the
  // normal-score functions too, so an invalid two-point curve is reported as invalid before its
  // missing normal score matters.
  const std::vector<double> in = {0.5, 0.0, 1.0, 2.5, -3.0};
  for (const std::string& name : array_function_names()) {
    std::vector<double> out(in.size(), kGuard);
    EXPECT_EQ(array_function(name)(&GetParam().curve, in.data(), out.data(),
                                   in.size()),
              KORVATH_E_CURVE)
        << name;
    EXPECT_TRUE(untouched(out)) << name << " wrote its output";
  }
  // The same guard in all four fields, so a moment stored before the curve is rejected shows up.
  korvath_moments m{kGuard, kGuard, kGuard, kGuard};
  EXPECT_EQ(korvath_curve_moments(&GetParam().curve, &m), KORVATH_E_CURVE);
  EXPECT_TRUE(untouched({m.mean, m.sd, m.skew, m.kurt}));
}

INSTANTIATE_TEST_SUITE_P(Curves, InvalidCurve,
                         ::testing::ValuesIn(invalid_curves()),
                         [](const ::testing::TestParamInfo<NamedCurve>& info) {
                           return info.param.name;
                         });

// The reason of a rejected curve is cut to the buffer and terminated, and
// the buffer beyond size is left alone.
TEST(CurveCheck, MessageKeepsToItsBuffer) {
  const korvath_curve bad{KORVATH_SB, 0.0f, 1.0f, -1.0f, 0.0f};
  char buffer[32];
  std::memset(buffer, '#', sizeof buffer);
  // The buffer has 32 bytes but the call is told 6, which leaves room for at most five characters
  // and the terminator.
  EXPECT_EQ(korvath_curve_check(&bad, buffer, 6), KORVATH_E_CURVE);
  EXPECT_NE(std::memchr(buffer, '\0', 6), nullptr);
  for (std::size_t k = 6; k < sizeof buffer; ++k) {
    EXPECT_EQ(buffer[k], '#') << "byte " << k << " written";
  }
  std::memset(buffer, '#', sizeof buffer);
  // With size 0 there is no room even for a terminator, so the first byte must survive although
  // the pointer is not null.
  EXPECT_EQ(korvath_curve_check(&bad, buffer, 0), KORVATH_E_CURVE);
  EXPECT_EQ(buffer[0], '#');
}

// NaN in, NaN out, for every function and every curve of the table (the
// two-point curves have no normal score).
class ValidCurve : public ::testing::TestWithParam<NamedCurve> {};

TEST_P(ValidCurve, NanGivesNan) {
  const korvath_curve& c = GetParam().curve;
  // The 0.5 between two NaNs is valid for every function and shows that a NaN does not spread to
  // its neighbour. The last entry is a NaN with the opposite sign bit.
  const std::vector<double> in = {kNan, 0.5, -kNan};
  for (const std::string& name : array_function_names()) {
    if (!continuous(c) && (name == "normal_score" || name == "from_normal")) {
      continue;
    }
    int status = -1;
    const std::vector<double> out = apply(array_function(name), c, in, &status);
    ASSERT_EQ(status, KORVATH_OK) << name;
    EXPECT_TRUE(std::isnan(out[0])) << name << "(NaN) = " << out[0];
    EXPECT_FALSE(std::isnan(out[1])) << name << "(0.5) = " << out[1];
    EXPECT_TRUE(std::isnan(out[2])) << name << "(-NaN) = " << out[2];
  }
}

TEST_P(ValidCurve, ProbabilitiesOutsideTheUnitIntervalGiveNan) {
  const korvath_curve& c = GetParam().curve;
  // The second and third entries lie just outside the interval: -1e-300 and 1 + 2^-52. Narrowed to
  // float before the range test they would become -0 and 1 and pass as probabilities, so the test
  // must be made in double.
  const std::vector<double> in = {
      -1.0, -1e-300, std::nextafter(1.0, 2.0), 2.0, -kInf, kInf, 0.25};
  for (const char* name : {"ppf", "isf", "sample_uniform"}) {
    int status = -1;
    const std::vector<double> out = apply(array_function(name), c, in, &status);
    ASSERT_EQ(status, KORVATH_OK) << name;
    // Stops one short of the end, because the last entry, 0.25, is the valid one and is checked
    // after the loop.
    for (std::size_t k = 0; k + 1 < in.size(); ++k) {
      EXPECT_TRUE(std::isnan(out[k]))
          << name << "(" << show(in[k]) << ") = " << show(out[k]);
    }
    EXPECT_FALSE(std::isnan(out.back())) << name << "(0.25)";
  }
}

// In and out may be one array.
TEST_P(ValidCurve, InPlaceGivesTheSameValues) {
  const korvath_curve& c = GetParam().curve;
  const std::vector<double> in = {-2.0, 0.001, 0.3, 0.5, 0.97, 1.5, 4.0};
  for (const std::string& name : array_function_names()) {
    if (!continuous(c) && (name == "normal_score" || name == "from_normal")) {
      continue;
    }
    const ArrayFunction f = array_function(name);
    const std::vector<double> apart = apply(f, c, in);
    std::vector<double> same = in;
    // An implementation that stored a result before it had finished reading the inputs it still
    // needs would fail here.
    ASSERT_EQ(f(&c, same.data(), same.data(), same.size()), KORVATH_OK);
    for (std::size_t k = 0; k < in.size(); ++k) {
      // Bits and not values are compared, since -2, 1.5 and 4 give NaN in the probability
      // functions and NaN never equals NaN.
      EXPECT_EQ(bits(same[k]), bits(apart[k])) << name << "(" << in[k] << ")";
    }
  }
}

TEST_P(ValidCurve, EmptyArraysAreFine) {
  for (const std::string& name : array_function_names()) {
    const korvath_curve& c = GetParam().curve;
    if (!continuous(c) && (name == "normal_score" || name == "from_normal")) {
      continue;
    }
    // One real element on each side, so a function that handles an element despite n = 0
    // overwrites the guard.
    double in = 0.5, out = kGuard;
    EXPECT_EQ(array_function(name)(&c, &in, &out, 0), KORVATH_OK) << name;
    EXPECT_EQ(bits(out), bits(kGuard)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(TableCurves, ValidCurve,
                         ::testing::ValuesIn(table_curves()),
                         [](const ::testing::TestParamInfo<NamedCurve>& info) {
                           return info.param.name;
                         });

TEST(TwoPoint, HasNoNormalScore) {
  const korvath_curve& c = table_curve("two_point");
  const std::vector<double> in = {-1.0, 0.0, 3.0};
  for (const char* name : {"normal_score", "from_normal"}) {
    std::vector<double> out(in.size(), kGuard);
    // The curve itself is valid, so the status differs from KORVATH_E_CURVE, and the call is
    // refused as a whole instead of filling the output with NaN.
    EXPECT_EQ(array_function(name)(&c, in.data(), out.data(), in.size()),
              KORVATH_E_NO_TRANSFORM)
        << name;
    EXPECT_TRUE(untouched(out)) << name;
  }
}

// Variates of a two-point curve are its two values, the lower one for low
// normal or uniform variates.
TEST(TwoPoint, VariatesAreItsValues) {
  const korvath_curve& c = table_curve("two_point");  // -1 w.p. 0.75, 3
  // At -40 the normal probability underflows to 0 in double and at 40 it rounds to 1; both ends
  // must still give one of the two values and not NaN.
  const std::vector<double> z = {-40.0, -3.0, 0.0, 0.6, 0.7, 3.0, 40.0};
  const std::vector<double> x = apply(korvath_sample_normal, c, z);
  // Phi(0.6) = 0.7257 < 0.75 < Phi(0.7) = 0.7580
  const std::vector<double> want = {-1, -1, -1, -1, 3, 3, 3};
  for (std::size_t k = 0; k < z.size(); ++k) {
    EXPECT_EQ(x[k], want[k]) << "z = " << z[k];
  }
  // 0.74 and 0.76 bracket the step at 0.75, the probability of the lower value. The step itself is
  // left out, so the test does not fix which side it belongs to.
  const std::vector<double> u = {1e-300, 0.2, 0.74, 0.76, 0.999};
  const std::vector<double> v = apply(korvath_sample_uniform, c, u);
  const std::vector<double> want_u = {-1, -1, -1, 3, 3};
  for (std::size_t k = 0; k < u.size(); ++k) {
    EXPECT_EQ(v[k], want_u[k]) << "u = " << u[k];
  }
}

// Null pointers are errors that write nothing; n = 0 with null arrays is
// not asked about.
TEST(NullPointers, AreErrors) {
  const korvath_curve& c = table_curve("su_skewed");
  const double in[2] = {0.1, 0.2};
  for (const std::string& name : array_function_names()) {
    const ArrayFunction f = array_function(name);
    double out[2] = {kGuard, kGuard};
    // A null curve just has to fail, with no particular status asked, while a null array must be
    // KORVATH_E_ARGUMENT.
    EXPECT_NE(f(nullptr, in, out, 2), KORVATH_OK) << name;
    EXPECT_EQ(f(&c, nullptr, out, 2), KORVATH_E_ARGUMENT) << name;
    EXPECT_EQ(f(&c, in, nullptr, 2), KORVATH_E_ARGUMENT) << name;
    EXPECT_EQ(bits(out[0]), bits(kGuard)) << name;
    EXPECT_EQ(bits(out[1]), bits(kGuard)) << name;
  }
  EXPECT_EQ(korvath_curve_moments(&c, nullptr), KORVATH_E_ARGUMENT);
  korvath_moments m{};
  EXPECT_NE(korvath_curve_moments(nullptr, &m), KORVATH_OK);
  EXPECT_NE(korvath_curve_check(nullptr, nullptr, 0), KORVATH_OK);
  // The moments passed in these calls are ones the fits can take, such as skew 0 with kurtosis 3,
  // so the null result pointer is the one thing wrong.
  EXPECT_EQ(korvath_fit(0, 1, 0, 3, nullptr), KORVATH_E_ARGUMENT);
  EXPECT_EQ(korvath_fit3(0, 1, 0, nullptr), KORVATH_E_ARGUMENT);
  EXPECT_EQ(korvath_fit_su(0, 1, 0.5, 4, nullptr), KORVATH_E_ARGUMENT);
  EXPECT_EQ(korvath_fit_sb(0, 1, 0.5, 2.5, nullptr), KORVATH_E_ARGUMENT);
  EXPECT_EQ(korvath_fit_exact(0, 1, 0.5, 4, nullptr), KORVATH_E_ARGUMENT);
  const double m1 = 0, s1 = 1, k1 = 0.5, b1 = 4;
  // The set count of 1 matters: with no sets the batch fit accepts null arrays and returns
  // KORVATH_OK.
  EXPECT_EQ(korvath_fit_exact_many(&m1, &s1, &k1, &b1, nullptr, 1, 1),
            KORVATH_E_ARGUMENT);
  korvath_exact e{};
  EXPECT_EQ(korvath_fit_exact_many(nullptr, &s1, &k1, &b1, &e, 1, 1),
            KORVATH_E_ARGUMENT);
}

}  // namespace
