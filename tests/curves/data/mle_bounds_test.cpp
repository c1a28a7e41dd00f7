// SPDX-License-Identifier: MIT
// Awkward samples for the likelihood fits with a free range: two or three
// distinct values, spreads of 1e300 and 1e-300, values near the double
// range, heavy tails, a huge negative skew whose SB fit tends to SL (an
// upper bound a millionth of the spread beyond the data, with lambda 4e9,
// which the rounding of lambda used to put inside the data), SB samples at
// 1e9 crowding their upper end. Every fit
// returns a valid curve with the whole sample strictly inside its range.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "korvath_data.h"

namespace {

struct Sample {
  std::string name;
  std::vector<double> x;
};

std::vector<Sample> samples() {
  std::mt19937_64 gen(9);
  std::normal_distribution<double> normal;
  std::cauchy_distribution<double> cauchy;
  auto many = [&](std::size_t n, auto f) {
    std::vector<double> x(n);
    for (double& v : x) v = f();
    return x;
  };
  std::vector<Sample> out;
  std::vector<double> two(100, 0.0);
  for (std::size_t i = 50; i < 100; ++i) two[i] = 1;
  out.push_back({"two_values", two});
  out.push_back({"huge", many(200, [&] { return 1e300 * normal(gen); })});
  out.push_back({"tiny", many(200, [&] { return 1e-300 * normal(gen); })});
  out.push_back({"near_max", many(100, [&] {
                   return 1e308 + 1e307 * std::fabs(normal(gen));
                 })});
  out.push_back({"cauchy", many(500, [&] { return cauchy(gen); })});
  out.push_back({"negative_skew", many(300, [&] {
                   return -std::exp(5 * normal(gen));
                 })});
  out.push_back({"offset", many(300, [&] { return 1e9 + 1e-3 * normal(gen); })});
  // SB curves at 1e9 whose values crowd the upper end: the upper bound a
  // fraction of the spacing of doubles at 1e9 beyond the largest value,
  // where placing xi in the data's units can miss by half a spacing.
  const korvath_curve crowded{KORVATH_SB, -3, 0.1, 1, 1e9};
  for (int k = 0; k < 12; ++k) {
    std::vector<double> z = many(300, [&] { return normal(gen); });
    std::vector<double> x(z.size());
    korvath_sample_normal(&crowded, z.data(), x.data(), x.size());
    out.push_back({"crowded_" + std::to_string(k), x});
  }
  return out;
}

class AwkwardSample : public ::testing::TestWithParam<int> {};

TEST_P(AwkwardSample, EveryFamilyKeepsTheDataInside) {
  const int family = GetParam();
  for (const Sample& s : samples()) {
    SCOPED_TRACE(s.name);
    korvath_likelihood_fit f;
    ASSERT_EQ(korvath_fit_mle(s.x.data(), s.x.size(), family, nullptr, &f),
              KORVATH_OK)
        << f.fit.message;
    EXPECT_EQ(korvath_curve_check(&f.fit.curve, nullptr, 0), KORVATH_OK);
    EXPECT_EQ(f.fit.below, 0u);
    EXPECT_EQ(f.fit.above, 0u);
    EXPECT_TRUE(std::isfinite(f.log_likelihood));
    double ll;
    ASSERT_EQ(korvath_log_likelihood(&f.fit.curve, s.x.data(), nullptr,
                                     s.x.size(), &ll),
              KORVATH_OK);
    EXPECT_EQ(ll, f.log_likelihood);
    EXPECT_EQ(f.aic, 2 * f.parameters - 2 * ll);
  }
}

INSTANTIATE_TEST_SUITE_P(Families, AwkwardSample,
                         ::testing::Values(KORVATH_NORMAL, KORVATH_SL,
                                           KORVATH_SU, KORVATH_SB));

}  // namespace
