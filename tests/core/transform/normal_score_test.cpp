// SPDX-License-Identifier: MIT
// subsnv_, the normal score z of a Johnson variate x.
//
// Checks the fault frame (rejected curve types, +0.0 results), each family's
// z against its defining formula evaluated in long double from the same float
// inputs, the range faults of SL and SB, the SU switch to the reciprocal form
// at w = -63 and the double-precision sum just above it, NaN and infinite
// inputs, and the listed values. Truth comes from the defining formulas
//   SL  z = lambda * (gamma + delta * ln(lambda * (x - xi)))
//   SU  z = gamma + delta * asinh((x - xi) / lambda)
//   SB  z = gamma + delta * ln((x - xi) / (xi + lambda - x))
//   normal  z = gamma + delta * x
// and, below the SU threshold, from z = gamma + delta * ln(-0.5 / w).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "korvath.h"
#include "support/calls.hpp"
#include "support/table.hpp"
#include "support/tolerance.hpp"

namespace {

using korvath_test::call_subsnv;
using korvath_test::CurveSet;
using korvath_test::kFloatEps;
using korvath_test::kTier16;
using korvath_test::NamedCurveSet;
using korvath_test::same_bits;
using korvath_test::Score;
using korvath_test::ulps;

using ld = long double;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

bool IsPositiveZero(float v) { return same_bits(v, 0.0f); }

// Sentinels for the result: a rejected call must overwrite each with +0.0,
// the negative zero included.
const float kSentinels[] = {-0.0f, kNaN, -kInf, 123.5f};

// ---------------------------------------------------------------------------
// The fault frame.

class RejectedTypeTest : public ::testing::TestWithParam<korvath_int32> {};

TEST_P(RejectedTypeTest, GivesFaultOneAndPositiveZero) {
  for (float sentinel : kSentinels) {
    for (korvath_int32 fault_before : {0, 2, -5}) {
      const CurveSet c{GetParam(), 0.5f, 1.5f, 2.0f, 0.0f};
      const Score r = call_subsnv(c, 1.0f, sentinel, fault_before);
      EXPECT_EQ(r.fault, 1);
      EXPECT_TRUE(IsPositiveZero(r.z)) << "z = " << r.z;
    }
  }
}

// A rejected type reads nothing after curve_type: null value and parameter
// addresses are never followed.
TEST_P(RejectedTypeTest, ReadsNoOtherArgument) {
  const korvath_int32 type = GetParam();
  float z = -0.0f;
  korvath_int32 fault = 0;
  subsnv_(&z, nullptr, &type, nullptr, nullptr, nullptr, nullptr, &fault);
  EXPECT_EQ(fault, 1);
  EXPECT_TRUE(IsPositiveZero(z));
}

INSTANTIATE_TEST_SUITE_P(Codes, RejectedTypeTest,
                         ::testing::Values(0, KORVATH_TWO_POINT, 6, -1, -4,
                                           0x10003, INT32_MAX, INT32_MIN,
                                           INT32_MIN + 3),
                         [](const auto& info) {
                           return "type_" + korvath_test::name_part(
                                                std::to_string(info.param));
                         });

// ---------------------------------------------------------------------------
// Accuracy against the defining formulas.
//
// The library stores every named quantity as float and rounds the argument of
// logf to float, so the exact z is missed by: the roundings of the logarithm's
// argument (each a relative half epsilon of the argument, an absolute half
// epsilon of ln), logf's own error (about an ulp of ln), and the rounding of
// z, plus the roundings of a single-precision evaluation of gamma + delta * L,
// which the library may choose. That is a few epsilons of the scale
//   |gamma| + |delta| * (|L| + c),
// where L is the logarithm (or asinh, or x for the normal curve) and c is the
// sensitivity of L to those argument roundings: 1 for SL and SU, and
// lambda / (lambda - u) for SB, whose stored difference u = x - xi enters
// lambda - u. Measuring against this scale, not |z|, keeps points where
// gamma and delta * L cancel meaningful. kTier16 leaves room for a less exact
// math library and is still far below the error of a wrong form (the
// single-precision SU sum near its threshold is off by more than 80).

struct Truth {
  ld z;
  ld scale;
};

Truth Exact(const CurveSet& c, float xf) {
  const ld x = xf, g = c.gamma, d = c.delta, l = c.lambda, xi = c.xi;
  switch (c.type) {
    case KORVATH_SL: {
      const ld L = std::log(l * (x - xi));
      return {l * (g + d * L),
              std::fabs(g) + std::fabs(d) * (std::fabs(L) + 1)};
    }
    case KORVATH_SU: {
      const ld L = std::asinh((x - xi) / l);
      return {g + d * L, std::fabs(g) + std::fabs(d) * (std::fabs(L) + 1)};
    }
    case KORVATH_SB: {
      const ld u = x - xi, rest = xi + l - x;
      const ld L = std::log(u / rest);
      return {g + d * L,
              std::fabs(g) + std::fabs(d) * (std::fabs(L) + l / rest)};
    }
    default: {
      const ld L = x;
      return {g + d * L, std::fabs(g) + std::fabs(d * L)};
    }
  }
}

// The x of the set at z = 0, where the two terms of z cancel.
float ZeroOfZ(const CurveSet& c) {
  const ld g = c.gamma, d = c.delta, l = c.lambda, xi = c.xi;
  switch (c.type) {
    case KORVATH_SL:
      return static_cast<float>(xi + l * std::exp(-g / d));
    case KORVATH_SU:
      return static_cast<float>(xi + l * std::sinh(-g / d));
    case KORVATH_SB:
      return static_cast<float>(xi + l / (1 + std::exp(g / d)));
    default:
      return static_cast<float>(-g / d);
  }
}

// Values of x spread over the range of the set, its edges approached closely.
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
      break;
  }
  raw.push_back(ZeroOfZ(c));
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

class FormulaTest : public ::testing::TestWithParam<NamedCurveSet> {};

TEST_P(FormulaTest, MatchesDefiningFormula) {
  const CurveSet& c = GetParam().set;
  double worst = 0, worst_ulps = 0;
  for (float x : SampleX(c)) {
    const Truth t = Exact(c, x);
    ASSERT_TRUE(std::isfinite(static_cast<double>(t.z))) << "x = " << x;
    const Score r = call_subsnv(c, x);
    ASSERT_EQ(r.fault, 0) << "x = " << x;
    const ld scale = std::max<ld>(t.scale, std::numeric_limits<float>::min());
    const double err = static_cast<double>(std::fabs(r.z - t.z) / scale);
    EXPECT_LE(err, kTier16 * kFloatEps) << "x = " << x << " z = " << r.z
                                        << " want " << static_cast<double>(t.z);
    worst = std::max(worst, err);
    if (std::fabs(t.z) >=
        t.scale / 4)  // no cancellation: plain ulps mean something
      worst_ulps = std::max(worst_ulps, ulps(r.z, static_cast<double>(t.z)));
  }
  RecordProperty("max_error_eps_of_scale", std::to_string(worst / kFloatEps));
  RecordProperty("max_ulps", std::to_string(worst_ulps));
  std::cout << "subsnv_ " << GetParam().name << ": max error "
            << worst / kFloatEps << " eps of scale, " << worst_ulps
            << " ulps where z does not cancel\n";
}

INSTANTIATE_TEST_SUITE_P(
    Sets, FormulaTest,
    ::testing::ValuesIn(korvath_test::transform_curve_sets()),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The range of SL and SB.

struct DomainCase {
  const char* name;
  CurveSet set;
  float x;
};

void PrintTo(const DomainCase& c, std::ostream* os) { *os << c.name; }

class OutOfRangeTest : public ::testing::TestWithParam<DomainCase> {};

TEST_P(OutOfRangeTest, GivesFaultTwoAndPositiveZero) {
  for (float sentinel : kSentinels) {
    const Score r = call_subsnv(GetParam().set, GetParam().x, sentinel);
    EXPECT_EQ(r.fault, 2);
    EXPECT_TRUE(IsPositiveZero(r.z)) << "z = " << r.z;
  }
}

constexpr CurveSet kSlUp{KORVATH_SL, 0.5f, 1.2f, 1.0f, 2.0f};
constexpr CurveSet kSlDown{KORVATH_SL, 0.5f, 1.2f, -1.0f, 2.0f};
constexpr CurveSet kSlFlat{KORVATH_SL, 0.5f, 1.2f, 0.0f, 2.0f};
constexpr CurveSet kSb{KORVATH_SB, 0.5f, 1.5f, 2.0f, -1.0f};
constexpr CurveSet kSbAtZero{KORVATH_SB, 0.5f, 1.5f, 2.0f, 0.0f};
constexpr CurveSet kSbEmpty{KORVATH_SB, 0.5f, 1.5f, 0.0f, -1.0f};
constexpr CurveSet kSbReversed{KORVATH_SB, 0.5f, 1.5f, -2.0f, -1.0f};

INSTANTIATE_TEST_SUITE_P(
    Edges, OutOfRangeTest,
    ::testing::Values(DomainCase{"sl_up_at_bound", kSlUp, 2.0f},
                      DomainCase{"sl_up_below", kSlUp, 1.999999f},
                      DomainCase{"sl_up_far_below", kSlUp, -1e30f},
                      DomainCase{"sl_up_minus_inf", kSlUp, -kInf},
                      DomainCase{"sl_down_at_bound", kSlDown, 2.0f},
                      DomainCase{"sl_down_above", kSlDown, 2.000001f},
                      DomainCase{"sl_down_plus_inf", kSlDown, kInf},
                      DomainCase{"sl_lambda_zero_above", kSlFlat, 3.0f},
                      DomainCase{"sl_lambda_zero_below", kSlFlat, 1.0f},
                      DomainCase{"sl_lambda_zero_at", kSlFlat, 2.0f},
                      DomainCase{"sb_lower_end", kSb, -1.0f},
                      DomainCase{"sb_upper_end", kSb, 1.0f},
                      DomainCase{"sb_below", kSb, -1.0000001f},
                      DomainCase{"sb_above", kSb, 1.0000001f},
                      DomainCase{"sb_far_above", kSb, 1e30f},
                      DomainCase{"sb_plus_inf", kSb, kInf},
                      DomainCase{"sb_minus_inf", kSb, -kInf},
                      DomainCase{"sb_empty_at_xi", kSbEmpty, -1.0f},
                      DomainCase{"sb_empty_above", kSbEmpty, 0.5f},
                      DomainCase{"sb_empty_plus_inf", kSbEmpty, kInf},
                      DomainCase{"sb_reversed_inside", kSbReversed, -2.0f},
                      DomainCase{"sb_reversed_above", kSbReversed, 0.5f},
                      DomainCase{"sb_reversed_below", kSbReversed, -5.0f}),
    [](const auto& info) { return std::string(info.param.name); });

class InRangeTest : public ::testing::TestWithParam<DomainCase> {};

// Just inside the bound the value is accepted and z is the finite formula
// value.
TEST_P(InRangeTest, IsAcceptedNextToTheBound) {
  const DomainCase& p = GetParam();
  const Score r = call_subsnv(p.set, p.x);
  EXPECT_EQ(r.fault, 0);
  const Truth t = Exact(p.set, p.x);
  EXPECT_LE(std::fabs(r.z - t.z), kTier16 * kFloatEps * t.scale)
      << "z = " << r.z << " want " << static_cast<double>(t.z);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, InRangeTest,
    ::testing::Values(
        DomainCase{"sl_up_next_above", kSlUp, std::nextafter(2.0f, 3.0f)},
        DomainCase{"sl_down_next_below", kSlDown, std::nextafter(2.0f, 1.0f)},
        DomainCase{"sl_down_far_below", kSlDown, -1e30f},
        DomainCase{"sb_next_above_lower", kSb, std::nextafter(-1.0f, 0.0f)},
        DomainCase{"sb_tiny_above_zero", kSbAtZero, 1e-30f},
        DomainCase{"sb_next_below_upper", kSbAtZero,
                   std::nextafter(2.0f, 0.0f)}),
    [](const auto& info) { return std::string(info.param.name); });

// SU has no range fault, however far x lies from xi.
TEST(SuRange, NeverGivesFaultTwo) {
  const CurveSet c{KORVATH_SU, 0.3f, 1.2f, 1.0f, 1000.0f};
  for (float x : {-1e30f, -1e10f, -1e4f, -100.0f, 0.0f, 937.0f, 999.0f, 1000.0f,
                  1063.0f, 1e6f, 1e30f}) {
    const Score r = call_subsnv(c, x);
    EXPECT_EQ(r.fault, 0) << "x = " << x;
    EXPECT_TRUE(std::isfinite(r.z)) << "x = " << x;
  }
}

// ---------------------------------------------------------------------------
// The SU threshold.

// For w <= -63 the sum w + sqrt(w*w + 1) is replaced by -0.5 / w.
TEST(SuThreshold, ReciprocalFormAtAndBelowMinus63) {
  const CurveSet sets[] = {{KORVATH_SU, 0.0f, 1.0f, 1.0f, 0.0f},
                           {KORVATH_SU, 0.3f, 1.7f, 2.0f, 0.0f},
                           {KORVATH_SU, -1.5f, 0.8f, 0.5f, 0.0f}};
  for (const CurveSet& c : sets) {
    for (ld w :
         {-63.0L, -63.5L, -64.0L, -100.0L, -1000.0L, -1e6L, -1e20L, -1e30L}) {
      const float x = static_cast<float>(w * c.lambda);
      const ld L = std::log(-0.5L / (static_cast<ld>(x) / c.lambda));
      const ld want = c.gamma + c.delta * L;
      const ld tol = kTier16 * kFloatEps *
                     (std::fabs(c.gamma) + c.delta * (std::fabs(L) + 1));
      const Score r = call_subsnv(c, x);
      EXPECT_EQ(r.fault, 0);
      EXPECT_LE(std::fabs(r.z - want), tol)
          << "w = " << static_cast<double>(w) << " z = " << r.z;
    }
  }
}

// At w = -63 the reciprocal form differs from gamma + delta * asinh(w) by
// delta / (4 * 63^2), well above the tolerance: the switch is at -63 itself.
TEST(SuThreshold, MinusSixtyThreeItselfIsOnTheReciprocalSide) {
  const CurveSet c{KORVATH_SU, 0.0f, 1.0f, 1.0f, 0.0f};
  const ld asinh_form = std::asinh(-63.0L);
  const ld reciprocal_form = std::log(0.5L / 63);
  const ld tol = kTier16 * kFloatEps * (std::fabs(asinh_form) + 1);
  ASSERT_GT(reciprocal_form - asinh_form, 4 * tol);
  const Score r = call_subsnv(c, -63.0f);
  EXPECT_LE(std::fabs(r.z - reciprocal_form), tol);
  EXPECT_GT(std::fabs(r.z - asinh_form), 2 * tol);
}

// Just above -63 the sum w + sqrt(w*w + 1) cancels to about 0.008. Formed in
// double and rounded once it keeps full single precision; formed in float it
// keeps about 3.5 digits. The test first confirms that a float evaluation of
// the sum would miss the tolerance at every point, then holds the library to
// it.
TEST(SuThreshold, SumJustAboveIsFormedInDoublePrecision) {
  const CurveSet sets[] = {{KORVATH_SU, 0.0f, 1.0f, 1.0f, 0.0f},
                           {KORVATH_SU, 0.3f, 1.7f, 0.5f, 0.0f}};
  // Values with few bits (-62.5, -60) are left out: their float sum is exact.
  const float ws[] = {std::nextafter(-63.0f, 0.0f),
                      -62.99f,
                      -62.7f,
                      -61.9f,
                      -60.1f,
                      -57.3f,
                      -55.1f,
                      -53.9f,
                      -52.1f,
                      -51.3f};
  double worst = 0;
  for (const CurveSet& c : sets) {
    for (float w : ws) {
      const float x = w * c.lambda;  // exact: lambda is a power of two
      ASSERT_EQ(x / c.lambda, w);
      const ld L = std::asinh(static_cast<ld>(w));
      const ld want = c.gamma + c.delta * L;
      const ld tol = kTier16 * kFloatEps *
                     (std::fabs(c.gamma) + c.delta * (std::fabs(L) + 1));

      const float w2 = w * w;
      const float root = std::sqrt(w2 + 1.0f);
      const float s_float = w + root;
      const ld z_float = c.gamma + c.delta * std::log(static_cast<ld>(s_float));
      ASSERT_GT(std::fabs(z_float - want), tol)
          << "a float sum would pass at w = " << w;

      const Score r = call_subsnv(c, x);
      EXPECT_EQ(r.fault, 0);
      EXPECT_LE(std::fabs(r.z - want), tol)
          << "w = " << w << " z = " << r.z << " want "
          << static_cast<double>(want) << " (a float sum gives "
          << static_cast<double>(z_float) << ")";
      worst = std::max(worst, ulps(r.z, static_cast<double>(want)));
    }
  }
  RecordProperty("max_ulps", std::to_string(worst));
  std::cout << "subsnv_ SU just above -63: max " << worst << " ulps\n";
}

// ---------------------------------------------------------------------------
// NaN and infinite inputs.

struct SpecialCase {
  const char* name;
  CurveSet set;
  float x;
  float want;  // NaN or an infinity
};

void PrintTo(const SpecialCase& c, std::ostream* os) { *os << c.name; }

class SpecialValueTest : public ::testing::TestWithParam<SpecialCase> {};

// NaN fails every ordered comparison, so it passes the range tests of SL and
// SB and takes the reciprocal form of SU; infinities flow through the
// arithmetic. None of these is a fault.
TEST_P(SpecialValueTest, FlowsThroughWithFaultZero) {
  const SpecialCase& p = GetParam();
  const Score r = call_subsnv(p.set, p.x);
  EXPECT_EQ(r.fault, 0);
  if (std::isnan(p.want)) {
    EXPECT_TRUE(std::isnan(r.z)) << "z = " << r.z;
  } else {
    EXPECT_EQ(r.z, p.want);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, SpecialValueTest,
    ::testing::Values(
        SpecialCase{"sl_up_nan_x", kSlUp, kNaN, kNaN},
        SpecialCase{"sl_down_nan_x", kSlDown, kNaN, kNaN},
        SpecialCase{
            "sl_nan_xi", {KORVATH_SL, 0.5f, 1.2f, 1.0f, kNaN}, 3.0f, kNaN},
        SpecialCase{"sl_up_plus_inf", kSlUp, kInf, kInf},
        SpecialCase{"sb_nan_x", kSb, kNaN, kNaN},
        SpecialCase{
            "sb_nan_lambda", {KORVATH_SB, 0.5f, 1.5f, kNaN, -1.0f}, 0.0f, kNaN},
        SpecialCase{
            "su_nan_x", {KORVATH_SU, 0.3f, 1.2f, 1.0f, 0.0f}, kNaN, kNaN},
        SpecialCase{
            "su_nan_lambda", {KORVATH_SU, 0.3f, 1.2f, kNaN, 0.0f}, 1.0f, kNaN},
        SpecialCase{"su_zero_over_zero",
                    {KORVATH_SU, 0.3f, 1.2f, 0.0f, 1.0f},
                    1.0f,
                    kNaN},
        SpecialCase{
            "su_lambda_zero", {KORVATH_SU, 0.3f, 1.2f, 0.0f, 1.0f}, 2.0f, kInf},
        SpecialCase{
            "su_plus_inf", {KORVATH_SU, 0.3f, 1.2f, 1.0f, 0.0f}, kInf, kInf},
        SpecialCase{
            "su_minus_inf", {KORVATH_SU, 0.3f, 1.2f, 1.0f, 0.0f}, -kInf, -kInf},
        SpecialCase{"normal_nan_x",
                    {KORVATH_NORMAL, 0.3f, 1.2f, 0.0f, 0.0f},
                    kNaN,
                    kNaN}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The normal curve reads neither lambda nor xi.

TEST(NormalCurve, IgnoresLambdaAndXi) {
  for (float x : {-1e6f, -3.5f, -0.0f, 0.0f, 0.25f, 7.0f, 1e6f}) {
    const CurveSet plain{KORVATH_NORMAL, -2.5f, 0.4f, 0.0f, 0.0f};
    const CurveSet noisy{KORVATH_NORMAL, -2.5f, 0.4f, kNaN, kNaN};
    const CurveSet shifted{KORVATH_NORMAL, -2.5f, 0.4f, -3.0f, 11.0f};
    const Score a = call_subsnv(plain, x);
    const Score b = call_subsnv(noisy, x);
    const Score c = call_subsnv(shifted, x);
    EXPECT_EQ(a.fault, 0);
    EXPECT_EQ(b.fault, 0);
    EXPECT_EQ(c.fault, 0);
    EXPECT_TRUE(same_bits(a.z, b.z) && same_bits(a.z, c.z)) << "x = " << x;
  }
}

// ---------------------------------------------------------------------------
// Listed values.

TEST(ListedValues, SbSet) {
  const CurveSet c{KORVATH_SB, 0.5f, 1.5f, 2.0f, 0.0f};
  const Score quarter = call_subsnv(c, 0.5f);
  EXPECT_EQ(quarter.fault, 0);
  const ld want = 0.5L + 1.5L * std::log(1.0L / 3);
  EXPECT_LE(std::fabs(quarter.z - want),
            kTier16 * kFloatEps *
                (0.5 + 1.5 * (std::fabs(std::log(1.0 / 3)) + 4.0 / 3)));
  const Score mid = call_subsnv(c, 1.0f);
  EXPECT_EQ(mid.fault, 0);
  EXPECT_EQ(mid.z, 0.5f);  // ln(1) is exactly 0
  for (float end : {0.0f, 2.0f}) {
    const Score r = call_subsnv(c, end, -0.0f);
    EXPECT_EQ(r.fault, 2);
    EXPECT_TRUE(IsPositiveZero(r.z));
  }
}

TEST(ListedValues, SuSet) {
  struct Point {
    float x;
    ld log_arg;  // z = gamma + delta * ln(log_arg)
  };
  const Point points[] = {{-100.0f, 0.005L},
                          {-63.0f, 0.5L / 63},
                          {1.0f, 1 + std::sqrt(2.0L)},
                          {0.0f, 1.0L}};
  for (const CurveSet& c : {CurveSet{KORVATH_SU, 0.0f, 1.0f, 1.0f, 0.0f},
                            CurveSet{KORVATH_SU, 0.3f, 1.2f, 1.0f, 0.0f}}) {
    for (const Point& p : points) {
      const ld L = std::log(p.log_arg);
      const Score r = call_subsnv(c, p.x);
      EXPECT_EQ(r.fault, 0);
      EXPECT_LE(std::fabs(r.z - (c.gamma + c.delta * L)),
                kTier16 * kFloatEps * (c.gamma + c.delta * (std::fabs(L) + 1)))
          << "x = " << p.x << " z = " << r.z;
    }
  }
}

}  // namespace
