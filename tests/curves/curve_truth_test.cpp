// SPDX-License-Identifier: MIT
// The distribution functions, moments and normal-distribution functions of
// the curve layer against the truth tables of tests/data/ (mpmath at 50
// digits from the defining formulas, the float parameters taken exactly).
// Each function is called over arrays, one call per curve, and the harness
// names the worst row in units of the row's error scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "curves/curve_table.hpp"
#include "korvath_curves.h"

namespace {

using namespace curves_test;

struct TruthRow {
  std::string curve;
  double argument, value, scale;
};

// The rows of one function of curve_truth.csv (or scalar_truth.csv), in
// table order.
std::vector<TruthRow> truth_rows(const std::string& file,
                                 const std::string& function) {
  const Table t = Table::read(file);
  const bool has_curve = file == "curve_truth.csv";
  std::vector<TruthRow> rows;
  for (const Table::Row& r : t) {
    if (r.text("function") != function) continue;
    rows.push_back({has_curve ? r.text("curve") : std::string(),
                    r.number("argument"), r.number("value"),
                    r.number("scale")});
  }
  return rows;
}

// The worst rows of a comparison, and how many exceed the tier.
class Worst {
 public:
  void add(const std::string& what, double got, const TruthRow& row) {
    const double e = scaled_error(got, row.value, row.scale);
    ++rows_;
    if (e > kTier8) {
      ++over_;
      if (over_ <= 12) {
        failures_ << "\n  " << what << "(" << show(row.argument)
                  << ") = " << show(got) << ", truth " << show(row.value)
                  << ", error " << e << " units of scale " << row.scale;
      }
    }
    if (e > worst_ || rows_ == 1) {
      worst_ = e;
      worst_row_ = what + "(" + show(row.argument) + ")";
    }
  }
  void expect(const std::string& function) const {
    ASSERT_GT(rows_, 0) << "no rows for " << function;
    EXPECT_EQ(over_, 0) << function << ": " << over_ << " of " << rows_
                        << " rows beyond " << kTier8 << " units; worst "
                        << worst_ << " at " << worst_row_ << failures_.str();
    std::printf("  %-16s %4d rows, worst %.3g units at %s\n", function.c_str(),
                rows_, worst_, worst_row_.c_str());
  }

 private:
  int rows_ = 0, over_ = 0;
  double worst_ = 0;
  std::string worst_row_;
  std::ostringstream failures_;
};

class CurveTruth : public ::testing::TestWithParam<std::string> {};

// One array call per curve over all its arguments of the function.
TEST_P(CurveTruth, AgreesWithTheTable) {
  const std::string function = GetParam();
  const ArrayFunction f = array_function(function);
  std::map<std::string, std::vector<TruthRow>> by_curve;
  for (const auto& r : truth_rows("curve_truth.csv", function)) {
    by_curve[r.curve].push_back(r);
  }
  Worst worst;
  for (const auto& [name, rows] : by_curve) {
    std::vector<double> args;
    for (const auto& r : rows) args.push_back(r.argument);
    int status = -1;
    const std::vector<double> got = apply(f, table_curve(name), args, &status);
    ASSERT_EQ(status, KORVATH_OK) << name << " " << function;
    for (std::size_t k = 0; k < rows.size(); ++k) {
      worst.add(name + " " + function, got[k], rows[k]);
    }
  }
  worst.expect(function);
}

INSTANTIATE_TEST_SUITE_P(Functions, CurveTruth,
                         ::testing::Values("cdf", "sf", "logcdf", "logsf",
                                           "pdf", "logpdf", "ppf", "isf",
                                           "normal_score", "from_normal"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

// The standard normal functions and the lognormal line, one value at a time.
class ScalarTruth : public ::testing::TestWithParam<std::string> {};

TEST_P(ScalarTruth, AgreesWithTheTable) {
  const std::string function = GetParam();
  static const std::map<std::string, double (*)(double)> functions = {
      {"normal_cdf", korvath_normal_cdf},
      {"normal_sf", korvath_normal_sf},
      {"normal_logcdf", korvath_normal_logcdf},
      {"normal_quantile", korvath_normal_quantile},
      {"lognormal_kurt", korvath_lognormal_kurt},
  };
  Worst worst;
  for (const auto& r : truth_rows("scalar_truth.csv", function)) {
    worst.add(function, functions.at(function)(r.argument), r);
  }
  worst.expect(function);
}

INSTANTIATE_TEST_SUITE_P(Functions, ScalarTruth,
                         ::testing::Values("normal_cdf", "normal_sf",
                                           "normal_logcdf", "normal_quantile",
                                           "lognormal_kurt"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

// The quantile of the least subnormal probabilities is finite, below the
// quantile of the least normal one, and increasing.
TEST(NormalQuantile, SubnormalProbabilitiesAreFiniteAndOrdered) {
  double previous = -kInf;
  for (double p = std::numeric_limits<double>::denorm_min(); p < 1e-300;
       p *= 16) {
    const double z = korvath_normal_quantile(p);
    ASSERT_TRUE(std::isfinite(z)) << "p = " << show(p);
    EXPECT_GT(z, previous) << "p = " << show(p);
    EXPECT_LT(z, -37.0) << "p = " << show(p);
    previous = z;
  }
  EXPECT_TRUE(std::isnan(korvath_normal_quantile(kNan)));
  EXPECT_TRUE(std::isnan(korvath_normal_quantile(-1e-300)));
  EXPECT_TRUE(std::isnan(korvath_normal_quantile(1.5)));
}

// The moments of the table's curves against curve_moments.csv: the mean
// relative to the sd, the sd and kurtosis relative, the skewness absolute
// against a scale of at least 1.
class CurveMoments : public ::testing::TestWithParam<NamedCurve> {};

TEST_P(CurveMoments, AgreeWithTheTable) {
  const Table t = Table::read("curve_moments.csv");
  const NamedCurve& nc = GetParam();
  korvath_moments want{kNan, kNan, kNan, kNan};
  for (const Table::Row& r : t) {
    if (r.text("curve") != nc.name) continue;
    want = {r.number("mean"), r.number("sd"), r.number("skew"),
            r.number("kurt")};
  }
  ASSERT_FALSE(std::isnan(want.mean)) << "no moments for " << nc.name;
  korvath_moments got{};
  ASSERT_EQ(korvath_curve_moments(&nc.curve, &got), KORVATH_OK);
  const double tol = kTier4096 * kDoubleEps;
  const double sd_scale = want.sd > 0 ? want.sd : 1.0;
  EXPECT_LE(std::fabs(got.mean - want.mean),
            tol * sd_scale + kDoubleEps * std::fabs(want.mean))
      << "mean " << show(got.mean) << " truth " << show(want.mean);
  EXPECT_LE(std::fabs(got.sd - want.sd), tol * want.sd)
      << "sd " << show(got.sd) << " truth " << show(want.sd);
  if (std::isnan(want.skew)) {
    EXPECT_TRUE(std::isnan(got.skew)) << "skew " << got.skew;
    EXPECT_TRUE(std::isnan(got.kurt)) << "kurt " << got.kurt;
    return;
  }
  EXPECT_LE(std::fabs(got.skew - want.skew),
            tol * std::max(1.0, std::fabs(want.skew)))
      << "skew " << show(got.skew) << " truth " << show(want.skew);
  EXPECT_LE(std::fabs(got.kurt - want.kurt), tol * want.kurt)
      << "kurt " << show(got.kurt) << " truth " << show(want.kurt);
}

INSTANTIATE_TEST_SUITE_P(TableCurves, CurveMoments,
                         ::testing::ValuesIn(table_curves()),
                         [](const ::testing::TestParamInfo<NamedCurve>& info) {
                           return info.param.name;
                         });

}  // namespace
