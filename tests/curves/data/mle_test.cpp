// SPDX-License-Identifier: MIT
// The maximum-likelihood fits with every parameter free, the intervals for
// percentage points, the choice of family and the parametric bootstrap:
// against brute-force maxima, standard errors and spacings estimates at 40
// digits (tests/data/mle_truth.txt, written by tools/truth/make_mle_truth.py), against
// the known curves of large simulated samples, by the coverage of the
// intervals and the null distribution of the bootstrap p-values in
// simulation, and the errors with their messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "korvath_data.h"
#include "support/table.hpp"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double z975 = 1.959963984540054;  // the normal point of 0.975

int family_code(const std::string& name) {
  return name == "SU"   ? KORVATH_SU
         : name == "SB" ? KORVATH_SB
         : name == "SL" ? KORVATH_SL
                        : KORVATH_NORMAL;
}

// ---- The table ----

struct FitRow {
  std::string sample, family, where;  // where: interior, unbounded, limit_*
  double lambda_side = 0;             // SL: +1 lower, -1 upper threshold
  double lnl = nan;                   // interior: the maximum; else the best
  double param[4] = {nan, nan, nan, nan};  // gamma, delta, lambda, xi
  double se[4] = {nan, nan, nan, nan};
  double q[3] = {nan, nan, nan}, q_se[3] = {nan, nan, nan};
};

struct SpacingsRow {
  std::string sample, where;  // where: maximum or limit_SL
  korvath_curve curve;
  double value, lnl;
};

struct Truth {
  std::map<std::string, std::vector<double>> samples;
  std::vector<std::string> order;
  std::vector<FitRow> fits;
  std::vector<SpacingsRow> spacings;
};

const Truth& truth() {
  static const Truth t = [] {
    Truth out;
    // 'sample NAME n SOURCE', then the n values
    for (const korvath_test::CaseRecord& r :
         korvath_test::read_cases("mle_truth.txt", "sample", 2)) {
      out.samples[r.head.text(1)] = r.values;
      out.order.push_back(r.head.text(1));
    }
    // the fits and the spacings estimates (the records of the values of a
    // sample start with a number)
    for (const korvath_test::Record& s :
         korvath_test::read_records("mle_truth.txt")) {
      const std::string& kind = s.text(0);
      if (kind == "fit") {
        // 'fit SAMPLE FAMILY lambda_side where lnl', and where the maximum
        // is interior the four parameters, their four standard errors and
        // three pairs of a percentage point and its standard error
        FitRow r;
        r.sample = s.text(1);
        r.family = s.text(2);
        r.lambda_side = s.number(3);
        r.where = s.text(4);
        r.lnl = s.number(5);
        if (r.where == "interior") {
          for (std::size_t k = 0; k < 4; ++k) {
            r.param[k] = s.number(6 + k);
            r.se[k] = s.number(10 + k);
          }
          for (std::size_t k = 0; k < 3; ++k) {
            r.q[k] = s.number(14 + 2 * k);
            r.q_se[k] = s.number(15 + 2 * k);
          }
        }
        out.fits.push_back(r);
      } else if (kind == "spacings") {
        // 'spacings SAMPLE FAMILY where value gamma delta lambda xi lnl'
        SpacingsRow r;
        r.sample = s.text(1);
        r.where = s.text(3);
        r.value = s.number(4);
        r.curve.family = family_code(s.text(2));
        r.curve.gamma = s.number(5);
        r.curve.delta = s.number(6);
        r.curve.lambda = s.number(7);
        r.curve.xi = s.number(8);
        r.lnl = s.number(9);
        out.spacings.push_back(r);
      }
    }
    return out;
  }();
  return t;
}

// ---- Written out here: the inverse, the normal score, the range ----

double from_z(const korvath_curve& c, double z) {
  const double t = (z - c.gamma) / c.delta;
  switch (c.family) {
    case KORVATH_SU:
      return c.xi + c.lambda * std::sinh(t);
    case KORVATH_SB:
      return c.xi + c.lambda / (1 + std::exp(-t));
    case KORVATH_SL:
      return c.xi + c.lambda * std::exp((c.lambda * z - c.gamma) / c.delta);
    default:
      return c.xi + t;
  }
}

// z(x); -inf below and +inf above the range of an SL or SB curve.
double z_of(const korvath_curve& c, double x) {
  switch (c.family) {
    case KORVATH_SU:
      return c.gamma + c.delta * std::asinh((x - c.xi) / c.lambda);
    case KORVATH_SB: {
      const double a = x - c.xi, b = (c.xi - x) + c.lambda;
      if (!(a > 0)) return -inf;
      if (!(b > 0)) return inf;
      return c.gamma + c.delta * std::log(a / b);
    }
    case KORVATH_SL: {
      const double u = c.lambda * (x - c.xi);
      if (!(u > 0)) return c.lambda > 0 ? -inf : inf;
      return c.lambda * (c.gamma + c.delta * std::log(u));
    }
    default:
      return c.gamma + c.delta * (x - c.xi);
  }
}

// The number of values on or beyond an end of the curve's range.
std::size_t outside(const korvath_curve& c, const std::vector<double>& x) {
  std::size_t k = 0;
  for (double v : x) {
    if (c.family == KORVATH_SL) {
      k += c.lambda * (v - c.xi) <= 0;
    } else if (c.family == KORVATH_SB) {
      k += v <= c.xi || v >= c.xi + c.lambda;
    }
  }
  return k;
}

// The mean over the n + 1 spacings of ln(F(x_(i)) - F(x_(i-1))), each
// spacing from the cdf below the median and from the sf above it.
double mean_log_spacing(const korvath_curve& c, std::vector<double> x) {
  std::sort(x.begin(), x.end());
  std::vector<double> z = {-inf};
  for (double v : x) z.push_back(z_of(c, v));
  z.push_back(inf);
  auto cdf = [](double t) { return 0.5 * std::erfc(-t / std::sqrt(2.0)); };
  auto sf = [](double t) { return 0.5 * std::erfc(t / std::sqrt(2.0)); };
  double s = 0;
  for (std::size_t i = 1; i < z.size(); ++i) {
    const double d =
        z[i] > 0 ? sf(z[i - 1]) - sf(z[i]) : cdf(z[i]) - cdf(z[i - 1]);
    s += std::log(d);
  }
  return s / static_cast<double>(z.size() - 1);
}

std::vector<double> draw(const korvath_curve& c, std::size_t n,
                         std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> normal;
  std::vector<double> x(n);
  for (double& v : x) v = from_z(c, normal(rng));
  return x;
}

bool contains(const char* message, const char* piece) {
  return std::string(message).find(piece) != std::string::npos;
}

// ---- Against the brute-force truth ----

const FitRow* find_row(const std::string& sample, const std::string& family,
                       double side = 0) {
  for (const FitRow& r : truth().fits) {
    if (r.sample == sample && r.family == family &&
        (side == 0 || r.lambda_side == side)) {
      return &r;
    }
  }
  return nullptr;
}

// The supremum of lnL along a row's path: an interior maximum's value, for
// a limit the maximum of the limiting family (NaN when that has none), +inf
// where lnL grows without end at a bound.
double supremum(const FitRow& r) {
  if (r.where == "interior") return r.lnl;
  if (r.where == "unbounded") return inf;
  if (r.where == "limit_normal") return find_row(r.sample, "normal")->lnl;
  double best = nan;
  for (double side : {1.0, -1.0}) {
    const FitRow* sl = find_row(r.sample, "SL", side);
    if (sl->where == "interior" && !(sl->lnl <= best)) best = sl->lnl;
  }
  return best;
}

// The row the fit of a family should reproduce: for SL the side whose
// path reaches the larger likelihood.
const FitRow* expected_row(const std::string& sample,
                           const std::string& family) {
  if (family != "SL") return find_row(sample, family);
  const FitRow* lower = find_row(sample, "SL", 1);
  const FitRow* upper = find_row(sample, "SL", -1);
  return supremum(*upper) > supremum(*lower) ? upper : lower;
}

const SpacingsRow* spacings_row(const std::string& sample, int family) {
  for (const SpacingsRow& r : truth().spacings) {
    if (r.sample == sample && r.curve.family == family) return &r;
  }
  return nullptr;
}

class MleTruth : public testing::TestWithParam<std::string> {};

TEST(MleTable, HasEverySampleAndFamily) {
  const Truth& t = truth();
  ASSERT_EQ(t.order.size(), 14u);
  EXPECT_EQ(t.fits.size(), 14u * 5);
  EXPECT_EQ(t.spacings.size(), 4u);
}

// The table's interior curves, rounded to doubles, against their 40-digit
// lnL (at a maximum the rounding changes lnL only in the second order),
// with every bound outside the data.
TEST(MleTable, InteriorCurvesGiveTheirLikelihood) {
  for (const FitRow& r : truth().fits) {
    if (r.where != "interior") continue;
    const std::vector<double>& x = truth().samples.at(r.sample);
    const korvath_curve c = {family_code(r.family), r.param[0], r.param[1],
                             r.param[2], r.param[3]};
    EXPECT_EQ(outside(c, x), 0u) << r.sample << " " << r.family;
    double ll = 0;
    ASSERT_EQ(korvath_log_likelihood(&c, x.data(), nullptr, x.size(), &ll),
              KORVATH_OK);
    EXPECT_NEAR(ll, r.lnl, 1e-12 * std::fabs(r.lnl))
        << r.sample << " " << r.family;
  }
}

// The spacings written out here against the table's 40-digit values, and
// the table's curves outside their data.
TEST(MleTable, SpacingsOfTheTableCurves) {
  for (const SpacingsRow& r : truth().spacings) {
    const std::vector<double>& x = truth().samples.at(r.sample);
    EXPECT_EQ(outside(r.curve, x), 0u) << r.sample;
    if (r.where != "maximum") continue;
    EXPECT_NEAR(mean_log_spacing(r.curve, x), r.value,
                1e-9 * std::fabs(r.value))
        << r.sample << " " << r.curve.family;
  }
}

// Every family on one sample: an interior maximum is reproduced (lnL,
// parameters, standard errors and the intervals of three percentage points);
// where there is none, no bound lies inside the data, the estimator says
// which path was taken, and the spacings estimate is at least as good as the
// brute force's.
TEST_P(MleTruth, MatchesTheBruteForce) {
  const std::string& name = GetParam();
  const std::vector<double>& x = truth().samples.at(name);
  const double n = static_cast<double>(x.size());
  for (const char* family : {"normal", "SL", "SU", "SB"}) {
    SCOPED_TRACE(std::string(name) + " " + family);
    const FitRow* row = expected_row(name, family);
    ASSERT_NE(row, nullptr);
    korvath_likelihood_fit f;
    const int st =
        korvath_fit_mle(x.data(), x.size(), family_code(family), nullptr, &f);
    ASSERT_EQ(st, KORVATH_OK) << f.fit.message;
    const korvath_curve& c = f.fit.curve;
    EXPECT_EQ(c.family, family_code(family));
    EXPECT_EQ(f.fit.method, KORVATH_BY_LIKELIHOOD);
    EXPECT_EQ(f.fit.sample.count, n);
    EXPECT_EQ(f.fit.sample.min, *std::min_element(x.begin(), x.end()));
    EXPECT_EQ(f.fit.sample.max, *std::max_element(x.begin(), x.end()));
    const int k = std::string(family) == "normal" ? 2
                  : std::string(family) == "SL"   ? 3
                                                  : 4;
    EXPECT_EQ(f.parameters, k);
    EXPECT_EQ(outside(c, x), 0u) << "a bound lies inside the data";
    EXPECT_EQ(f.fit.below + f.fit.above, 0u);
    double again = 0;
    ASSERT_EQ(korvath_log_likelihood(&c, x.data(), nullptr, x.size(), &again),
              KORVATH_OK);
    EXPECT_NEAR(f.log_likelihood, again, 1e-12 * std::fabs(again));
    EXPECT_NEAR(f.aic, 2 * k - 2 * f.log_likelihood, 1e-9);
    EXPECT_NEAR(f.bic, k * std::log(n) - 2 * f.log_likelihood, 1e-9);
    if (std::string(family) == "SL") {
      EXPECT_EQ(c.lambda, row->lambda_side) << "the side of the threshold";
    }

    if (row->where == "interior") {
      EXPECT_EQ(f.estimator, KORVATH_BY_MAXIMUM) << f.fit.message;
      // A local maximum: at least the brute force's, and not above it
      // (which would mean the brute force missed a higher one).
      EXPECT_GE(f.log_likelihood, row->lnl - 1e-7 * std::fabs(row->lnl));
      EXPECT_LE(f.log_likelihood, row->lnl + 1e-7 * std::fabs(row->lnl));
      const double got[4] = {c.gamma, c.delta, c.lambda, c.xi};
      for (std::size_t i = 0; i < 4; ++i) {
        const bool fixed = row->se[i] == 0;
        EXPECT_EQ(f.estimated[i], fixed ? 0 : 1) << "parameter " << i;
        EXPECT_NEAR(
            got[i], row->param[i],
            1e-4 * std::max(std::fabs(row->param[i]), row->se[i]) + 1e-300)
            << "parameter " << i;
        if (fixed) {
          EXPECT_EQ(f.standard_error[i], 0) << "parameter " << i;
        } else {
          EXPECT_NEAR(f.standard_error[i], row->se[i], 0.02 * row->se[i])
              << "parameter " << i;
          EXPECT_NEAR(f.covariance[5 * i],
                      f.standard_error[i] * f.standard_error[i],
                      1e-12 * f.covariance[5 * i]);
        }
        for (std::size_t j = 0; j < 4; ++j) {
          EXPECT_NEAR(f.covariance[4 * i + j], f.covariance[4 * j + i],
                      1e-12 * row->se[i] * row->se[j]);
        }
      }
      // The delta-method intervals at 95 %: centred on the percentage point
      // with half-width z se, unless cut at the curve's range.
      const double p[3] = {0.00135, 0.5, 0.99865};
      double est[3], lo[3], hi[3];
      ASSERT_EQ(korvath_quantile_intervals(&f, p, 3, 0.95, est, lo, hi),
                KORVATH_OK);
      for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("p = " + std::to_string(p[i]));
        EXPECT_NEAR(est[i], row->q[i], 1e-4 * row->q_se[i] + 1e-12);
        const double hw = z975 * row->q_se[i];
        // The ends of the range: lower for SB and SL +1, upper for SB and
        // SL -1.
        const bool has_low =
            c.family == KORVATH_SB || (c.family == KORVATH_SL && c.lambda > 0);
        const bool has_high =
            c.family == KORVATH_SB || (c.family == KORVATH_SL && c.lambda < 0);
        const double low_end = c.xi;
        const double high_end = c.family == KORVATH_SB ? c.xi + c.lambda : c.xi;
        if (has_high && row->q[i] + hw >= high_end) {
          EXPECT_EQ(hi[i], high_end);
        } else {
          EXPECT_NEAR(hi[i] - est[i], hw, 0.02 * hw);
        }
        if (has_low && row->q[i] - hw <= low_end) {
          EXPECT_EQ(lo[i], low_end);
        } else {
          EXPECT_NEAR(est[i] - lo[i], hw, 0.02 * hw);
        }
      }
      continue;
    }

    // No interior maximum.
    EXPECT_NE(f.estimator, KORVATH_BY_MAXIMUM) << f.fit.message;
    EXPECT_TRUE(std::isfinite(f.log_likelihood));
    // The family's parameters are marked estimated, without standard
    // errors (a fixed one, SL's lambda, has 0).
    for (int i = 0; i < 4; ++i) {
      if (f.estimated[i]) {
        EXPECT_TRUE(std::isnan(f.standard_error[i])) << i;
      } else {
        EXPECT_EQ(f.standard_error[i], 0) << i;
      }
    }
    EXPECT_EQ(f.estimated[0] + f.estimated[1] + f.estimated[2] + f.estimated[3],
              f.parameters);
    if (row->where == "unbounded") {
      EXPECT_EQ(f.estimator, KORVATH_BY_SPACINGS) << f.fit.message;
      const SpacingsRow* sp = spacings_row(name, family_code(family));
      if (sp != nullptr) {
        // At least the brute force's (up to 1e-6 relative), and no more
        // than its maximum or the supremum along its limit.
        const double got = mean_log_spacing(c, x);
        EXPECT_GE(got, sp->value - 1e-6 * std::fabs(sp->value));
        EXPECT_LE(got, sp->value + 1e-6 * std::fabs(sp->value));
        if (c.family == KORVATH_SL) {
          EXPECT_EQ(c.lambda, sp->curve.lambda);
        }
      }
    } else {
      // Toward a limiting family: lnL below the limit's maximum but near
      // it, and the message names the limit.
      EXPECT_EQ(f.estimator, KORVATH_BY_LIMIT) << f.fit.message;
      const double sup = supremum(*row);
      if (std::isfinite(sup)) {
        EXPECT_LE(f.log_likelihood, sup + 1e-7 * std::fabs(sup));
        EXPECT_GE(f.log_likelihood, sup - 0.01 - 1e-4 * std::fabs(sup));
      }
      EXPECT_TRUE(
          contains(f.fit.message, row->where == "limit_SL" ? "SL" : "normal"))
          << f.fit.message;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, MleTruth, testing::ValuesIn(truth().order),
                         [](const auto& info) { return info.param; });

// ---- Large samples from known curves ----

struct Known {
  const char* name;
  korvath_curve curve;
  std::uint64_t seed;
};

void PrintTo(const Known& k, std::ostream* os) { *os << k.name; }

const Known knowns[] = {
    {"normal", {KORVATH_NORMAL, 0, 0.5, 0, 3}, 201},
    {"sl_lower", {KORVATH_SL, -0.5, 1.5, 1, 2}, 202},
    {"sl_upper", {KORVATH_SL, 0.25, 0.8, -1, 100}, 203},
    {"su", {KORVATH_SU, -0.8, 1.1, 2, 0}, 204},
    {"sb", {KORVATH_SB, 0.4, 0.9, 10, 0}, 205},
};

class MleKnown : public testing::TestWithParam<Known> {};

// 20000 values: every estimated parameter within four of its reported
// standard errors of the truth.
TEST_P(MleKnown, RecoversTheCurve) {
  const korvath_curve& t = GetParam().curve;
  const std::vector<double> x = draw(t, 20000, GetParam().seed);
  korvath_likelihood_fit f;
  ASSERT_EQ(korvath_fit_mle(x.data(), x.size(), t.family, nullptr, &f),
            KORVATH_OK)
      << f.fit.message;
  EXPECT_EQ(f.estimator, KORVATH_BY_MAXIMUM) << f.fit.message;
  const korvath_curve& c = f.fit.curve;
  ASSERT_EQ(c.family, t.family);
  const double want[4] = {t.gamma, t.delta, t.lambda, t.xi};
  const double got[4] = {c.gamma, c.delta, c.lambda, c.xi};
  for (int i = 0; i < 4; ++i) {
    if (f.estimated[i] == 0) {
      EXPECT_EQ(got[i], want[i]) << "fixed parameter " << i;
      continue;
    }
    ASSERT_GT(f.standard_error[i], 0) << i;
    const double zi = (got[i] - want[i]) / f.standard_error[i];
    RecordProperty("z" + std::to_string(i), std::to_string(zi));
    EXPECT_LT(std::fabs(zi), 4) << "parameter " << i << ": " << got[i] << " vs "
                                << want[i] << ", se " << f.standard_error[i];
  }
}

// The choice by BIC picks the generating family (AIC need not: an extra
// parameter wins whenever it raises lnL by more than 1, for a nested family
// with probability 0.16); the rows of both are the separate fits, with lnL,
// AIC and BIC of their curves, and the chosen row is the least by the
// criterion among the likelihood fits.
TEST_P(MleKnown, ChoosesTheGeneratingFamily) {
  const korvath_curve& t = GetParam().curve;
  const std::vector<double> x = draw(t, 20000, GetParam().seed + 50);
  const double n = static_cast<double>(x.size());
  const int families[4] = {KORVATH_NORMAL, KORVATH_SL, KORVATH_SU, KORVATH_SB};
  korvath_likelihood_fit separate[4];
  for (int r = 0; r < 4; ++r) {
    ASSERT_EQ(
        korvath_fit_mle(x.data(), x.size(), families[r], nullptr, &separate[r]),
        KORVATH_OK);
  }
  for (int criterion : {KORVATH_BIC, KORVATH_AIC}) {
    SCOPED_TRACE(criterion == KORVATH_BIC ? "BIC" : "AIC");
    korvath_choice ch;
    ASSERT_EQ(
        korvath_choose_family(x.data(), x.size(), criterion, nullptr, &ch),
        KORVATH_OK)
        << ch.message;
    EXPECT_EQ(ch.rows, KORVATH_CHOICE_ROWS);
    EXPECT_EQ(ch.criterion, criterion);
    ASSERT_GE(ch.chosen, 0);
    ASSERT_LT(ch.chosen, 4);
    if (criterion == KORVATH_BIC) {
      EXPECT_EQ(ch.table[ch.chosen].curve.family, t.family);
    }
    EXPECT_EQ(ch.best.fit.curve.family, ch.table[ch.chosen].curve.family);
    EXPECT_EQ(ch.best.log_likelihood, ch.table[ch.chosen].log_likelihood);
    int least = -1;
    for (int r = 0; r < KORVATH_CHOICE_ROWS; ++r) {
      SCOPED_TRACE("row " + std::to_string(r));
      const korvath_candidate& row = ch.table[r];
      if (row.status != KORVATH_OK && row.status != KORVATH_W_SUBSTITUTE) {
        continue;
      }
      double ll = 0;
      ASSERT_EQ(
          korvath_log_likelihood(&row.curve, x.data(), nullptr, x.size(), &ll),
          KORVATH_OK);
      if (std::isinf(ll)) {
        EXPECT_EQ(row.log_likelihood, ll);
      } else {
        EXPECT_NEAR(row.log_likelihood, ll, 1e-12 * std::fabs(ll));
        EXPECT_NEAR(row.aic, 2 * row.parameters - 2 * ll,
                    1e-12 * std::fabs(ll));
        EXPECT_NEAR(row.bic, row.parameters * std::log(n) - 2 * ll,
                    1e-12 * std::fabs(ll));
      }
      if (r >= 4) {
        EXPECT_NE(row.method, KORVATH_BY_LIKELIHOOD);
        continue;
      }
      const korvath_likelihood_fit& f = separate[r];
      EXPECT_EQ(row.method, KORVATH_BY_LIKELIHOOD);
      EXPECT_EQ(row.curve.family, families[r]);
      EXPECT_NEAR(row.log_likelihood, f.log_likelihood,
                  1e-12 * std::fabs(f.log_likelihood));
      EXPECT_EQ(row.parameters, f.parameters);
      EXPECT_EQ(row.estimator, f.estimator);
      const double score = criterion == KORVATH_BIC ? row.bic : row.aic;
      if (least < 0 ||
          score < (criterion == KORVATH_BIC ? ch.table[least].bic
                                            : ch.table[least].aic)) {
        least = r;
      }
    }
    EXPECT_EQ(ch.chosen, least);
  }
}

INSTANTIATE_TEST_SUITE_P(Families, MleKnown, testing::ValuesIn(knowns),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

// ---- Coverage of the intervals ----

// 400 normal samples of 50: the 95 % interval for the median covers the
// true median in 95 % of them (binomial sd 1.1 %; the band is 3.5 sd).
TEST(MleIntervals, CoverTheTrueMedian) {
  const korvath_curve t = {KORVATH_NORMAL, 0, 2, 0, 5};  // median 5
  std::mt19937_64 rng(31);
  std::normal_distribution<double> normal;
  int covered = 0;
  const int samples = 400;
  for (int s = 0; s < samples; ++s) {
    std::vector<double> x(50);
    for (double& v : x) v = from_z(t, normal(rng));
    korvath_likelihood_fit f;
    ASSERT_EQ(korvath_fit_mle(x.data(), x.size(), KORVATH_NORMAL, nullptr, &f),
              KORVATH_OK);
    const double p = 0.5;
    double lo, hi;
    ASSERT_EQ(korvath_quantile_intervals(&f, &p, 1, 0.95, nullptr, &lo, &hi),
              KORVATH_OK);
    covered += lo <= 5 && 5 <= hi;
  }
  const double rate = static_cast<double>(covered) / samples;
  RecordProperty("coverage", std::to_string(rate));
  EXPECT_NEAR(rate, 0.95, 3.5 * std::sqrt(0.95 * 0.05 / samples));
}

// ---- The bootstrap ----

std::vector<double> su_sample(std::size_t n, std::uint64_t seed) {
  return draw({KORVATH_SU, -0.8, 1.1, 2, 0}, n, seed);
}

void expect_same(const korvath_bootstrap& a, const korvath_bootstrap& b) {
  EXPECT_EQ(a.curve.family, b.curve.family);
  EXPECT_EQ(a.curve.gamma, b.curve.gamma);
  EXPECT_EQ(a.curve.delta, b.curve.delta);
  EXPECT_EQ(a.curve.lambda, b.curve.lambda);
  EXPECT_EQ(a.curve.xi, b.curve.xi);
  EXPECT_EQ(a.ks, b.ks);
  EXPECT_EQ(a.ad, b.ad);
  EXPECT_EQ(a.ks_pvalue, b.ks_pvalue);
  EXPECT_EQ(a.ad_pvalue, b.ad_pvalue);
  EXPECT_EQ(a.failed, b.failed);
}

// The same seed gives the same result on 1 and 4 threads, for the moment
// fit and the likelihood fit; another seed gives other resamples.
TEST(MleBootstrap, SameSeedSameResultOnAnyThreads) {
  const std::vector<double> x = su_sample(100, 41);
  const double p[3] = {0.1, 0.5, 0.9};
  const korvath_method methods[] = {
      {KORVATH_BY_MOMENTS, 0, 0, 0, nan, nan},
      {KORVATH_BY_LIKELIHOOD, 0, KORVATH_SU, 0, nan, nan},
  };
  for (const korvath_method& how : methods) {
    SCOPED_TRACE("method " + std::to_string(how.method));
    korvath_bootstrap one, four, other;
    double lo1[3], hi1[3], lo4[3], hi4[3], lo_o[3], hi_o[3];
    ASSERT_EQ(korvath_bootstrap_fit(x.data(), x.size(), &how, 99, 7, 1, p, 3,
                                    0.9, lo1, hi1, &one),
              KORVATH_OK)
        << one.message;
    ASSERT_EQ(korvath_bootstrap_fit(x.data(), x.size(), &how, 99, 7, 4, p, 3,
                                    0.9, lo4, hi4, &four),
              KORVATH_OK)
        << four.message;
    expect_same(one, four);
    EXPECT_EQ(one.replicates, 99u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(lo1[i], lo4[i]);
      EXPECT_EQ(hi1[i], hi4[i]);
      EXPECT_LT(lo1[i], hi1[i]);
    }
    EXPECT_GT(one.ad_pvalue, 0);
    EXPECT_LE(one.ad_pvalue, 1);
    ASSERT_EQ(korvath_bootstrap_fit(x.data(), x.size(), &how, 99, 8, 4, p, 3,
                                    0.9, lo_o, hi_o, &other),
              KORVATH_OK);
    EXPECT_EQ(other.ad, one.ad) << "the fit to the data does not depend on it";
    EXPECT_TRUE(lo_o[0] != lo1[0] || hi_o[2] != hi1[2])
        << "another seed gives other resamples";
  }
}

// Under the null (samples from one curve, refitted by the same method) the
// AD p-value is uniform on the grid k / 100: 200 samples x 99 replicates,
// the fraction at or below 0.1 within 3.5 binomial sd of 0.1 and the mean
// within 3.5 sd of 0.505. For the normal curve fitted by likelihood the
// statistic is free of the parameters, so this holds exactly; for the
// moment fit only as n grows, and for a curve near the normal one already
// at n = 60 (measured 0.072 below 0.1 in 1000 samples; for SU delta 1.1 or
// SB delta 0.9 it is 0.034 and 0.003 at n = 60, far from uniform, as the
// same bootstrap written out with the library's fits gives too).
struct NullCase {
  const char* name;
  korvath_method how;
  korvath_curve curve;
  std::size_t n;
};

void PrintTo(const NullCase& c, std::ostream* os) { *os << c.name; }

class MleBootstrapNull : public testing::TestWithParam<NullCase> {};

TEST_P(MleBootstrapNull, PValueIsUniform) {
  const NullCase& k = GetParam();
  int low = 0;
  std::size_t failed = 0;
  double sum = 0;
  const int samples = 200;
  for (int s = 0; s < samples; ++s) {
    const std::vector<double> x = draw(k.curve, k.n, 1000 + s);
    korvath_bootstrap b;
    ASSERT_EQ(korvath_bootstrap_fit(x.data(), x.size(), &k.how, 99, 500 + s, 0,
                                    nullptr, 0, 0.9, nullptr, nullptr, &b),
              KORVATH_OK)
        << b.message;
    failed += b.failed;
    low += b.ad_pvalue <= 0.1;
    sum += b.ad_pvalue;
  }
  const double frac = static_cast<double>(low) / samples;
  RecordProperty("fraction_below_0.1", std::to_string(frac));
  RecordProperty("failed_refits", std::to_string(failed));
  EXPECT_EQ(failed, 0u);
  EXPECT_NEAR(frac, 0.1, 3.5 * std::sqrt(0.1 * 0.9 / samples));
  EXPECT_NEAR(sum / samples, 0.505, 3.5 * 0.2887 / std::sqrt(samples));
}

INSTANTIATE_TEST_SUITE_P(
    Methods, MleBootstrapNull,
    testing::Values(NullCase{"likelihood_normal",
                             {KORVATH_BY_LIKELIHOOD, 0, KORVATH_NORMAL, 0, nan,
                              nan},
                             {KORVATH_NORMAL, 0, 0.5, 0, 3},
                             50},
                    NullCase{"moments_su",
                             {KORVATH_BY_MOMENTS, 0, 0, 0, nan, nan},
                             {KORVATH_SU, 0.5, 2.5, 2, 0},
                             60}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Errors ----

TEST(MleErrors, FitsNameTheFault) {
  const std::vector<double> x = su_sample(30, 3);
  std::vector<double> x_nan = x;
  x_nan[2] = nan;
  struct Case {
    const char* what;
    const double* x;
    std::size_t n;
    int family, status;
    const char* message;  // a piece of the message
  } cases[] = {
      {"null data", nullptr, 30, KORVATH_SU, KORVATH_E_ARGUMENT, "null"},
      {"four values", x.data(), 4, KORVATH_SU, KORVATH_E_ARGUMENT, "4 values"},
      {"four values SB", x.data(), 4, KORVATH_SB, KORVATH_E_ARGUMENT,
       "4 values"},
      {"four values SL", x.data(), 4, KORVATH_SL, KORVATH_E_ARGUMENT,
       "4 values"},
      {"one value normal", x.data(), 1, KORVATH_NORMAL, KORVATH_E_ARGUMENT,
       "1 value"},
      {"NaN value", x_nan.data(), 30, KORVATH_SB, KORVATH_E_NOT_FINITE,
       "value 2"},
      {"unknown family", x.data(), 30, 99, KORVATH_E_ARGUMENT, "family 99"},
      {"two-point", x.data(), 30, KORVATH_TWO_POINT, KORVATH_E_ARGUMENT,
       "two-point"},
  };
  for (const Case& k : cases) {
    korvath_likelihood_fit f;
    EXPECT_EQ(korvath_fit_mle(k.x, k.n, k.family, nullptr, &f), k.status)
        << k.what << ": " << f.fit.message;
    EXPECT_EQ(f.fit.status, k.status) << k.what;
    EXPECT_TRUE(contains(f.fit.message, k.message))
        << k.what << ": " << f.fit.message;
  }
  // Five values are enough for every family.
  for (int family : {KORVATH_NORMAL, KORVATH_SL, KORVATH_SU, KORVATH_SB}) {
    korvath_likelihood_fit f;
    const int st = korvath_fit_mle(x.data(), 5, family, nullptr, &f);
    EXPECT_TRUE(st == KORVATH_OK || st == KORVATH_E_NO_CURVE)
        << family << ": " << f.fit.message;
  }
  EXPECT_EQ(korvath_fit_mle(x.data(), 30, KORVATH_SU, nullptr, nullptr),
            KORVATH_E_ARGUMENT);

  korvath_choice ch;
  EXPECT_EQ(korvath_choose_family(x.data(), 4, KORVATH_AIC, nullptr, &ch),
            KORVATH_E_ARGUMENT);
  EXPECT_TRUE(contains(ch.message, "4 values")) << ch.message;
  EXPECT_EQ(korvath_choose_family(x_nan.data(), 30, KORVATH_AIC, nullptr, &ch),
            KORVATH_E_NOT_FINITE);
  EXPECT_TRUE(contains(ch.message, "value 2")) << ch.message;
  EXPECT_EQ(korvath_choose_family(x.data(), 30, 7, nullptr, &ch),
            KORVATH_E_ARGUMENT);
  EXPECT_TRUE(contains(ch.message, "criterion")) << ch.message;
  EXPECT_EQ(korvath_choose_family(nullptr, 30, KORVATH_AIC, nullptr, &ch),
            KORVATH_E_ARGUMENT);
  EXPECT_TRUE(contains(ch.message, "null")) << ch.message;
  EXPECT_EQ(korvath_choose_family(x.data(), 30, KORVATH_BIC, nullptr, nullptr),
            KORVATH_E_ARGUMENT);
}

TEST(MleErrors, IntervalsAndBootstrapNameTheFault) {
  const std::vector<double>& x = truth().samples.at("su_200");
  korvath_likelihood_fit f;
  ASSERT_EQ(korvath_fit_mle(x.data(), x.size(), KORVATH_SU, nullptr, &f),
            KORVATH_OK);
  ASSERT_EQ(f.estimator, KORVATH_BY_MAXIMUM);
  const double p_ok[2] = {0.25, 0.75}, p_bad[2] = {0.25, 1.5},
               p_edge[2] = {0, 0.5};
  double est[2], lo[2], hi[2];
  EXPECT_EQ(korvath_quantile_intervals(&f, p_ok, 2, 0.95, est, lo, hi),
            KORVATH_OK);
  EXPECT_LT(lo[0], est[0]);
  EXPECT_LT(est[0], hi[0]);
  for (double level : {0.0, 1.0, -0.5, nan}) {
    EXPECT_EQ(korvath_quantile_intervals(&f, p_ok, 2, level, est, lo, hi),
              KORVATH_E_ARGUMENT)
        << level;
  }
  EXPECT_EQ(korvath_quantile_intervals(&f, p_bad, 2, 0.95, est, lo, hi),
            KORVATH_E_ARGUMENT);
  EXPECT_EQ(korvath_quantile_intervals(nullptr, p_ok, 2, 0.95, est, lo, hi),
            KORVATH_E_ARGUMENT);
  // p = 0: no interval (its ends NaN; the point itself is the range's end
  // or NaN), the other rows filled.
  ASSERT_EQ(korvath_quantile_intervals(&f, p_edge, 2, 0.95, est, lo, hi),
            KORVATH_OK);
  EXPECT_TRUE(std::isnan(lo[0]) && std::isnan(hi[0]));
  EXPECT_TRUE(std::isnan(est[0]) || est[0] == -inf) << est[0];
  EXPECT_TRUE(std::isfinite(est[1]) && lo[1] < hi[1]);
  // A fit without a covariance (the spacings estimate) has no intervals.
  const std::vector<double>& cluster = truth().samples.at("cluster_30");
  korvath_likelihood_fit sp;
  ASSERT_EQ(
      korvath_fit_mle(cluster.data(), cluster.size(), KORVATH_SL, nullptr, &sp),
      KORVATH_OK);
  EXPECT_EQ(korvath_quantile_intervals(&sp, p_ok, 2, 0.95, est, lo, hi),
            KORVATH_E_ARGUMENT);

  const korvath_method moments = {KORVATH_BY_MOMENTS, 0, 0, 0, nan, nan};
  const korvath_method bad_method = {9, 0, 0, 0, nan, nan};
  const korvath_method bad_family = {KORVATH_BY_LIKELIHOOD, 0, 99, 0, nan, nan};
  korvath_bootstrap b;
  struct Case {
    const char* what;
    const double* x;
    const korvath_method* how;
    std::size_t replicates;
    const double* p;
    double level;
    int status;
  } cases[] = {
      {"null data", nullptr, &moments, 99, p_ok, 0.9, KORVATH_E_ARGUMENT},
      {"null method", x.data(), nullptr, 99, p_ok, 0.9, KORVATH_E_ARGUMENT},
      {"bad method", x.data(), &bad_method, 99, p_ok, 0.9, KORVATH_E_ARGUMENT},
      {"bad family", x.data(), &bad_family, 99, p_ok, 0.9, KORVATH_E_ARGUMENT},
      {"18 replicates", x.data(), &moments, 18, p_ok, 0.9, KORVATH_E_ARGUMENT},
      {"p beyond 1", x.data(), &moments, 99, p_bad, 0.9, KORVATH_E_ARGUMENT},
      {"level 1", x.data(), &moments, 99, p_ok, 1.0, KORVATH_E_ARGUMENT},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(korvath_bootstrap_fit(k.x, x.size(), k.how, k.replicates, 1, 1,
                                    k.p, 2, k.level, lo, hi, &b),
              k.status)
        << k.what << ": " << b.message;
    EXPECT_STRNE(b.message, "") << k.what;
  }
}

}  // namespace
