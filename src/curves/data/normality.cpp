// SPDX-License-Identifier: MIT
// korvath_normality_test: the Anderson-Darling test of normality with the
// mean and variance estimated from the sample.
//
// A^2 is that of the normal curve at the sample's mean and sd (divisor
// n - 1; the mean kept as a distance from the first value), formed by
// korvath_goodness_of_fit; estimating the two parameters
// shrinks it, and the modified statistic A* = A^2 (1 + 0.75/n + 2.25/n^2)
// has, for every n >= 8, nearly the distribution whose upper tail D'Agostino
// and Stephens (Goodness-of-Fit Techniques, Dekker 1986, table 4.9) give in
// four pieces.
#include <algorithm>
#include <cmath>

#include "curves/data/data.hpp"

namespace korvath::data {
namespace {

// P(A* > a) for the composite normal null.
double pvalue(double a) {
  // The last piece turns at a = 5.709 / (2 * 0.0186); beyond, its least.
  a = std::min(a, 5.709 / (2 * 0.0186));
  if (a < 0.2) return -std::expm1(-13.436 + 101.14 * a - 223.73 * a * a);
  if (a < 0.34) return -std::expm1(-8.318 + 42.796 * a - 59.938 * a * a);
  if (a < 0.6) return std::exp(0.9177 - 4.279 * a - 1.38 * a * a);
  return std::exp(1.2937 - 5.709 * a + 0.0186 * a * a);
}

int normality(const double* x, std::size_t n, double* work,
              korvath_normality* out) {
  *out = korvath_normality{};
  out->mean = out->sd = out->ad = out->ad_modified = out->pvalue = NAN;
  out->count = static_cast<double>(n);
  auto fail = [&](int status) {
    out->status = status;
    return status;
  };
  if (const int status = check_values(x, n, out->message);
      status != KORVATH_OK) {
    return fail(status);
  }
  if (n < 8) {
    say(out->message, "%zu value%s: the normality test needs at least 8", n,
        n == 1 ? "" : "s");
    return fail(KORVATH_E_ARGUMENT);
  }
  korvath_sample m;
  if (korvath_sample_moments(x, nullptr, n, KORVATH_PLAIN, &m) != KORVATH_OK) {
    say(out->message, "%s", m.message);
    return fail(m.status);
  }
  const double count = static_cast<double>(n);
  out->mean = m.moments.mean;
  out->sd = m.moments.sd * std::sqrt(count / (count - 1));
  // The normal curve about the first value, its mean as the compensated
  // mean of the distances from it: the double nearest the mean of 1e9 +
  // 1e-3 N(0, 1) is 1e-4 sd away from it, which would move A^2 by 3e-4.
  // (Halves, so that values spanning the double range keep finite
  // distances.)
  Sum offset;
  for (std::size_t i = 0; i < n; ++i) offset.add(0.5 * x[i] - 0.5 * x[0]);
  const double gamma = -2 * ((offset.value() / count) / out->sd);
  const korvath_curve normal{KORVATH_NORMAL, gamma, 1 / out->sd, 0, x[0]};
  if (!std::isfinite(normal.delta) || !std::isfinite(gamma)) {
    say(out->message,
        "sd = %g: the spread is too small (below the least normal double) "
        "or the values too far apart for the test",
        out->sd);
    return fail(KORVATH_E_RANGE);
  }
  korvath_gof g;
  if (korvath_goodness_of_fit(&normal, x, n, 1, work, &g) != KORVATH_OK) {
    say(out->message, "%s", g.message);
    return fail(g.status);
  }
  out->ad = g.ad;
  out->ad_modified = g.ad * (1 + 0.75 / count + 2.25 / (count * count));
  out->pvalue = pvalue(out->ad_modified);
  out->status = KORVATH_OK;
  return KORVATH_OK;
}

}  // namespace
}  // namespace korvath::data

extern "C" int korvath_normality_test(const double* x, std::size_t n,
                                      double* work, korvath_normality* out) {
  if (out == nullptr) return KORVATH_E_ARGUMENT;
  return korvath::data::normality(x, n, work, out);
}
