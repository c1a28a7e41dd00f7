// SPDX-License-Identifier: MIT
//
// The quadrature rules of the SB moments (src/curves/quadrature.hpp) are the
// rules they are named for:
//   - nodes and weights against 40-digit values of mpmath.gauss_quadrature
//     (tests/data/quadrature_nodes.csv, written by
//     tools/truth/make_quadrature_nodes.py), each within two roundings of
//     itself;
//   - each n-point rule integrates the even moments of its weight exactly up
//     to degree 2n - 2: E[z^2k] = (2k - 1)!! for the normal density, and
//     2 / (2k + 1) for weight 1 on [-1, 1], to within a few roundings of the
//     positive sum;
//   - the nodes increase and lie inside the range of the weight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "../../src/curves/quadrature.hpp"
#include "support/table.hpp"
#include "support/tolerance.hpp"

namespace {

namespace q = korvath::curves::quadrature;

// The positive half of one rule of the header.
struct Rule {
  std::string name;  // "hermite" or "legendre"
  int points;
  const double* node;
  const double* weight;
};

const Rule kRules[] = {
    {"legendre", 10, q::gauss_legendre_10_node, q::gauss_legendre_10_weight},
    {"hermite", 24, q::gauss_hermite_24_node, q::gauss_hermite_24_weight},
    {"hermite", 48, q::gauss_hermite_48_node, q::gauss_hermite_48_weight},
    {"hermite", 64, q::gauss_hermite_64_node, q::gauss_hermite_64_weight},
    {"hermite", 96, q::gauss_hermite_96_node, q::gauss_hermite_96_weight},
    {"hermite", 128, q::gauss_hermite_128_node, q::gauss_hermite_128_weight},
    {"hermite", 160, q::gauss_hermite_160_node, q::gauss_hermite_160_weight},
};

const Rule& rule(const std::string& name, int points) {
  for (const Rule& r : kRules) {
    if (r.name == name && r.points == points) return r;
  }
  throw std::runtime_error("no rule " + name + " " + std::to_string(points));
}

TEST(QuadratureRules, NodesAndWeightsMatchMpmath) {
  const korvath_test::Table t =
      korvath_test::Table::read("quadrature_nodes.csv");
  ASSERT_FALSE(t.empty());
  for (const korvath_test::Table::Row& row : t) {
    const Rule& r = rule(row.text("rule"), row.integer("points"));
    const int i = row.integer("index");
    ASSERT_LT(i, r.points / 2);
    const double node = row.number("node"), weight = row.number("weight");
    SCOPED_TRACE(r.name + " " + row.text("points") + " index " +
                 row.text("index"));
    EXPECT_LE(std::fabs(r.node[i] - node), 2 * korvath_test::kDoubleEps * node);
    EXPECT_LE(std::fabs(r.weight[i] - weight),
              2 * korvath_test::kDoubleEps * weight);
  }
}

class QuadratureRuleTest : public ::testing::TestWithParam<Rule> {};

TEST_P(QuadratureRuleTest, IntegratesEvenMomentsExactly) {
  const Rule& r = GetParam();
  const bool hermite = r.name == "hermite";
  const int half = r.points / 2;
  // Up to degree 2n - 2, and for the wide rules up to z^40, beyond which
  // the sums reach far past the digits that the moments use.
  const int top = std::min(r.points - 1, 20);
  double exact = hermite ? 1.0 : 2.0;  // the weight's mass
  for (int k = 0; k <= top; ++k) {
    if (k > 0) exact = hermite ? exact * (2 * k - 1) : 2.0 / (2 * k + 1);
    double sum = 0;
    for (int i = 0; i < half; ++i) {
      sum += 2 * r.weight[i] * std::pow(r.node[i], 2 * k);
    }
    EXPECT_LE(std::fabs(sum - exact), 64 * korvath_test::kDoubleEps * exact)
        << r.name << " " << r.points << ": E[z^" << 2 * k << "]";
  }
}

TEST_P(QuadratureRuleTest, NodesIncreaseInsideTheRange) {
  const Rule& r = GetParam();
  for (int i = 0; i < r.points / 2; ++i) {
    EXPECT_GT(r.node[i], i == 0 ? 0.0 : r.node[i - 1]);
    EXPECT_GT(r.weight[i], 0.0);
    if (r.name == "legendre") {
      EXPECT_LT(r.node[i], 1.0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, QuadratureRuleTest, ::testing::ValuesIn(kRules),
                         [](const ::testing::TestParamInfo<Rule>& info) {
                           return info.param.name +
                                  std::to_string(info.param.points);
                         });

}  // namespace
