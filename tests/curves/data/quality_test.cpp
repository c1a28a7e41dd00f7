// SPDX-License-Identifier: MIT
// The normality test against R's nortest (tests/data/normality_truth.txt)
// and its size by simulation; the transformation to normality on samples
// whose answer is known; capability against the textbook normal formulas
// and the true distribution's percentage points.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "korvath_data.h"
#include "support/table.hpp"

namespace {

struct Sample {
  std::string name;
  double a2, p;
  std::vector<double> x;
};

std::vector<Sample> read_truth() {
  // name n A2 pvalue x1 .. xn
  std::vector<Sample> out;
  for (const korvath_test::Record& r :
       korvath_test::read_records("normality_truth.txt")) {
    Sample c;
    c.name = r.text(0);
    c.a2 = r.number(2);
    c.p = r.number(3);
    c.x = r.numbers(4, r.count(1));
    out.push_back(c);
  }
  return out;
}

TEST(Normality, AgreesWithNortest) {
  const std::vector<Sample> cases = read_truth();
  ASSERT_GE(cases.size(), 10u);
  for (const Sample& c : cases) {
    SCOPED_TRACE(c.name);
    korvath_normality t;
    ASSERT_EQ(korvath_normality_test(c.x.data(), c.x.size(), nullptr, &t),
              KORVATH_OK)
        << t.message;
    EXPECT_NEAR(t.ad, c.a2, 1e-9 * c.a2);
    // nortest stops its formula at A* = 10 and reports 3.7e-24 beyond.
    if (t.ad_modified < 10) {
      EXPECT_NEAR(t.pvalue, c.p, 1e-9 * c.p);
    } else {
      EXPECT_LE(t.pvalue, 3.7e-24);
    }
  }
}

// About 5 % of normal samples are rejected at 0.05, for small and large n.
TEST(Normality, SizeOnNormalSamples) {
  std::mt19937_64 gen(7);
  std::normal_distribution<double> normal(3, 2);
  for (const std::size_t n : {20u, 100u, 1000u}) {
    const int trials = 2000;
    int rejected = 0;
    std::vector<double> x(n);
    for (int t = 0; t < trials; ++t) {
      for (double& v : x) v = normal(gen);
      korvath_normality r;
      ASSERT_EQ(korvath_normality_test(x.data(), n, nullptr, &r), KORVATH_OK);
      rejected += r.pvalue < 0.05;
    }
    // Binomial(2000, 0.05): sd 9.7 rejections; 4 sd either side.
    EXPECT_NEAR(rejected, 100, 40) << "n = " << n;
  }
}

TEST(Normality, Faults) {
  korvath_normality t;
  const double few[7] = {1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(korvath_normality_test(few, 7, nullptr, &t), KORVATH_E_ARGUMENT);
  EXPECT_NE(std::string(t.message).find("at least 8"), std::string::npos);
  const double same[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(korvath_normality_test(same, 8, nullptr, &t), KORVATH_E_ARGUMENT);
  const double bad[8] = {1, 2, NAN, 4, 5, 6, 7, 8};
  EXPECT_EQ(korvath_normality_test(bad, 8, nullptr, &t), KORVATH_E_NOT_FINITE);
  EXPECT_NE(std::string(t.message).find("value 2"), std::string::npos);
  EXPECT_EQ(korvath_normality_test(nullptr, 8, nullptr, &t),
            KORVATH_E_ARGUMENT);
}

std::vector<double> draw(const korvath_curve& c, std::size_t n,
                         std::uint64_t seed) {
  std::mt19937_64 gen(seed);
  std::normal_distribution<double> normal;
  std::vector<double> z(n), x(n);
  for (double& v : z) v = normal(gen);
  EXPECT_EQ(korvath_sample_normal(&c, z.data(), x.data(), n), KORVATH_OK);
  return x;
}

korvath_transformation transform(const std::vector<double>& x) {
  korvath_transformation t;
  EXPECT_EQ(korvath_johnson_transform(x.data(), x.size(), 0, 0, 0, 0, nullptr,
                                      nullptr, 0, &t),
            KORVATH_OK)
      << t.message;
  return t;
}

TEST(Transformation, NormalDataNeedNone) {
  const korvath_curve normal{KORVATH_NORMAL, 0, 0.5, 0, 1e6};
  const korvath_transformation t = transform(draw(normal, 300, 1));
  EXPECT_EQ(t.needed, 0);
  EXPECT_GE(t.p_before, 0.10);
  EXPECT_NE(std::string(t.message).find("no transformation is needed"),
            std::string::npos);
  EXPECT_EQ(t.candidates, 101u);
}

TEST(Transformation, LognormalDataGetAnSLCurveOrOneCloseToIt) {
  const korvath_curve sl{KORVATH_SL, 0.5, 2, 1, 10};
  const std::vector<double> x = draw(sl, 500, 2);
  const korvath_transformation t = transform(x);
  EXPECT_EQ(t.needed, 1);
  EXPECT_EQ(t.adequate, 1);
  EXPECT_GE(t.p_after, 0.10);
  ASSERT_TRUE(t.curve.family == KORVATH_SL || t.curve.family == KORVATH_SU ||
              t.curve.family == KORVATH_SB);
  // Close to the true curve: its normal scores of the median and the
  // quartiles within 0.15 of the truth's.
  for (double p : {0.25, 0.5, 0.75}) {
    double xq, zt, zc;
    korvath_ppf(&sl, &p, &xq, 1);
    korvath_normal_score(&sl, &xq, &zt, 1);
    korvath_normal_score(&t.curve, &xq, &zc, 1);
    EXPECT_NEAR(zc, zt, 0.15) << "p = " << p;
  }
}

TEST(Transformation, BoundedDataGetSB) {
  std::mt19937_64 gen(3);
  std::gamma_distribution<double> a(2), b(5);
  std::vector<double> x(1000);
  for (double& v : x) {
    const double u = a(gen), w = b(gen);
    v = u / (u + w);  // beta(2, 5)
  }
  const korvath_transformation t = transform(x);
  EXPECT_EQ(t.adequate, 1);
  EXPECT_EQ(t.curve.family, KORVATH_SB);
  EXPECT_LT(t.curve.xi, *std::min_element(x.begin(), x.end()));
}

// The table holds every candidate, a bound inside the data marks one
// invalid, and "no adequate transformation" is an answer, not an error.
TEST(Transformation, TableAndNoAdequateAnswer) {
  std::mt19937_64 gen(4);
  std::normal_distribution<double> normal;
  std::vector<double> x;
  for (int i = 0; i < 400; ++i) x.push_back(normal(gen));
  for (int i = 0; i < 400; ++i) x.push_back(6 + 0.3 * normal(gen));
  std::vector<korvath_transform_row> rows(101);
  korvath_transformation t;
  ASSERT_EQ(korvath_johnson_transform(x.data(), x.size(), 0.5, 0, 0, 0, nullptr,
                                      rows.data(), rows.size(), &t),
            KORVATH_OK);
  std::size_t valid = 0;
  double best = -1;
  for (const korvath_transform_row& r : rows) {
    valid += r.valid;
    if (r.valid) best = std::max(best, r.pvalue);
    if (!r.valid) {
      EXPECT_TRUE(std::isnan(r.pvalue));
    }
  }
  EXPECT_EQ(valid, t.valid);
  EXPECT_EQ(best, t.p_after);
  EXPECT_EQ(t.adequate, 0);
  EXPECT_NE(std::string(t.message).find("no adequate transformation"),
            std::string::npos);
  EXPECT_EQ(korvath_johnson_transform(x.data(), x.size(), 1.5, 0, 0, 0, nullptr,
                                      nullptr, 0, &t),
            KORVATH_E_ARGUMENT);
  EXPECT_NE(std::string(t.message).find("criterion"), std::string::npos);
  EXPECT_EQ(korvath_johnson_transform(x.data(), x.size(), 0, 1, 2, 0.1, nullptr,
                                      nullptr, 0, &t),
            KORVATH_E_ARGUMENT);
}

// For a normal curve the percentile method is the textbook one:
// Pp = (USL - LSL) / 6 sigma, Ppk = min(USL - mu, mu - LSL) / 3 sigma.
TEST(Capability, NormalCurveGivesTheTextbookIndices) {
  const double mu = 10, sigma = 0.5, lsl = 8.2, usl = 11.9;
  const korvath_curve c{KORVATH_NORMAL, 0, 1 / sigma, 0, mu};
  const std::vector<double> x = draw(c, 2000, 5);
  korvath_capability k;
  ASSERT_EQ(
      korvath_process_capability(&c, x.data(), x.size(), lsl, usl, 10.5, &k),
      KORVATH_OK);
  EXPECT_NEAR(k.pp, (usl - lsl) / (6 * sigma), 1e-12);
  EXPECT_NEAR(k.ppu, (usl - mu) / (3 * sigma), 1e-12);
  EXPECT_NEAR(k.ppl, (mu - lsl) / (3 * sigma), 1e-12);
  EXPECT_DOUBLE_EQ(k.ppk, std::min(k.ppl, k.ppu));
  EXPECT_NEAR(k.ppm, (usl - lsl) / (6 * std::sqrt(sigma * sigma + 0.25)),
              1e-12);
  // Expected parts per million from the normal tails.
  EXPECT_NEAR(k.ppm_below,
              1e6 * 0.5 * std::erfc((mu - lsl) / sigma / std::sqrt(2.0)),
              1e-9 * k.ppm_below);
  EXPECT_NEAR(k.ppm_above,
              1e6 * 0.5 * std::erfc((usl - mu) / sigma / std::sqrt(2.0)),
              1e-9 * k.ppm_above);
  // The transformed scale: the scores' own mean and sd, near the truth.
  EXPECT_NEAR(k.t_pp, k.pp, 0.05 * k.pp);
  EXPECT_NEAR(k.t_ppk, k.ppk, 0.08 * k.ppk);
}

// A skewed curve: the percentile indices from its own percentage points,
// the upper tail's parts per billion from sf, and one-sided limits.
TEST(Capability, SkewedCurveOneSided) {
  const korvath_curve c{KORVATH_SL, 0, 1.5, 1, 0};
  const std::vector<double> x = draw(c, 500, 6);
  korvath_capability k;
  ASSERT_EQ(
      korvath_process_capability(&c, x.data(), x.size(), NAN, 60, NAN, &k),
      KORVATH_OK);
  const double xm = 1, xu = std::exp(3 / 1.5);  // median and Phi(3) point
  EXPECT_NEAR(k.ppu, (60 - xm) / (xu - xm), 1e-9);
  EXPECT_TRUE(std::isnan(k.pp) && std::isnan(k.ppl));
  EXPECT_DOUBLE_EQ(k.ppk, k.ppu);
  // P(X > 60) = Phi(-1.5 ln 60), about 1e-9: parts per million 1e-3.
  const double z = 1.5 * std::log(60.0);
  EXPECT_NEAR(k.ppm_above, 1e6 * 0.5 * std::erfc(z / std::sqrt(2.0)),
              1e-9 * k.ppm_above);
  EXPECT_EQ(k.ppm_below, 0);
  EXPECT_EQ(
      korvath_process_capability(&c, x.data(), x.size(), NAN, NAN, NAN, &k),
      KORVATH_E_ARGUMENT);
  EXPECT_EQ(korvath_process_capability(&c, x.data(), x.size(), 5, 4, NAN, &k),
            KORVATH_E_ARGUMENT);
  EXPECT_NE(std::string(k.message).find("not below"), std::string::npos);
}

}  // namespace

namespace {

// The delta-method intervals of the indices of a normal likelihood fit have
// Bissell's large-sample standard errors (Bissell, Applied Statistics 39,
// 1990), with n for n - 1 as the likelihood's variance has:
//   se(Pp) = Pp / sqrt(2n),  se(Ppu) = sqrt(1 / 9n + Ppu^2 / 2n).
TEST(CapabilityIntervals, NormalFitHasBissellsStandardErrors) {
  const korvath_curve c{KORVATH_NORMAL, 0, 2, 0, 1e6};
  const std::vector<double> x = draw(c, 400, 8);
  korvath_likelihood_fit f;
  ASSERT_EQ(korvath_fit_mle(x.data(), x.size(), KORVATH_NORMAL, nullptr, &f),
            KORVATH_OK);
  const double lsl = 1e6 - 1.2, usl = 1e6 + 1.5, n = 400;
  double est[5], lo[5], hi[5];
  ASSERT_EQ(korvath_capability_intervals(&f, lsl, usl, NAN, 0.95, est, lo, hi),
            KORVATH_OK);
  const double z = 1.959963984540054;
  const double se_pp = est[0] / std::sqrt(2 * n);
  EXPECT_NEAR((hi[0] - lo[0]) / (2 * z), se_pp, 1e-6 * se_pp);
  for (int i : {2, 3}) {
    const double se = std::sqrt(1 / (9 * n) + est[i] * est[i] / (2 * n));
    EXPECT_NEAR((hi[i] - lo[i]) / (2 * z), se, 1e-6 * se) << "index " << i;
  }
  EXPECT_EQ(est[1], std::min(est[2], est[3]));
  EXPECT_TRUE(std::isnan(est[4]) && std::isnan(lo[4]));  // no target
  // The estimates are those of korvath_process_capability.
  korvath_capability k;
  ASSERT_EQ(korvath_process_capability(&f.fit.curve, x.data(), x.size(), lsl,
                                       usl, NAN, &k),
            KORVATH_OK);
  EXPECT_EQ(est[0], k.pp);
  EXPECT_EQ(est[1], k.ppk);
}

// Coverage by simulation: the 95 % interval of Ppk of an SL likelihood fit
// with its threshold known covers the true Ppk in about 95 % of samples.
TEST(CapabilityIntervals, CoverPpkOfALognormalProcess) {
  const korvath_curve truth{KORVATH_SL, -1, 2, 1, 0};
  const double usl = 3.5;
  // The true Ppu: (usl - median) / (the Phi(3) point - median).
  const double median = std::exp(0.5), top = std::exp((3 + 1) / 2.0);
  const double ppk = (usl - median) / (top - median);
  int covered = 0;
  const int trials = 400;
  for (int t = 0; t < trials; ++t) {
    const std::vector<double> x = draw(truth, 150, 100 + t);
    korvath_likelihood_fit f;
    ASSERT_EQ(
        korvath_fit_mle_known(x.data(), x.size(), KORVATH_SL, 0, INFINITY, &f),
        KORVATH_OK);
    double lo[5], hi[5];
    ASSERT_EQ(
        korvath_capability_intervals(&f, NAN, usl, NAN, 0.95, nullptr, lo, hi),
        KORVATH_OK);
    covered += lo[1] <= ppk && ppk <= hi[1];
  }
  // Binomial(400, 0.95): sd 4.4 samples; 4 sd either side.
  EXPECT_NEAR(covered, 380, 18);
}

TEST(CapabilityIntervals, Faults) {
  korvath_likelihood_fit f;
  const std::vector<double> x =
      draw(korvath_curve{KORVATH_NORMAL, 0, 1, 0, 0}, 50, 9);
  ASSERT_EQ(korvath_fit_mle(x.data(), x.size(), KORVATH_NORMAL, nullptr, &f),
            KORVATH_OK);
  double e[5];
  EXPECT_EQ(korvath_capability_intervals(nullptr, 0, 1, NAN, 0.95, e, e, e),
            KORVATH_E_ARGUMENT);
  EXPECT_EQ(korvath_capability_intervals(&f, NAN, NAN, NAN, 0.95, e, e, e),
            KORVATH_E_ARGUMENT);
  EXPECT_EQ(korvath_capability_intervals(&f, 2, 1, NAN, 0.95, e, e, e),
            KORVATH_E_ARGUMENT);
  EXPECT_EQ(korvath_capability_intervals(&f, -1, 1, NAN, 1.5, e, e, e),
            KORVATH_E_ARGUMENT);
  f.fit.status = KORVATH_E_NO_CURVE;
  EXPECT_EQ(korvath_capability_intervals(&f, -1, 1, NAN, 0.95, e, e, e),
            KORVATH_E_CURVE);
}

}  // namespace

namespace {

// Where a formula holds the bootstrap agrees with it: the percentile
// intervals of a normal fit's indices near the delta method's; and the
// transformation's curve, which has none, gets intervals about its indices,
// the same on any number of threads.
TEST(CapabilityBootstrap, AgreesWithTheDeltaMethodAndServesTheTransformation) {
  const std::vector<double> x =
      draw(korvath_curve{KORVATH_NORMAL, 0, 2, 0, 50}, 300, 10);
  const double lsl = 48.8, usl = 51.5;
  korvath_likelihood_fit f;
  ASSERT_EQ(korvath_fit_mle(x.data(), x.size(), KORVATH_NORMAL, nullptr, &f),
            KORVATH_OK);
  double est[5], dlo[5], dhi[5], blo[5], bhi[5];
  ASSERT_EQ(korvath_capability_intervals(&f, lsl, usl, NAN, 0.9, est, dlo, dhi),
            KORVATH_OK);
  const korvath_method normal{
      KORVATH_BY_LIKELIHOOD, 0, KORVATH_NORMAL, 0, NAN, NAN};
  korvath_bootstrap b;
  ASSERT_EQ(korvath_bootstrap_capability(x.data(), x.size(), &normal, 999, 5, 0,
                                         lsl, usl, NAN, 0.9, blo, bhi, &b),
            KORVATH_OK)
      << b.message;
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(bhi[i] - blo[i], dhi[i] - dlo[i], 0.15 * (dhi[i] - dlo[i]))
        << "index " << i;
    EXPECT_LT(blo[i], est[i]);
    EXPECT_GT(bhi[i], est[i]);
  }
  EXPECT_TRUE(std::isnan(blo[4]));  // no target
  // The transformation's curve, on a skewed sample.
  const std::vector<double> y =
      draw(korvath_curve{KORVATH_SL, 0, 2, 1, 10}, 200, 11);
  const korvath_method transform{KORVATH_BY_TRANSFORM, 0, -1, 0, NAN, NAN};
  double lo1[5], hi1[5], lo4[5], hi4[5];
  ASSERT_EQ(korvath_bootstrap_capability(y.data(), y.size(), &transform, 99, 7,
                                         1, 10.2, 14, 11, 0.95, lo1, hi1, &b),
            KORVATH_OK)
      << b.message;
  korvath_capability k;
  ASSERT_EQ(korvath_process_capability(&b.curve, y.data(), y.size(), 10.2, 14,
                                       11, &k),
            KORVATH_OK);
  const double got[5] = {k.pp, k.ppk, k.ppl, k.ppu, k.ppm};
  for (int i = 0; i < 5; ++i) {
    EXPECT_LT(lo1[i], got[i]) << "index " << i;
    EXPECT_GT(hi1[i], got[i]) << "index " << i;
  }
  ASSERT_EQ(korvath_bootstrap_capability(y.data(), y.size(), &transform, 99, 7,
                                         4, 10.2, 14, 11, 0.95, lo4, hi4, &b),
            KORVATH_OK);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(lo1[i], lo4[i]);
    EXPECT_EQ(hi1[i], hi4[i]);
  }
  EXPECT_EQ(korvath_bootstrap_capability(y.data(), y.size(), &transform, 99, 7,
                                         1, 14, 10.2, NAN, 0.95, lo1, hi1, &b),
            KORVATH_E_ARGUMENT);
}

}  // namespace
