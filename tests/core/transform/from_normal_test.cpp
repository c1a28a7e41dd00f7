// SPDX-License-Identifier: MIT
// subajv_, the Johnson variate x of a normal variate z.
//
// Checks the fault frame (rejected curve types, +0.0 results), each family's
// x against its defining formula evaluated in long double from the same float
// inputs, the SB midpoint for both signs of zero, SB saturation at the ends of
// the range, SU at z = gamma, the normal curve's disregard of lambda and xi,
// and NaN and infinite results, none of them a fault. Truth comes from
//   SL  x = xi + lambda * exp((lambda * z - gamma) / delta)
//   SU  x = xi + lambda * sinh((z - gamma) / delta)
//   SB  x = xi + lambda / (1 + exp(-(z - gamma) / delta))
//   normal  x = (z - gamma) / delta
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

using korvath_test::call_subajv;
using korvath_test::CurveSet;
using korvath_test::kFloatEps;
using korvath_test::kTier16;
using korvath_test::NamedCurveSet;
using korvath_test::same_bits;
using korvath_test::ulps;
using korvath_test::Variate;

using ld = long double;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

bool IsPositiveZero(float v) { return same_bits(v, 0.0f); }

// ---------------------------------------------------------------------------
// The fault frame.

class RejectedTypeTest : public ::testing::TestWithParam<korvath_int32> {};

TEST_P(RejectedTypeTest, GivesFaultOneAndPositiveZero) {
  for (float sentinel : {-0.0f, kNaN, -kInf, 123.5f}) {
    for (korvath_int32 fault_before : {0, 2, -5}) {
      const CurveSet c{GetParam(), 0.5f, 1.5f, 2.0f, 0.0f};
      const Variate r = call_subajv(c, 0.75f, sentinel, fault_before);
      EXPECT_EQ(r.fault, 1);
      EXPECT_TRUE(IsPositiveZero(r.x)) << "x = " << r.x;
    }
  }
}

// A rejected type reads nothing after curve_type: null value and parameter
// addresses are never followed.
TEST_P(RejectedTypeTest, ReadsNoOtherArgument) {
  const korvath_int32 type = GetParam();
  float x = -0.0f;
  korvath_int32 fault = 0;
  subajv_(&x, nullptr, &type, nullptr, nullptr, nullptr, nullptr, &fault);
  EXPECT_EQ(fault, 1);
  EXPECT_TRUE(IsPositiveZero(x));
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
// The library rounds the argument of expf to float, and expf's result, the
// other named quantities and x. The rounded argument a carries an absolute
// error of half an epsilon of |a|, which becomes a relative error of the
// exponential; expf adds about an ulp and each stored quantity half an ulp.
// So the error is a few epsilons of the scale
//   SL  |xi| + e * (1 + |a|)                 e = exp(a), a the exponent
//   SU  |xi| + lambda * cosh(w) * (1 + |w|)  w = (z - gamma) / delta
//   SB  |xi| + lambda
//   normal  (|z| + |gamma|) / |delta|
// which also bounds the loss where xi and the curve term cancel, and in SU
// where e - 1/e cancels near w = 0. kTier16 leaves room for a less exact math
// library and for a single-precision evaluation of the remaining arithmetic.

struct Truth {
  ld x;
  ld scale;
};

Truth Exact(const CurveSet& c, float zf) {
  const ld z = zf, g = c.gamma, d = c.delta, l = c.lambda, xi = c.xi;
  switch (c.type) {
    case KORVATH_SL: {
      const ld a = (l * z - g) / d, e = std::exp(a);
      return {xi + l * e, std::fabs(xi) + e * (1 + std::fabs(a))};
    }
    case KORVATH_SU: {
      const ld w = (z - g) / d;
      return {xi + l * std::sinh(w),
              std::fabs(xi) + l * std::cosh(w) * (1 + std::fabs(w))};
    }
    case KORVATH_SB: {
      const ld w = (z - g) / d;
      return {xi + l / (1 + std::exp(-w)), std::fabs(xi) + l};
    }
    default:
      return {(z - g) / d, (std::fabs(z) + std::fabs(g)) / std::fabs(d)};
  }
}

// The z of the set at x = 0, where xi and the curve term cancel, if 0 lies
// in the range.
std::vector<float> ZeroOfX(const CurveSet& c) {
  const ld g = c.gamma, d = c.delta, l = c.lambda, xi = c.xi;
  switch (c.type) {
    case KORVATH_SL:
      if (!(l * (0 - xi) > 0)) return {};
      return {static_cast<float>(l * (g + d * std::log(l * (0 - xi))))};
    case KORVATH_SU:
      return {static_cast<float>(g + d * std::asinh(-xi / l))};
    case KORVATH_SB:
      if (!(xi < 0 && 0 < xi + l)) return {};
      return {static_cast<float>(g + d * std::log(-xi / (xi + l)))};
    default:
      return {static_cast<float>(g)};
  }
}

std::vector<float> SampleZ(const CurveSet& c) {
  std::vector<float> zs;
  for (int k = -24; k <= 24; ++k) zs.push_back(0.25f * k + 0.01f);
  for (float z : {-8.0f, 8.0f, c.gamma, std::nextafter(c.gamma, kInf)})
    zs.push_back(z);
  for (float z : ZeroOfX(c)) zs.push_back(z);
  return zs;
}

class FormulaTest : public ::testing::TestWithParam<NamedCurveSet> {};

TEST_P(FormulaTest, MatchesDefiningFormula) {
  const CurveSet& c = GetParam().set;
  double worst = 0, worst_ulps = 0;
  for (float z : SampleZ(c)) {
    const Truth t = Exact(c, z);
    ASSERT_TRUE(std::isfinite(static_cast<double>(t.x))) << "z = " << z;
    const Variate r = call_subajv(c, z);
    ASSERT_EQ(r.fault, 0) << "z = " << z;
    const ld scale = std::max<ld>(t.scale, std::numeric_limits<float>::min());
    const double err = static_cast<double>(std::fabs(r.x - t.x) / scale);
    EXPECT_LE(err, kTier16 * kFloatEps) << "z = " << z << " x = " << r.x
                                        << " want " << static_cast<double>(t.x);
    worst = std::max(worst, err);
    if (std::fabs(t.x) >=
        t.scale / 4)  // no cancellation: plain ulps mean something
      worst_ulps = std::max(worst_ulps, ulps(r.x, static_cast<double>(t.x)));
  }
  RecordProperty("max_error_eps_of_scale", std::to_string(worst / kFloatEps));
  RecordProperty("max_ulps", std::to_string(worst_ulps));
  std::cout << "subajv_ " << GetParam().name << ": max error "
            << worst / kFloatEps << " eps of scale, " << worst_ulps
            << " ulps where x does not cancel\n";
}

INSTANTIATE_TEST_SUITE_P(
    Sets, FormulaTest,
    ::testing::ValuesIn(korvath_test::transform_curve_sets()),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// SB: the midpoint and the ends.

constexpr CurveSet kSbSets[] = {{KORVATH_SB, 0.5f, 1.5f, 2.0f, 0.0f},
                                {KORVATH_SB, 0.0f, 0.8f, 3.0f, 0.25f},
                                {KORVATH_SB, -1.1f, 0.8f, 5.5f, -1.5f},
                                {KORVATH_SB, 2.3f, 2.7f, 0.01f, 100.0f}};

// z = gamma gives w = +0, z = -0 with gamma = +0 gives w = -0, and so does
// z = gamma with a negative delta; each lands on xi + lambda / 2.
TEST(SbMidpoint, BothSignsOfZero) {
  for (const CurveSet& c : kSbSets) {
    const float mid = static_cast<float>(ld{c.xi} + ld{c.lambda} / 2);
    const Variate plus = call_subajv(c, c.gamma);
    EXPECT_EQ(plus.fault, 0);
    EXPECT_EQ(plus.x, mid);
    CurveSet flipped = c;
    flipped.delta = -c.delta;
    const Variate minus = call_subajv(flipped, c.gamma);
    EXPECT_EQ(minus.fault, 0);
    EXPECT_EQ(minus.x, mid) << "w = -0, xi " << c.xi;
  }
  const CurveSet centred{KORVATH_SB, 0.0f, 0.8f, 3.0f, 0.25f};
  for (float z : {0.0f, -0.0f}) {
    const Variate r = call_subajv(centred, z);
    EXPECT_EQ(r.fault, 0);
    EXPECT_EQ(r.x, 1.75f) << "z = " << z;
  }
}

// Far out the exponential vanishes and x is the end of the range itself.
TEST(SbSaturation, ReachesTheEndsExactly) {
  for (const CurveSet& c : kSbSets) {
    const float top = static_cast<float>(ld{c.xi} + ld{c.lambda});
    for (float dz : {200.0f, 1e30f, kInf}) {
      const Variate up = call_subajv(c, c.gamma + dz * c.delta);
      EXPECT_EQ(up.fault, 0);
      EXPECT_EQ(up.x, top) << "z - gamma = " << dz * c.delta;
      const Variate down = call_subajv(c, c.gamma - dz * c.delta);
      EXPECT_EQ(down.fault, 0);
      EXPECT_EQ(down.x, c.xi) << "z - gamma = " << -dz * c.delta;
    }
  }
}

// ---------------------------------------------------------------------------
// SU and normal at the centre, and the normal curve's unused parameters.

TEST(SuCentre, GammaGivesXi) {
  for (const CurveSet& c : {CurveSet{KORVATH_SU, 0.0f, 1.0f, 1.0f, 0.0f},
                            CurveSet{KORVATH_SU, 0.7f, 1.3f, 2.5f, -1.0f},
                            CurveSet{KORVATH_SU, -2.2f, 0.6f, 0.01f, 5.0f}}) {
    const Variate r = call_subajv(c, c.gamma);
    EXPECT_EQ(r.fault, 0);
    EXPECT_EQ(r.x, c.xi);
  }
}

TEST(NormalCurve, IgnoresLambdaAndXi) {
  for (float z : {-8.0f, -2.5f, -0.0f, 0.0f, 0.3f, 6.0f}) {
    const CurveSet plain{KORVATH_NORMAL, -2.5f, 0.4f, 0.0f, 0.0f};
    const CurveSet noisy{KORVATH_NORMAL, -2.5f, 0.4f, kNaN, kNaN};
    const CurveSet shifted{KORVATH_NORMAL, -2.5f, 0.4f, -3.0f, 11.0f};
    const Variate a = call_subajv(plain, z);
    const Variate b = call_subajv(noisy, z);
    const Variate c = call_subajv(shifted, z);
    EXPECT_EQ(a.fault, 0);
    EXPECT_EQ(b.fault, 0);
    EXPECT_EQ(c.fault, 0);
    EXPECT_TRUE(same_bits(a.x, b.x) && same_bits(a.x, c.x)) << "z = " << z;
  }
}

// ---------------------------------------------------------------------------
// NaN and infinite results: no domain test, so fault 0 throughout.

struct SpecialCase {
  const char* name;
  CurveSet set;
  float z;
  float want;  // NaN, an infinity or an exact value
};

void PrintTo(const SpecialCase& c, std::ostream* os) { *os << c.name; }

class SpecialValueTest : public ::testing::TestWithParam<SpecialCase> {};

TEST_P(SpecialValueTest, FlowsThroughWithFaultZero) {
  const SpecialCase& p = GetParam();
  const Variate r = call_subajv(p.set, p.z);
  EXPECT_EQ(r.fault, 0);
  if (std::isnan(p.want)) {
    EXPECT_TRUE(std::isnan(r.x)) << "x = " << r.x;
  } else {
    EXPECT_EQ(r.x, p.want);
  }
}

constexpr CurveSet kSlUp{KORVATH_SL, 0.5f, 1.2f, 1.0f, 2.0f};
constexpr CurveSet kSlDown{KORVATH_SL, 0.5f, 1.2f, -1.0f, 2.0f};
constexpr CurveSet kSu{KORVATH_SU, 0.3f, 1.2f, 1.0f, 0.0f};
constexpr CurveSet kSuFlat{KORVATH_SU, 0.3f, 0.0f, 1.0f, 0.0f};
constexpr CurveSet kSb{KORVATH_SB, 0.5f, 1.5f, 2.0f, -1.0f};
constexpr CurveSet kSbFlat{KORVATH_SB, 0.5f, 0.0f, 2.0f, -1.0f};
constexpr CurveSet kNormal{KORVATH_NORMAL, 0.3f, 1.2f, 0.0f, 0.0f};

INSTANTIATE_TEST_SUITE_P(
    Inputs, SpecialValueTest,
    ::testing::Values(SpecialCase{"sl_nan_z", kSlUp, kNaN, kNaN},
                      SpecialCase{"su_nan_z", kSu, kNaN, kNaN},
                      SpecialCase{"sb_nan_z", kSb, kNaN, kNaN},
                      SpecialCase{"normal_nan_z", kNormal, kNaN, kNaN},
                      SpecialCase{"sl_up_overflow", kSlUp, 200.0f, kInf},
                      SpecialCase{"sl_down_overflow", kSlDown, -200.0f, -kInf},
                      SpecialCase{"sl_up_underflow", kSlUp, -200.0f, 2.0f},
                      SpecialCase{"su_overflow", kSu, 200.0f, kInf},
                      SpecialCase{"su_negative_overflow", kSu, -200.0f, -kInf},
                      SpecialCase{"su_delta_zero_above", kSuFlat, 1.0f, kInf},
                      SpecialCase{"su_delta_zero_below", kSuFlat, -1.0f, -kInf},
                      SpecialCase{"su_delta_zero_at_gamma", kSuFlat, 0.3f,
                                  kNaN},
                      SpecialCase{"sb_delta_zero_above", kSbFlat, 1.0f, 1.0f},
                      SpecialCase{"sb_delta_zero_below", kSbFlat, 0.0f, -1.0f},
                      SpecialCase{"normal_delta_zero",
                                  {KORVATH_NORMAL, 0.3f, 0.0f, 0.0f, 0.0f},
                                  1.0f,
                                  kInf}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
