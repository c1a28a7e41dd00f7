// SPDX-License-Identifier: MIT
//
// Fits from data in the data's own units. One noise sample (normal or
// gamma-shaped, n = 400 or 20000, from std::mt19937_64 with fixed seeds) is
// placed at offsets 0, 5e7, 1e9 and 1e12 and scaled by 2^-664 (about
// 1e-200), 1 and 2^664 (about 1e200): x = scale (offset + noise). The
// sample moments, the moment fits (jnsn_ and the exact fit), the percentile
// fit and the KS statistic of each fit must be those of the unplaced sample,
// the fitted curve read back in the units of the noise.
//
// The placed data round: offset + noise keeps the noise to ulp(offset)
// (1.2e-4 at 1e12), which moves the skewness of a sample of 400 by about
// 1e-5. So the reference is the sample as placed, taken back exactly:
// r = fl(offset + noise) - offset (exact, the two within a factor of 2),
// and x = scale (offset + r) exactly (scale is a power of 2, and nothing
// under- or overflows). Whatever differs between a placed fit and the fit of
// r is then the library's own doing. One rounding is left that no
// placement avoids: a result that is itself a location (the mean, xi, a
// sample quantile) is a double at the magnitude of the offset, and is
// allowed 2^-52 of that magnitude.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "curves/curve_table.hpp"
#include "curves/long_double_moments.hpp"
#include "korvath_curves.h"
#include "korvath_data.h"

namespace {

using namespace curves_test;

const double kOffsets[] = {0.0, 5e7, 1e9, 1e12};
const int kScaleExponents[] = {0, -664, 664};

enum class Noise { normal, gamma };

struct Sample {
  Noise noise;
  std::size_t n;
  unsigned seed;
  std::string name;
};

void PrintTo(const Sample& s, std::ostream* os) { *os << s.name; }

std::vector<Sample> samples() {
  std::vector<Sample> out;
  for (Noise noise : {Noise::normal, Noise::gamma}) {
    for (std::size_t n : {std::size_t{400}, std::size_t{20000}}) {
      for (unsigned seed : {20261225u, 7u}) {
        out.push_back(
            {noise, n, seed,
             std::string(noise == Noise::normal ? "normal" : "gamma") + "_n" +
                 std::to_string(n) + "_seed" + std::to_string(seed)});
      }
    }
  }
  return out;
}

std::vector<double> noise(const Sample& s) {
  std::mt19937_64 rng(s.seed);
  std::vector<double> v(s.n);
  if (s.noise == Noise::normal) {
    std::normal_distribution<double> d(0.0, 1.0);
    for (double& x : v) x = d(rng);
  } else {
    std::gamma_distribution<double> d(2.0, 1.0);  // skew 1.41, kurt 6: SB
    for (double& x : v) x = d(rng);
  }
  return v;
}

// What the comparisons found: the worst error of each quantity in units of
// its tolerance, printed at the end.
struct Worst {
  double moments = 0, shape = 0, location = 0, ks = 0;
  void add(double& w, double e) { w = std::max(w, e); }
};

// |got - want| in units of tol (0 when equal).
double units(long double got, long double want, double tol) {
  const long double d = std::fabs(got - want);
  return d == 0 ? 0 : static_cast<double>(d / tol);
}

// Compares a placed fit, read back in the units of the noise, with the fit
// of the reference sample: the family, the shape (gamma and delta, 1e-6 of
// their size, at least 1), the location and scale (1e-6 of the sample sd or
// of the parameter's size, beyond the rounding of xi and lambda at the
// magnitude of the placed data), and the KS statistic of each fit on its
// own data (1e-6, beyond what the rounding of xi moves it by).
void compare_fits(const std::string& where, const korvath_curve& placed,
                  const korvath_curve& ref, double offset, double scale,
                  double sd, const std::vector<double>& x,
                  const std::vector<double>& r, Worst& worst) {
  ASSERT_EQ(placed.family, ref.family)
      << where << ": placed " << describe(placed) << ", unplaced "
      << describe(ref);
  const standard_curve s =
      standardise(placed, static_cast<long double>(offset) * scale, scale);
  const standard_curve t = standardise(ref, 0.0L, 1.0L);
  const std::string both =
      where + ": placed " + describe(placed) + ", unplaced " + describe(ref);
  const long double shape_got[2] = {s.gamma, s.delta};
  const long double shape_want[2] = {t.gamma, t.delta};
  for (int k = 0; k < 2; ++k) {
    const double tol = 1e-6 * static_cast<double>(std::max<long double>(
                                  1, std::fabs(shape_want[k])));
    const double e = units(shape_got[k], shape_want[k], tol);
    EXPECT_LE(e, 1) << both << (k == 0 ? " (gamma)" : " (delta)");
    worst.add(worst.shape, e);
  }
  // xi (and lambda where it is a location or a scale): the placed value is
  // a double at the magnitude |xi| (|lambda|), read back by offset and scale
  const bool lambda_is_location = placed.family == KORVATH_TWO_POINT;
  const bool lambda_is_scale =
      placed.family == KORVATH_SU || placed.family == KORVATH_SB;
  struct Loc {
    long double got, want;
    double magnitude;  // of the placed parameter, in noise units
  };
  std::vector<Loc> locs = {{s.xi, t.xi, std::fabs(placed.xi) / scale}};
  if (lambda_is_location || lambda_is_scale) {
    locs.push_back({s.lambda, t.lambda, std::fabs(placed.lambda) / scale});
  }
  for (const Loc& l : locs) {
    const double tol =
        1e-6 * std::max(sd, static_cast<double>(std::fabs(l.want))) +
        std::ldexp(l.magnitude, -51);
    const double e = units(l.got, l.want, tol);
    EXPECT_LE(e, 1) << both << " (location or scale " << show(l.got)
                    << " against " << show(l.want) << ")";
    worst.add(worst.location, e);
  }
  if (placed.family == KORVATH_TWO_POINT) return;
  korvath_gof gp, gr;
  ASSERT_EQ(
      korvath_goodness_of_fit(&placed, x.data(), x.size(), 1, nullptr, &gp),
      KORVATH_OK)
      << both << ": " << gp.message;
  ASSERT_EQ(korvath_goodness_of_fit(&ref, r.data(), r.size(), 1, nullptr, &gr),
            KORVATH_OK)
      << both << ": " << gr.message;
  // The placed curve's xi (its location) is a double at the magnitude of
  // the placed data: rounding it moves the normal scores by up to that
  // rounding times the density, below 1 / sd for these curves.
  const double ks_tol =
      1e-6 + std::ldexp(std::fabs(placed.xi) / scale, -52) / sd;
  const double e = units(gp.ks, gr.ks, ks_tol);
  EXPECT_LE(e, 1) << both << ": KS D " << show(gp.ks) << " against "
                  << show(gr.ks);
  worst.add(worst.ks, e);
}

// The sample quantiles of the percentile fit, by the midpoint rule of
// korvath_data.h: the sorted values at h = n p + 1/2 (interpolated, held at
// the ends), p = Phi(-3z), Phi(-z), Phi(z), Phi(3z) for z = 0.524, in long
// double. The tolerance of a double evaluation: a few ulps of the quantile,
// and for a p of the library's own that differs from this one in the last
// digit, 1e-12 of the gap between the two neighbours.
struct Quantile {
  long double value;
  double tolerance;
};

std::vector<Quantile> hazen_quantiles(std::vector<double> x) {
  std::sort(x.begin(), x.end());
  const long double z = KORVATH_PERCENTILE_Z;
  std::vector<Quantile> out;
  for (long double zk : {-3 * z, -z, z, 3 * z}) {
    const long double p = 0.5L * std::erfc(-zk / std::sqrt(2.0L));
    const long double h = x.size() * p + 0.5L;
    const std::size_t k = static_cast<std::size_t>(std::floor(h));  // 1-based
    const long double f = h - k;
    const double lo = x[k - 1], hi = x[k];
    out.push_back({lo + f * (static_cast<long double>(hi) - lo),
                   4 * std::ldexp(std::max(std::fabs(lo), std::fabs(hi)), -52) +
                       1e-12 * (hi - lo)});
  }
  return out;
}

bool fitted(int status) {
  return status == KORVATH_OK || status == KORVATH_W_SUBSTITUTE;
}

class DataFitScale : public ::testing::TestWithParam<Sample> {};

TEST_P(DataFitScale, FitsInTheDataUnits) {
  const Sample& smp = GetParam();
  const std::vector<double> base = noise(smp);
  Worst worst;
  double worst_quantile = 0;
  int placements = 0;
  for (double offset : kOffsets) {
    // the reference: the noise as the offset keeps it
    std::vector<double> r(base.size());
    for (std::size_t i = 0; i < r.size(); ++i) {
      r[i] = (offset + base[i]) - offset;
    }
    korvath_sample ms{};
    ASSERT_EQ(
        korvath_sample_moments(r.data(), nullptr, r.size(), KORVATH_PLAIN, &ms),
        KORVATH_OK)
        << ms.message;
    const korvath_moments& mr = ms.moments;
    korvath_data_fit ref_fit[2], ref_pct;
    for (int exact = 0; exact < 2; ++exact) {
      std::memset(&ref_fit[exact], 0, sizeof ref_fit[exact]);
      ASSERT_TRUE(fitted(korvath_fit_data_moments(
          r.data(), nullptr, r.size(), KORVATH_PLAIN, exact, &ref_fit[exact])))
          << ref_fit[exact].message;
    }
    std::memset(&ref_pct, 0, sizeof ref_pct);
    ASSERT_TRUE(fitted(
        korvath_fit_data_percentiles(r.data(), r.size(), 0, nullptr, &ref_pct)))
        << ref_pct.message;

    for (int e2 : kScaleExponents) {
      if (offset == 0 && e2 == 0) continue;  // the reference itself
      ++placements;
      const double scale = std::ldexp(1.0, e2);
      std::vector<double> x(r.size());
      for (std::size_t i = 0; i < x.size(); ++i) x[i] = (offset + r[i]) * scale;
      char buf[96];
      std::snprintf(buf, sizeof buf, "offset %g, scale 2^%d", offset, e2);
      const std::string where = smp.name + ", " + buf;

      // sample moments: the location to the rounding at the offset, the
      // rest to 1e-12 (the library's own error is about 1e-13)
      korvath_sample mp{};
      ASSERT_EQ(korvath_sample_moments(x.data(), nullptr, x.size(),
                                       KORVATH_PLAIN, &mp),
                KORVATH_OK)
          << where << ": " << mp.message;
      const korvath_moments& m = mp.moments;
      const long double mean =
          static_cast<long double>(m.mean) / scale - offset;
      double e = units(mean, mr.mean,
                       1e-12 * mr.sd + std::ldexp(std::fabs(offset), -52));
      EXPECT_LE(e, 1) << where << ": mean " << show(m.mean);
      worst.add(worst.moments, e);
      e = units(m.sd / scale, mr.sd, 1e-12 * mr.sd);
      EXPECT_LE(e, 1) << where << ": sd " << show(m.sd);
      worst.add(worst.moments, e);
      e = units(m.skew, mr.skew, 1e-12 * std::max(1.0, std::fabs(mr.skew)));
      EXPECT_LE(e, 1) << where << ": skew " << show(m.skew) << " against "
                      << show(mr.skew);
      worst.add(worst.moments, e);
      e = units(m.kurt, mr.kurt, 1e-12 * mr.kurt);
      EXPECT_LE(e, 1) << where << ": kurt " << show(m.kurt) << " against "
                      << show(mr.kurt);
      worst.add(worst.moments, e);
      EXPECT_EQ(mp.count, ms.count) << where;
      EXPECT_EQ(mp.min / scale - offset, ms.min) << where;
      EXPECT_EQ(mp.max / scale - offset, ms.max) << where;

      // the moment fits, by jnsn_ and exact, against those of the reference
      for (int exact = 0; exact < 2; ++exact) {
        korvath_data_fit f;
        std::memset(&f, 0, sizeof f);
        const int status = korvath_fit_data_moments(x.data(), nullptr, x.size(),
                                                    KORVATH_PLAIN, exact, &f);
        ASSERT_EQ(status, ref_fit[exact].status) << where << ": " << f.message;
        EXPECT_EQ(f.converged, ref_fit[exact].converged) << where;
        compare_fits(where + (exact ? ", exact moment fit" : ", moment fit"),
                     f.curve, ref_fit[exact].curve, offset, scale, mr.sd, x, r,
                     worst);
      }

      // The percentile fit. Its four sample quantiles are locations, each
      // a double at the magnitude of the placed data: at an offset of 1e12
      // they keep the noise to 1e-4, and the fitted shape moves with them
      // (by 4e-4 of gamma for the normal sample of 400). So: the quantiles
      // it used are those of the placed data (by the midpoint rule here)
      // and those of the reference placed, to their rounding; and the
      // curve is the one the same four quantiles, taken back to the units
      // of the noise, give there.
      korvath_data_fit f;
      std::memset(&f, 0, sizeof f);
      ASSERT_EQ(
          korvath_fit_data_percentiles(x.data(), x.size(), 0, nullptr, &f),
          ref_pct.status)
          << where << ": " << f.message;
      const std::vector<Quantile> hq = hazen_quantiles(x);
      double unplaced_q[4];
      for (int k = 0; k < 4; ++k) {
        e = units(f.quantiles[k], hq[k].value, hq[k].tolerance);
        EXPECT_LE(e, 1) << where << ": quantile " << k << " "
                        << show(f.quantiles[k]) << ", midpoint rule "
                        << show(static_cast<double>(hq[k].value));
        worst_quantile = std::max(worst_quantile, e);
        unplaced_q[k] = f.quantiles[k] / scale - offset;  // exact
        e = units(unplaced_q[k], ref_pct.quantiles[k],
                  std::ldexp(std::fabs(offset), -51) +
                      1e-12 * (ref_pct.quantiles[3] - ref_pct.quantiles[0]));
        EXPECT_LE(e, 1) << where << ": quantile " << k << " "
                        << show(unplaced_q[k]) << " against the reference's "
                        << show(ref_pct.quantiles[k]);
        worst_quantile = std::max(worst_quantile, e);
      }
      korvath_data_fit same_q;
      std::memset(&same_q, 0, sizeof same_q);
      ASSERT_TRUE(fitted(korvath_fit_quantiles(unplaced_q, f.z, &same_q)))
          << where << ": " << same_q.message;
      compare_fits(where + ", percentile fit", f.curve, same_q.curve, offset,
                   scale, mr.sd, x, r, worst);
    }
  }
  std::printf(
      "  %-26s %d placements; worst in units of the tolerance: moments "
      "%.3g, shape %.3g, location %.3g, KS %.3g, quantiles %.3g\n",
      smp.name.c_str(), placements, worst.moments, worst.shape, worst.location,
      worst.ks, worst_quantile);
}

INSTANTIATE_TEST_SUITE_P(Samples, DataFitScale, ::testing::ValuesIn(samples()),
                         [](const ::testing::TestParamInfo<Sample>& info) {
                           return info.param.name;
                         });

}  // namespace
