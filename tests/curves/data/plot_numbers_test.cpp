// SPDX-License-Identifier: MIT
// The numbers of a fit's picture (korvath_picture_numbers) against closed
// forms: histogram edges and counts of evenly spread data, the bin limits
// (400 bins at most, two steps of a double at least, data near the largest
// double), the probability plot's normal quantiles (40-digit values) and
// scores, the density and support of an SB curve, a two-point curve, and
// the errors, each naming its argument.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "korvath_data.h"

namespace {

struct Picture {
  std::unique_ptr<korvath_picture> p = std::make_unique<korvath_picture>();
  int status;
  Picture(const korvath_curve& c, const std::vector<double>& x) {
    status = korvath_picture_numbers(&c, x.data(), x.size(), nullptr, p.get());
  }
  const korvath_picture* operator->() const { return p.get(); }
};

const korvath_curve standard = {KORVATH_NORMAL, 0, 1, 0, 0};

double total(const korvath_picture& p) {
  double s = 0;
  for (std::size_t k = 0; k < p.bins; ++k) s += p.counts[k];
  return s;
}

// 1, 2, ..., 1000: quartiles 250.5 and 750.5 (midpoint rule), so the
// Freedman-Diaconis width is 2 * 500 / 10 = 100 and the span 999 takes 10
// bins of 99.9; bin k holds the integers in [1 + 99.9 k, 1 + 99.9 (k + 1)).
TEST(PictureNumbers, HistogramOfEvenlySpreadData) {
  std::vector<double> x;
  x.reserve(1000);
  for (int i = 1000; i >= 1; --i) x.push_back(i);  // unsorted on purpose
  const Picture p(standard, x);
  ASSERT_EQ(p.status, KORVATH_OK) << p->message;
  ASSERT_EQ(p->bins, 10u);
  for (std::size_t k = 0; k <= 10; ++k) {
    EXPECT_NEAR(p->edges[k], 1 + 99.9 * static_cast<double>(k), 1e-9);
  }
  for (std::size_t k = 0; k < 10; ++k) {
    const double a = 1 + 99.9 * static_cast<double>(k);
    const double b = 1 + 99.9 * static_cast<double>(k + 1);
    double expected = 0;
    for (int i = 1; i <= 1000; ++i) {
      expected += k == 9 ? (i >= a && i <= b) : (i >= a && i < b);
    }
    EXPECT_EQ(p->counts[k], expected) << "bin " << k;
  }
}

// Limits of the bin count, each case checked for increasing, finite edges
// and counts that add up to n.
struct BinCase {
  const char* name;
  std::vector<double> x;
  std::size_t most;  // bins at most
};

std::vector<BinCase> bin_cases() {
  std::vector<BinCase> out;
  // A far outlier asks Freedman and Diaconis for 10^6 bins: 400.
  std::vector<double> outlier;
  outlier.reserve(1001);
  for (int i = 0; i < 1000; ++i) outlier.push_back(i * 1e-3);
  outlier.push_back(1e3);
  out.push_back({"outlier", outlier, 400});
  // 1e9 with noise of 1e-7: the steps of a double there are 1.19e-7, so at
  // most (span / 2) / step bins.
  std::vector<double> offset;
  offset.reserve(1000);
  for (int i = 0; i < 1000; ++i) offset.push_back(1e9 + 1e-7 * (i % 11));
  const double step = std::nextafter(1e9, 2e9) - 1e9;
  const double span = *std::max_element(offset.begin(), offset.end()) - 1e9;
  out.push_back({"1e9 + 1e-7 noise", offset,
                 static_cast<std::size_t>(span / (2 * step))});
  // Near the largest double: the span, 3e308, is not a double.
  std::vector<double> huge;
  huge.reserve(1000);
  for (int i = 0; i < 1000; ++i) huge.push_back(1.5e308 * (i / 499.5 - 1));
  out.push_back({"span beyond the double range", huge, 400});
  // Equal quartiles: 10 bins.
  std::vector<double> tied(1000, 5.0);
  tied.front() = 0;
  tied.back() = 10;
  out.push_back({"IQR 0", tied, 10});
  return out;
}

TEST(PictureNumbers, BinLimits) {
  for (const BinCase& c : bin_cases()) {
    SCOPED_TRACE(c.name);
    const Picture p(standard, c.x);
    ASSERT_EQ(p.status, KORVATH_OK) << p->message;
    EXPECT_GE(p->bins, 1u);
    EXPECT_LE(p->bins, c.most);
    EXPECT_EQ(total(*p.p), static_cast<double>(c.x.size()));
    const double lo = *std::min_element(c.x.begin(), c.x.end());
    const double hi = *std::max_element(c.x.begin(), c.x.end());
    EXPECT_EQ(p->edges[0], lo);
    EXPECT_EQ(p->edges[p->bins], hi);
    const double step =
        std::nextafter(std::max(std::fabs(lo), std::fabs(hi)), HUGE_VAL) -
        std::max(std::fabs(lo), std::fabs(hi));
    for (std::size_t k = 0; k < p->bins; ++k) {
      ASSERT_TRUE(std::isfinite(p->edges[k + 1]));
      // Two steps wide, give or take the rounding of the edges.
      EXPECT_GE(p->edges[k + 1] - p->edges[k], step) << "bin " << k;
    }
    for (std::size_t i = 0; i < KORVATH_PICTURE_GRID; ++i) {
      ASSERT_TRUE(std::isfinite(p->grid[i])) << i;
      if (i > 0) {
        EXPECT_GE(p->grid[i], p->grid[i - 1]) << i;
      }
    }
  }
}

TEST(PictureNumbers, OneValueTakesOneBin) {
  const Picture p(standard, std::vector<double>(7, 3.0));
  ASSERT_EQ(p.status, KORVATH_OK) << p->message;
  ASSERT_EQ(p->bins, 1u);
  EXPECT_EQ(p->edges[0], 2.5);
  EXPECT_EQ(p->edges[1], 3.5);
  EXPECT_EQ(p->counts[0], 7);
}

// The normal curve of mean 10 and sd 2: the scores (x - 10) / 2 sorted, the
// quantiles at (i + 1/2) / 5 (mpmath, 40 digits), the density at the grid
// the normal density, the grid from 5 % below the data to 5 % above.
TEST(PictureNumbers, ProbabilityPlotOfFewValues) {
  const korvath_curve c = {KORVATH_NORMAL, 0, 0.5, 0, 10};
  const Picture p(c, {14, 6, 10, 12, 9});
  ASSERT_EQ(p.status, KORVATH_OK) << p->message;
  ASSERT_EQ(p->points, 5u);
  const double q[5] = {-1.281551565544600467, -0.52440051270804078404, 0,
                       0.52440051270804078404, 1.281551565544600467};
  const double z[5] = {-2, -0.5, 0, 1, 2};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(p->expected[i], q[i], 1e-15) << i;
    EXPECT_NEAR(p->scores[i], z[i], 1e-15) << i;
  }
  EXPECT_NEAR(p->grid[0], 6 - 0.4, 1e-14);
  EXPECT_NEAR(p->grid[KORVATH_PICTURE_GRID - 1], 14 + 0.4, 1e-14);
  for (std::size_t i = 0; i < KORVATH_PICTURE_GRID; i += 57) {
    const double u = (p->grid[i] - 10) / 2;
    EXPECT_NEAR(p->density[i], std::exp(-u * u / 2) / (2 * std::sqrt(2 * M_PI)),
                1e-15)
        << i;
  }
  EXPECT_EQ(p->lower, -HUGE_VAL);
  EXPECT_EQ(p->upper, HUGE_VAL);
  EXPECT_EQ(p->below + p->above, 0u);
}

// 10^4 values: 2000 points, the first and last the extremes, at the
// quantiles of 0.5 / n and 1 - 0.5 / n.
TEST(PictureNumbers, ManyValuesKeepBothExtremes) {
  std::vector<double> x;
  x.reserve(10000);
  for (int i = 0; i < 10000; ++i) x.push_back(std::sin(i * 0.7) * i);
  const Picture p(standard, x);
  ASSERT_EQ(p.status, KORVATH_OK) << p->message;
  ASSERT_EQ(p->points, std::size_t{KORVATH_PICTURE_POINTS});
  EXPECT_EQ(p->scores[0], *std::min_element(x.begin(), x.end()));
  EXPECT_EQ(p->scores[KORVATH_PICTURE_POINTS - 1],
            *std::max_element(x.begin(), x.end()));
  EXPECT_NEAR(p->expected[0], -3.890591886413093967, 1e-14);
  EXPECT_NEAR(p->expected[KORVATH_PICTURE_POINTS - 1], 3.890591886413093967,
              1e-14);
  for (std::size_t k = 1; k < KORVATH_PICTURE_POINTS; ++k) {
    EXPECT_LE(p->scores[k - 1], p->scores[k]);
    EXPECT_LT(p->expected[k - 1], p->expected[k]);
  }
}

// SB on (0, 4): values at or beyond its ends are counted, not plotted; the
// grid stays inside the support; the density is the closed form.
TEST(PictureNumbers, BoundedCurveLeavesOutValuesBeyond) {
  const double g = 0.3, d = 1.2, lam = 4, xi = 0;
  const korvath_curve c = {KORVATH_SB, g, d, lam, xi};
  const Picture p(c, {-1, 0, 0.5, 1, 2, 3, 3.5, 4, 5, 6});
  ASSERT_EQ(p.status, KORVATH_OK) << p->message;
  EXPECT_EQ(p->lower, 0);
  EXPECT_EQ(p->upper, 4);
  EXPECT_EQ(p->below, 2u);
  EXPECT_EQ(p->above, 3u);
  ASSERT_EQ(p->points, 5u);
  // The ranks 2 .. 6 of 10: quantiles at 0.25, ..., 0.65.
  const double z25 = -0.67448975019608174320;
  EXPECT_NEAR(p->expected[0], z25, 1e-15);
  EXPECT_NEAR(p->scores[0], g + d * std::log(0.5 / 3.5), 1e-14);
  EXPECT_EQ(p->grid[0], 0);
  EXPECT_EQ(p->grid[KORVATH_PICTURE_GRID - 1], 4);
  for (std::size_t i = 1; i + 1 < KORVATH_PICTURE_GRID; i += 37) {
    const double x = p->grid[i];
    const double z = g + d * std::log((x - xi) / (xi + lam - x));
    const double f = d * lam / ((x - xi) * (xi + lam - x)) *
                     std::exp(-z * z / 2) / std::sqrt(2 * M_PI);
    EXPECT_NEAR(p->density[i], f, 1e-13 * f) << x;
  }
  EXPECT_EQ(total(*p.p), 10);
}

// A two-point curve: 0.3 at 1, 0.7 at 2; the histogram as ever, the two
// mass lines in grid[0 .. 1], no probability plot.
TEST(PictureNumbers, TwoPointCurveGivesMassLines) {
  const korvath_curve c = {KORVATH_TWO_POINT, 0, 0.7, 2, 1};
  const Picture p(c, {0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 3});
  ASSERT_EQ(p.status, KORVATH_OK) << p->message;
  EXPECT_EQ(p->grid[0], 1);
  EXPECT_EQ(p->grid[1], 2);
  EXPECT_NEAR(p->density[0], 0.3, 1e-15);
  EXPECT_NEAR(p->density[1], 0.7, 1e-15);
  EXPECT_TRUE(std::isnan(p->grid[2]));
  EXPECT_EQ(p->points, 0u);
  EXPECT_EQ(p->below, 1u);
  EXPECT_EQ(p->above, 1u);
  EXPECT_EQ(total(*p.p), 12);
}

TEST(PictureNumbers, ErrorsNameTheArgument) {
  const std::vector<double> x = {1, 2, 3};
  korvath_picture* out = new korvath_picture;
  const korvath_curve bad = {KORVATH_SU, 0, -1, 1, 0};
  const double nan_x[3] = {1, NAN, 3};
  struct Case {
    const korvath_curve* c;
    const double* x;
    std::size_t n;
    const char* starts;  // the message's start
    int status;
  } cases[] = {
      {nullptr, x.data(), 3, "c:", KORVATH_E_ARGUMENT},
      {&standard, nullptr, 3, "x:", KORVATH_E_ARGUMENT},
      {&standard, x.data(), 0, "n:", KORVATH_E_ARGUMENT},
      {&bad, x.data(), 3, "c:", KORVATH_E_CURVE},
      {&standard, nan_x, 3, "x: value 1 is nan", KORVATH_E_NOT_FINITE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(korvath_picture_numbers(c.c, c.x, c.n, nullptr, out), c.status)
        << c.starts;
    EXPECT_EQ(std::string(out->message).rfind(c.starts, 0), 0u) << out->message;
  }
  EXPECT_EQ(korvath_picture_numbers(&standard, x.data(), 3, nullptr, nullptr),
            KORVATH_E_ARGUMENT);
  delete out;
}

}  // namespace
