// SPDX-License-Identifier: MIT
// The fits from data of the curve layer (korvath_data.h) on up to forty raw
// double bit patterns.
//
// An input is four control bytes, four raw doubles of arguments and the data:
//   byte 0  the function (mod 10): 0 korvath_fit_mle (then, on success,
//           korvath_quantile_intervals), 1 korvath_fit_mle_known (and the
//           intervals), 2 korvath_choose_family, 3 korvath_normality_test,
//           4 korvath_johnson_transform, 5 korvath_process_capability,
//           6 korvath_fit_data_moments, 7 korvath_fit_data_percentiles,
//           8 korvath_goodness_of_fit, 9 the intervals of the normal fit
//   byte 1  a family, (byte mod 8) - 1: -1 .. 6, the valid ones among them
//   byte 2  bit 0: a work array of n doubles (else NULL); bits 1-3: a
//           selector of the criterion, estimator, z or level (0 .. 7, the
//           last two invalid or raw); bit 4: exact / fitted; bit 5: weights
//           (the second half of the data); bits 6-7: where the curve of the
//           goodness of fit and of the capability comes from (the moment
//           fit, the percentile fit, the likelihood fit of the family, or
//           the raw curve: the family and the four argument doubles)
//   byte 3  limits: bits 0-1 the raw argument doubles, both ends from the
//           data, the lower end only, the upper end only; bits 2-4 how far
//           from the data (a fraction of their span, negative ones inside);
//           bits 5-6 the capability's target (NaN, raw, the middle); bit 7:
//           moderate data, each bit pattern mapped to a value in [-4, 4),
//           e^[-4, 4) or their quarters (a failed check prints the mapped
//           values); for the transformation bits 0-2 are the table's size
//   then four doubles a0 .. a3 and up to forty doubles of data.
//
// Checked: every status is KORVATH_OK or an error the header documents for
// that function (and the result struct carries it again); a NaN or infinite
// value is never accepted, and gives KORVATH_E_NOT_FINITE when the other
// arguments are good; the data (and weights) are unchanged and read only
// within n (they sit in heap blocks of exactly n doubles, as does the work
// array); messages are terminated. On success every curve passes
// korvath_curve_check, and:
//   likelihood fits: the family asked for, every value strictly inside an
//     SL or SB range (below = above = 0, finite normal scores), lnL finite
//     and equal to korvath_log_likelihood of the curve, AIC = 2k - 2 lnL,
//     BIC = k ln n - 2 lnL; at a maximum the normal scores have mean 0 and
//     sd 1 (the closed-form gamma and delta), no step of a hundredth of a
//     standard error raises lnL, the standard errors of the estimated
//     parameters are finite and >= 0 and the covariance's diagonal is their
//     square; the closed forms of korvath_fit_mle_known recomputed in
//     binary128;
//   intervals: lower <= estimate <= upper within the range, the estimate the
//     curve's quantile, the 50 % interval inside the 95 % one;
//   the choice: the chosen row has the least criterion among the eligible
//     likelihood fits, and its fit in full is the chosen row's;
//   normality: mean and sd, A* and the p-value of the stated formula;
//   the transformation: the grid, the rows written (no more than the table
//     holds), the kept curve the valid row of the largest p-value, every
//     value inside its range;
//   capability: the percentile-method indices from the stated formulas,
//     fractions in [0, 1e6], the observed fractions counted;
//   moment fit: the sample moments recomputed in binary128, the curve's
//     mean and sd those of the sample;
//   percentile fit: the sample quantiles recomputed by the midpoint rule,
//     below and above counted;
//   goodness of fit: D recomputed from the cdf, p-values in [0, 1] (NaN when
//     fitted), A^2 = +inf exactly when a value lies outside the range.
// Every call ends quickly: run.sh gives each input two seconds.
//
// Where the data reach the ends of the double range (a spread beyond
// DBL_MAX / 2 or below 1e-300, sizes whose squares overflow), the checks
// that the library does not meet there are skipped; each place says what
// it leaves out.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "korvath_curves.h"
#include "korvath_data.h"

namespace {

constexpr std::size_t kMaxData = 40;
constexpr std::size_t kHeader = 4 + 4 * 8;
constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

const char* const kNames[] = {
    "fit_mle",           "fit_mle_known",
    "choose_family",     "normality_test",
    "johnson_transform", "process_capability",
    "fit_data_moments",  "fit_data_percentiles",
    "goodness_of_fit",   "intervals of the normal fit"};

// The decoded input, printed by a failed check.
struct Input {
  std::uint8_t control[4];
  double arg[4];
  double data[kMaxData];
  std::size_t n;
};
Input g_in;
const char* g_step = "";

std::uint64_t bits64(double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

void print_double(const char* name, std::size_t k, double v) {
  std::fprintf(stderr, "  %s[%zu] 0x%016llx  %.17g\n", name, k,
               static_cast<unsigned long long>(bits64(v)), v);
}

[[noreturn]] void fail(const char* what, int line) {
  std::fprintf(stderr, "\ncontract violated: %s (data_fuzz.cpp:%d)\n", what,
               line);
  std::fprintf(stderr, "function %s, step %s\ncontrol bytes %u %u %u %u\n",
               kNames[g_in.control[0] % 10], g_step, g_in.control[0],
               g_in.control[1], g_in.control[2], g_in.control[3]);
  for (std::size_t k = 0; k < 4; ++k) print_double("a", k, g_in.arg[k]);
  std::fprintf(stderr, "n %zu\n", g_in.n);
  for (std::size_t k = 0; k < g_in.n; ++k) print_double("x", k, g_in.data[k]);
  std::abort();
}

#define CHECK(condition) ((condition) ? (void)0 : fail(#condition, __LINE__))

bool one_of(int s, std::initializer_list<int> codes) {
  return std::find(codes.begin(), codes.end(), s) != codes.end();
}

bool terminated(const char* message) {
  return std::memchr(message, '\0', 200) != nullptr;
}

// Relative closeness, with an absolute floor.
bool near(double a, double b, double rel, double abs = 0) {
  if (a == b) return true;
  return std::fabs(a - b) <= rel * std::max(std::fabs(a), std::fabs(b)) + abs;
}

// A heap block of exactly n doubles (ASan guards both ends).
struct Block {
  double* p = nullptr;
  std::size_t n = 0;
  Block() = default;
  Block(const double* from, std::size_t count) : n(count) {
    p = static_cast<double*>(std::malloc(std::max<std::size_t>(n, 1) * 8));
    if (from != nullptr && n > 0) std::memcpy(p, from, n * 8);
  }
  explicit Block(std::size_t count) : Block(nullptr, count) {
    for (std::size_t k = 0; k < n; ++k) p[k] = -1.25e77;
  }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  ~Block() { std::free(p); }
};

// Fills a struct with a byte pattern, so that a message left unterminated or
// a field left unwritten shows.
template <class T>
void smear(T* t) {
  std::memset(static_cast<void*>(t), 0xa5, sizeof *t);
}

// Whether two objects hold the same bytes, padding included: a row that a
// call must leave alone keeps every byte of its smear.
bool same_bytes(const void* a, const void* b, std::size_t size) {
  return std::memcmp(a, b, size) == 0;
}

bool all_finite(const double* x, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    if (!std::isfinite(x[k])) return false;
  }
  return true;
}

// The central sums of the sample moments in binary128 (113-bit
// significands, so that a mean of 1e35 with a spread of 1e23 keeps the
// digits that the third and fourth moments need): the count, the mean and
// m2 .. m4 with divisor the count.
using Wide = __float128;

struct Reference {
  Wide count, mean, m2, m3, m4;
};

Reference reference_moments(const double* x, const double* w, std::size_t n) {
  Reference r{0, 0, 0, 0, 0};
  for (std::size_t k = 0; k < n; ++k) {
    const Wide wk = w ? w[k] : 1;
    r.count += wk;
    r.mean += wk * x[k];
  }
  r.mean /= r.count;
  Wide shift = 0;
  for (std::size_t k = 0; k < n; ++k) {
    shift += (w ? w[k] : 1) * (x[k] - r.mean);
  }
  r.mean += shift / r.count;
  for (std::size_t k = 0; k < n; ++k) {
    const Wide wk = w ? w[k] : 1, d = x[k] - r.mean;
    r.m2 += wk * d * d;
    r.m3 += wk * d * d * d;
    r.m4 += wk * d * d * d * d;
  }
  r.m2 /= r.count;
  r.m3 /= r.count;
  r.m4 /= r.count;
  return r;
}

// Where x lies against the range of a valid curve: -1 on or below the lower
// end, +1 on or above the upper end, 0 inside; the SB upper end is the exact
// sum xi + lambda. loose: whether x lies within a few units in the last
// place of an end, where a rounded comparison may go either way.
int side(const korvath_curve& c, double x, bool* loose) {
  *loose = false;
  const auto close = [](double a, double b) {
    return std::fabs(a - b) <=
           8 * std::numeric_limits<double>::epsilon() *
                   std::max(std::fabs(a), std::fabs(b)) +
               8 * std::numeric_limits<double>::denorm_min();
  };
  if (c.family == KORVATH_SL) {
    *loose = close(x, c.xi);
    if (c.lambda > 0) return x <= c.xi ? -1 : 0;
    return x >= c.xi ? 1 : 0;
  }
  if (c.family == KORVATH_SB) {
    const double s = c.xi + c.lambda;
    const double t = s - c.xi;
    const double e = (c.xi - (s - t)) + (c.lambda - t);  // xi + lambda = s + e
    *loose = close(x, c.xi) || close(x, s);
    if (x <= c.xi) return -1;
    if (x > s || (x == s && e <= 0)) return 1;
    return 0;
  }
  return 0;
}

void check_curve(const korvath_curve& c) {
  char message[64];
  CHECK(korvath_curve_check(&c, message, sizeof message) == KORVATH_OK);
}

std::vector<double> scores(const korvath_curve& c, const double* x,
                           std::size_t n) {
  std::vector<double> z(n);
  CHECK(korvath_normal_score(&c, x, z.data(), n) == KORVATH_OK);
  return z;
}

// below and above as counted by a function, against the values' sides: a
// value within rounding of an end may be counted beyond it or not.
void check_counts(const korvath_curve& c, const double* x, std::size_t n,
                  std::size_t below, std::size_t above,
                  const double* weights = nullptr) {
  // a value inside whose normal score overflows (delta h beyond the double
  // range) is counted beyond the end of its sign's side, for every family
  // (reported)
  std::vector<double> z(n, 0.0);
  if (c.family != KORVATH_TWO_POINT) z = scores(c, x, n);
  std::size_t lb = 0, ub = 0, la = 0, ua = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (weights != nullptr && weights[k] == 0) continue;  // left out
    bool loose;
    const int s = side(c, x[k], &loose);
    if (s == 0 && std::isinf(z[k])) {
      (z[k] < 0 ? ub : ua) += 1;
      continue;
    }
    if (!loose) {
      lb += s < 0;
      ub += s < 0;
      la += s > 0;
      ua += s > 0;
      continue;
    }
    // near an end (or, in a range narrower than the rounding, near both)
    ub += 1;
    ua += 1;
  }
  CHECK(below >= lb && below <= ub);
  CHECK(above >= la && above <= ua);
}

int parameters_of(int family) {
  return family == KORVATH_NORMAL ? 2 : family == KORVATH_SL ? 3 : 4;
}

double parameter(const korvath_curve& c, int k) {
  return k == 0 ? c.gamma : k == 1 ? c.delta : k == 2 ? c.lambda : c.xi;
}
void set_parameter(korvath_curve* c, int k, double v) {
  (k == 0 ? c->gamma : k == 1 ? c->delta : k == 2 ? c->lambda : c->xi) = v;
}

// A successful likelihood fit of the data x (k parameters expected).
void check_likelihood(const korvath_likelihood_fit& f, const double* x,
                      std::size_t n, int family, int k) {
  const korvath_curve& c = f.fit.curve;
  check_curve(c);
  CHECK(c.family == family);
  CHECK(f.fit.status == KORVATH_OK && f.fit.method == KORVATH_BY_LIKELIHOOD);
  CHECK(terminated(f.fit.message));
  CHECK(f.parameters == k);
  CHECK(f.fit.sample.count == static_cast<double>(n));
  CHECK(f.fit.sample.min == *std::min_element(x, x + n));
  CHECK(f.fit.sample.max == *std::max_element(x, x + n));
  CHECK(f.fit.below == 0 && f.fit.above == 0);
  for (std::size_t i = 0; i < n; ++i) {
    bool loose;
    CHECK(side(c, x[i], &loose) == 0 || loose);
  }
  // data spanning more than half the double range: a distance from the
  // threshold overflows, the fit succeeds with lnL = -inf (reported)
  if (f.fit.sample.max - f.fit.sample.min >
      std::numeric_limits<double>::max() / 2) {
    return;
  }
  const std::vector<double> z = scores(c, x, n);
  for (double v : z) CHECK(std::isfinite(v));

  CHECK(std::isfinite(f.log_likelihood));
  double lnl;
  CHECK(korvath_log_likelihood(&c, x, nullptr, n, &lnl) == KORVATH_OK);
  CHECK(near(lnl, f.log_likelihood, 1e-9, 1e-9));
  const double scale = 1e-12 * (1 + std::fabs(f.log_likelihood));
  CHECK(near(f.aic, 2.0 * k - 2 * f.log_likelihood, 0, scale));
  CHECK(near(f.bic, k * std::log(static_cast<double>(n)) - 2 * f.log_likelihood,
             1e-12, scale));
  CHECK(one_of(f.estimator,
               {KORVATH_BY_MAXIMUM, KORVATH_BY_SPACINGS, KORVATH_BY_LIMIT}));
  CHECK(f.iterations >= 0);
  int estimated = 0;
  for (int j = 0; j < 4; ++j) {
    CHECK(f.estimated[j] == 0 || f.estimated[j] == 1);
    estimated += f.estimated[j];
  }
  // a fit by spacings or toward a limit marks no parameter as estimated
  // (reported; the header says which were estimated in every case)
  CHECK(estimated == k ||
        (f.estimator != KORVATH_BY_MAXIMUM && estimated == 0));
  if (f.estimator != KORVATH_BY_MAXIMUM) {
    for (int j = 0; j < 4; ++j) {
      if (f.estimated[j]) CHECK(std::isnan(f.standard_error[j]));
    }
    return;
  }
  // the closed-form gamma and delta: the scores are a standard normal sample
  long double mean = 0, m2 = 0;
  for (double v : z) mean += v;
  mean /= n;
  for (double v : z) m2 += (v - mean) * (v - mean);
  const double sd = std::sqrt(static_cast<double>(m2 / n));
  // to the rounding of gamma and h, and of xi and lambda: what a unit in the
  // last place of either moves the scores by
  double moved = 0;
  for (int j : {2, 3, -2, -3}) {
    korvath_curve next = c;
    set_parameter(
        &next, std::abs(j),
        std::nextafter(parameter(c, std::abs(j)), j > 0 ? inf : -inf));
    if (korvath_curve_check(&next, nullptr, 0) != KORVATH_OK) continue;
    const std::vector<double> z1 = scores(next, x, n);
    for (std::size_t i = 0; i < n; ++i) {
      if (std::isfinite(z1[i]))
        moved = std::max(moved, std::fabs(z1[i] - z[i]));
    }
  }
  const double tol =
      1e-7 +
      1e3 * std::numeric_limits<double>::epsilon() * (std::fabs(c.gamma) + 1) +
      4 * moved;
  CHECK(std::fabs(static_cast<double>(mean)) <= tol);
  CHECK(std::fabs(sd - 1) <= tol);
  // standard errors and covariance, where the variances of the location
  // and scale (the square of the data's size) are doubles: beyond that the
  // covariance overflows or underflows (reported)
  const double size =
      std::max(std::fabs(f.fit.sample.min), std::fabs(f.fit.sample.max));
  const double spread = f.fit.sample.max - f.fit.sample.min;
  if (!(size < 1e150 && spread > 1e-150)) return;
  for (int j = 0; j < 4; ++j) {
    const double se = f.standard_error[j];
    if (!f.estimated[j]) {
      CHECK(se == 0);
      for (int i = 0; i < 4; ++i) {
        CHECK(f.covariance[4 * j + i] == 0 && f.covariance[4 * i + j] == 0);
      }
      continue;
    }
    CHECK(std::isfinite(se) && se >= 0);
    CHECK(near(f.covariance[std::size_t{5} * j], se * se, 1e-9));
  }
  // no small step raises the likelihood (a maximum), for a fit with room
  // around it: a step of a hundredth of a standard error changes lnL by
  // about 5e-5 at a maximum
  for (int j = 0; j < 4; ++j) {
    if (!f.estimated[j]) continue;
    for (double sign : {-1.0, 1.0}) {
      korvath_curve stepped = c;
      const double step = 0.01 * f.standard_error[j];
      set_parameter(&stepped, j, parameter(c, j) + sign * step);
      if (parameter(stepped, j) == parameter(c, j)) continue;
      double l2;
      if (korvath_log_likelihood(&stepped, x, nullptr, n, &l2) != KORVATH_OK) {
        continue;
      }
      // beyond the rounding of xi and lambda: their nearest doubles leave
      // the scores' mean off 0 by up to moved, which a step in delta or
      // gamma may take back, n moved^2 at most
      const double slack = static_cast<double>(n) * moved * moved;
      CHECK(!(l2 > f.log_likelihood + 1e-7 * (1 + std::fabs(lnl)) + slack));
    }
  }
}

// The range of a valid curve, closed.
void range(const korvath_curve& c, double* lo, double* hi) {
  *lo = -inf;
  *hi = inf;
  if (c.family == KORVATH_SL) {
    (c.lambda > 0 ? *lo : *hi) = c.xi;
  } else if (c.family == KORVATH_SB) {
    *lo = c.xi;
    *hi = std::nextafter(c.xi + c.lambda, inf);
  } else if (c.family == KORVATH_TWO_POINT) {
    *lo = std::min(c.xi, c.lambda);
    *hi = std::max(c.xi, c.lambda);
  }
}

// The intervals of a likelihood fit that succeeded.
void check_intervals(const korvath_likelihood_fit& f, std::uint8_t sel,
                     double raw_level, double raw_p) {
  g_step = "quantile_intervals";
  const double levels[8] = {0.95, 0.5, 0.99, 1e-6, 0.999999, raw_level, 0, 1};
  const double level = levels[sel & 7];
  std::vector<double> p = {0, 1e-12, 0.00135, 0.25, 0.5, 0.9, 1 - 1e-12, 1};
  if (sel & 8) p.push_back(raw_p);
  const std::size_t np = p.size();
  Block pb(p.data(), np), est(np), lo(np), hi(np);
  const int s =
      korvath_quantile_intervals(&f, pb.p, np, level, est.p, lo.p, hi.p);
  CHECK(std::memcmp(pb.p, p.data(), np * 8) == 0);
  bool good_p = true;
  for (double v : p) good_p = good_p && v >= 0 && v <= 1;
  const bool good = level > 0 && level < 1 && good_p;
  bool has_se = f.estimator == KORVATH_BY_MAXIMUM;
  for (int j = 0; j < 4; ++j) {
    if (f.estimated[j]) has_se = has_se && std::isfinite(f.standard_error[j]);
  }
  CHECK(one_of(s, {KORVATH_OK, KORVATH_E_ARGUMENT}));
  if (!good || f.estimator != KORVATH_BY_MAXIMUM) {
    CHECK(s == KORVATH_E_ARGUMENT);
    return;
  }
  // where the data's scale squared is not a double the covariance is not
  // either, and the intervals are NaN or refused (reported)
  const double size =
      std::max(std::fabs(f.fit.sample.min), std::fabs(f.fit.sample.max));
  if (!(size < 1e150 && f.fit.sample.max - f.fit.sample.min > 1e-150)) return;
  if (has_se) CHECK(s == KORVATH_OK);
  if (s != KORVATH_OK) return;
  const korvath_curve& c = f.fit.curve;
  double rlo, rhi;
  range(c, &rlo, &rhi);
  std::vector<double> q(np);
  CHECK(korvath_ppf(&c, p.data(), q.data(), np) == KORVATH_OK);
  for (std::size_t k = 0; k < np; ++k) {
    CHECK(near(est.p[k], q[k], 1e-12, 1e-300));
    if (p[k] == 0 || p[k] == 1) {
      CHECK(std::isnan(lo.p[k]) && std::isnan(hi.p[k]));
      continue;
    }
    CHECK(!std::isnan(lo.p[k]) && !std::isnan(hi.p[k]));
    CHECK(lo.p[k] <= est.p[k] && est.p[k] <= hi.p[k]);
    CHECK(lo.p[k] >= rlo && hi.p[k] <= rhi);
  }
  // a narrower level gives a nested interval
  if (level > 0.5) {
    Block lo2(np), hi2(np);
    CHECK(korvath_quantile_intervals(&f, pb.p, np, 0.5, nullptr, lo2.p,
                                     hi2.p) == KORVATH_OK);
    for (std::size_t k = 0; k < np; ++k) {
      if (p[k] == 0 || p[k] == 1) continue;
      CHECK(lo2.p[k] >= lo.p[k] && hi2.p[k] <= hi.p[k]);
    }
  }
}

// Both ends of a range or a pair of limits, from the control byte.
void limits(std::uint8_t b, const double* arg, const double* x, std::size_t n,
            double* lower, double* upper) {
  const double fractions[8] = {0, 1e-12, 1e-3, 0.1, 0.5, 2, -0.1, -0.4};
  const double f = fractions[(b >> 2) & 7];
  double mn = inf, mx = -inf;
  for (std::size_t k = 0; k < n; ++k) {
    mn = std::min(mn, x[k]);
    mx = std::max(mx, x[k]);
  }
  const double span = mx - mn;
  const double lo = mn - f * span, hi = mx + f * span;
  switch (b & 3) {
    case 0:
      *lower = arg[0];
      *upper = arg[1];
      break;
    case 1:
      *lower = lo;
      *upper = hi;
      break;
    case 2:
      *lower = lo;
      *upper = nan;
      break;
    default:
      *lower = nan;
      *upper = hi;
      break;
  }
}

// ---- the functions ----

void fuzz_mle(const double* x, std::size_t n, int family, bool use_work,
              std::uint8_t sel, const double* arg) {
  Block work(use_work ? n : 0);
  korvath_likelihood_fit f;
  smear(&f);
  const int s = korvath_fit_mle(x, n, family, use_work ? work.p : nullptr, &f);
  CHECK(one_of(s, {KORVATH_OK, KORVATH_E_ARGUMENT, KORVATH_E_NOT_FINITE,
                   KORVATH_E_NO_CURVE}));
  CHECK(f.fit.status == s && terminated(f.fit.message));
  const bool family_ok = family >= KORVATH_SL && family <= KORVATH_NORMAL;
  const bool args_ok = family_ok && n >= (family == KORVATH_NORMAL ? 2u : 5u);
  const bool finite = all_finite(x, n);
  if (!finite) {
    CHECK(args_ok ? s == KORVATH_E_NOT_FINITE
                  : one_of(s, {KORVATH_E_NOT_FINITE, KORVATH_E_ARGUMENT}));
  }
  if (finite) CHECK(s != KORVATH_E_NOT_FINITE);
  if (!args_ok) CHECK(s != KORVATH_OK);
  if (s != KORVATH_OK) return;
  check_likelihood(f, x, n, family, parameters_of(family));
  check_intervals(f, sel, arg[3], arg[2]);
}

void fuzz_mle_known(const double* x, std::size_t n, int family,
                    std::uint8_t sel, std::uint8_t lim, const double* arg) {
  double lower, upper;
  limits(lim, arg, x, n, &lower, &upper);
  if (family == KORVATH_SL) {
    // one bound only, the other infinite (both from the data: one made
    // infinite, or NaN, a bad argument)
    if ((lim & 3) == 1) {
      (sel & 1 ? upper : lower) = (sel & 2) ? nan : (sel & 1 ? inf : -inf);
    } else if ((lim & 3) == 2) {
      upper = inf;
    } else if ((lim & 3) == 3) {
      lower = -inf;
    }
  }
  korvath_likelihood_fit f;
  smear(&f);
  const int s = korvath_fit_mle_known(x, n, family, lower, upper, &f);
  CHECK(one_of(s, {KORVATH_OK, KORVATH_E_ARGUMENT, KORVATH_E_NOT_FINITE,
                   KORVATH_E_NO_CURVE}));
  CHECK(f.fit.status == s && terminated(f.fit.message));
  bool bounds_ok = false;
  if (family == KORVATH_NORMAL) {
    bounds_ok = true;
  } else if (family == KORVATH_SL) {
    bounds_ok = (std::isfinite(lower) && upper == inf) ||
                (lower == -inf && std::isfinite(upper));
  } else if (family == KORVATH_SB) {
    // (a range wider than the doubles is refused too, which the header
    // does not say)
    bounds_ok = std::isfinite(lower) && std::isfinite(upper) && lower < upper &&
                std::isfinite(upper - lower);
  }
  const bool args_ok = bounds_ok && n >= 2;
  const bool finite = all_finite(x, n);
  if (!finite) {
    // a finite value beyond a bound is a bad argument too
    bool beyond = false;
    for (std::size_t k = 0; k < n; ++k) {
      if (family != KORVATH_NORMAL && std::isfinite(x[k]) &&
          (x[k] <= lower || x[k] >= upper)) {
        beyond = true;
      }
    }
    CHECK(args_ok && !beyond
              ? s == KORVATH_E_NOT_FINITE
              : one_of(s, {KORVATH_E_NOT_FINITE, KORVATH_E_ARGUMENT}));
  }
  if (finite) CHECK(s != KORVATH_E_NOT_FINITE);
  if (!args_ok) CHECK(s != KORVATH_OK);
  if (s != KORVATH_OK) return;
  check_likelihood(f, x, n, family, 2);
  const korvath_curve& c = f.fit.curve;
  // the closed forms, in binary128; e bounds the error of the library's h
  // in double: a value within d of an SB end carries the rounding of the
  // distance from the other end, about eps (|x| + |bounds|) / d
  std::vector<Wide> h(n);
  constexpr double eps = std::numeric_limits<double>::epsilon();
  double e = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const Wide v = x[k];
    if (family == KORVATH_NORMAL) {
      h[k] = v;
    } else if (family == KORVATH_SL) {
      const double t = std::isfinite(lower) ? lower : upper;
      h[k] = std::log(std::fabs(static_cast<long double>(v - t)));
      e = std::max(e, 4 * eps);
    } else {
      const Wide a = v - lower, b = static_cast<Wide>(upper) - v;
      h[k] = std::log(static_cast<long double>(a)) -
             std::log(static_cast<long double>(b));
      const double d = static_cast<double>(std::min(a, b));
      e = std::max(
          e, 4 * eps * (std::fabs(x[k]) + std::fabs(lower) + std::fabs(upper)) /
                 d);
    }
  }
  Wide wmean = 0, wm2 = 0;
  for (Wide v : h) wmean += v;
  wmean /= n;
  for (Wide v : h) wm2 += (v - wmean) * (v - wmean);
  const long double mean = static_cast<long double>(wmean);
  const long double delta = 1 / std::sqrt(static_cast<long double>(wm2) /
                                          static_cast<long double>(n));
  const double rel = 1e-9 + 2 * e * static_cast<double>(delta);
  CHECK(near(c.delta, static_cast<double>(delta), rel));
  if (family == KORVATH_NORMAL) {
    CHECK(c.gamma == 0);
    CHECK(near(c.xi, static_cast<double>(mean), 1e-12,
               1e-9 / static_cast<double>(delta)));
  } else {
    CHECK(near(c.gamma, static_cast<double>(-delta * mean), rel,
               1e-9 + static_cast<double>(delta) * e));
    if (family == KORVATH_SL) {
      CHECK(c.lambda == (std::isfinite(lower) ? 1 : -1));
      CHECK(c.xi == (std::isfinite(lower) ? lower : upper));
    } else {
      CHECK(c.xi == lower);
      CHECK(near(c.lambda, upper - lower, 1e-15));
    }
  }
  check_intervals(f, sel >> 2, arg[3], arg[2]);
}

void fuzz_choose(const double* x, std::size_t n, bool use_work,
                 std::uint8_t sel) {
  const int criteria[8] = {0, 1, 0, 1, 0, 1, 2, -1};
  const int criterion = criteria[sel & 7];
  Block work(use_work ? n : 0);
  korvath_choice ch;
  smear(&ch);
  const int s =
      korvath_choose_family(x, n, criterion, use_work ? work.p : nullptr, &ch);
  CHECK(one_of(s, {KORVATH_OK, KORVATH_E_ARGUMENT, KORVATH_E_NOT_FINITE,
                   KORVATH_E_NO_CURVE}));
  CHECK(ch.status == s && terminated(ch.message));
  const bool args_ok = n >= 5 && (criterion == 0 || criterion == 1);
  const bool finite = all_finite(x, n);
  if (!finite) {
    CHECK(args_ok ? s == KORVATH_E_NOT_FINITE
                  : one_of(s, {KORVATH_E_NOT_FINITE, KORVATH_E_ARGUMENT}));
  }
  if (finite) CHECK(s != KORVATH_E_NOT_FINITE);
  if (!args_ok) CHECK(s != KORVATH_OK);
  if (s != KORVATH_OK) return;
  CHECK(ch.rows == KORVATH_CHOICE_ROWS && ch.criterion == criterion);
  CHECK(ch.chosen >= 0 && ch.chosen < 4);
  const int families[4] = {KORVATH_NORMAL, KORVATH_SL, KORVATH_SU, KORVATH_SB};
  bool any_maximum = false;
  for (int r = 0; r < KORVATH_CHOICE_ROWS; ++r) {
    const korvath_candidate& t = ch.table[r];
    CHECK(
        one_of(t.status, {KORVATH_OK, KORVATH_W_SUBSTITUTE, KORVATH_E_ARGUMENT,
                          KORVATH_E_NO_CURVE, KORVATH_E_RANGE,
                          KORVATH_E_IMPOSSIBLE, KORVATH_E_NOT_FINITE}));
    if (r < 4) {
      CHECK(t.method == KORVATH_BY_LIKELIHOOD);
      if (t.status == KORVATH_OK) {
        CHECK(t.curve.family == families[r]);
        if (t.estimator != KORVATH_BY_SPACINGS) any_maximum = true;
      }
    }
    if (t.status != KORVATH_OK && t.status != KORVATH_W_SUBSTITUTE) {
      CHECK(std::isnan(t.log_likelihood) && std::isnan(t.aic));
      continue;
    }
    check_curve(t.curve);
    CHECK(!std::isnan(t.log_likelihood) && t.log_likelihood < inf);
    if (std::isfinite(t.log_likelihood)) {
      CHECK(
          near(t.aic, 2.0 * t.parameters - 2 * t.log_likelihood, 1e-12, 1e-12));
    }
    // a two-point curve has no normal scores, so no KS and AD figures
    if (t.curve.family == KORVATH_TWO_POINT) {
      CHECK(std::isnan(t.ks) && std::isnan(t.ad));
    } else {
      CHECK(t.ks >= 0 && t.ks <= 1);
      CHECK(t.ad >= 0);
    }
    check_counts(t.curve, x, n, t.below, t.above);
  }
  // the chosen row: the least criterion among the eligible likelihood fits
  const korvath_candidate& best = ch.table[ch.chosen];
  CHECK(best.status == KORVATH_OK);
  if (any_maximum) CHECK(best.estimator != KORVATH_BY_SPACINGS);
  const auto figure = [&](const korvath_candidate& t) {
    return criterion == KORVATH_BIC ? t.bic : t.aic;
  };
  for (int r = 0; r < 4; ++r) {
    const korvath_candidate& t = ch.table[r];
    if (t.status != KORVATH_OK) continue;
    if (any_maximum && t.estimator == KORVATH_BY_SPACINGS) continue;
    CHECK(figure(best) <= figure(t));
  }
  CHECK(ch.best.fit.curve.family == best.curve.family &&
        bits64(ch.best.fit.curve.gamma) == bits64(best.curve.gamma) &&
        bits64(ch.best.fit.curve.delta) == bits64(best.curve.delta) &&
        bits64(ch.best.fit.curve.lambda) == bits64(best.curve.lambda) &&
        bits64(ch.best.fit.curve.xi) == bits64(best.curve.xi));
  g_step = "the chosen fit";
  check_likelihood(ch.best, x, n, best.curve.family,
                   parameters_of(best.curve.family));
}

// The p-value of A* by the piecewise formula of the header.
double normality_pvalue(double a) {
  a = std::min(a, 153.47);
  if (a < 0.2) return 1 - std::exp(-13.436 + 101.14 * a - 223.73 * a * a);
  if (a < 0.34) return 1 - std::exp(-8.318 + 42.796 * a - 59.938 * a * a);
  if (a < 0.6) return std::exp(0.9177 - 4.279 * a - 1.38 * a * a);
  return std::exp(1.2937 - 5.709 * a + 0.0186 * a * a);
}

// Data whose sd's reciprocal overflows, or whose sum of distances from the
// first value does: the normality test refuses them as an invalid normal
// curve (delta or gamma infinite), or a spread of a few subnormals as out of
// range, statuses its header does not name (reported).
bool extreme_spread(const double* x, std::size_t n) {
  if (n == 0) return false;
  const auto [lo, hi] = std::minmax_element(x, x + n);
  const double size = std::max(std::fabs(*lo), std::fabs(*hi));
  return *hi - *lo < 1e-300 || size > 1e306 / static_cast<double>(n);
}

bool no_spread(const double* x, std::size_t n) {
  for (std::size_t k = 1; k < n; ++k) {
    if (x[k] != x[0]) return false;
  }
  return true;
}

void check_normality(const korvath_normality& t, const double* x,
                     std::size_t n) {
  CHECK(t.count == static_cast<double>(n));
  const Reference r = reference_moments(x, nullptr, n);
  const double mean = static_cast<double>(r.mean);
  const double sd = static_cast<double>(
      std::sqrt(static_cast<long double>(r.m2) * n / (n - 1)));
  CHECK(near(t.mean, mean, 1e-14, 1e-9 * sd));
  CHECK(near(t.sd, sd, 1e-9));
  CHECK(t.ad >= 0 && !std::isnan(t.ad));
  const double nn = static_cast<double>(n);
  CHECK(near(t.ad_modified, t.ad * (1 + 0.75 / nn + 2.25 / (nn * nn)), 1e-14));
  CHECK(t.pvalue >= 0 && t.pvalue <= 1);
  if (std::isfinite(t.ad_modified)) {
    CHECK(near(t.pvalue, std::clamp(normality_pvalue(t.ad_modified), 0.0, 1.0),
               1e-9, 1e-300));
  }
}

void fuzz_normality(const double* x, std::size_t n, bool use_work) {
  Block work(use_work ? n : 0);
  korvath_normality t;
  smear(&t);
  const int s = korvath_normality_test(x, n, use_work ? work.p : nullptr, &t);
  CHECK(
      one_of(s, {KORVATH_OK, KORVATH_E_ARGUMENT, KORVATH_E_NOT_FINITE}) ||
      (one_of(s, {KORVATH_E_CURVE, KORVATH_E_RANGE}) && extreme_spread(x, n)));
  CHECK(t.status == s && terminated(t.message));
  const bool args_ok = n >= 8;
  const bool finite = all_finite(x, n);
  if (!finite) {
    CHECK(args_ok ? s == KORVATH_E_NOT_FINITE
                  : one_of(s, {KORVATH_E_NOT_FINITE, KORVATH_E_ARGUMENT}));
  }
  if (finite) CHECK(s != KORVATH_E_NOT_FINITE);
  if (!args_ok || no_spread(x, n)) CHECK(s != KORVATH_OK);
  if (s != KORVATH_OK) return;
  check_normality(t, x, n);
}

void fuzz_transform(const double* x, std::size_t n, std::uint8_t sel,
                    std::uint8_t lim) {
  const double criteria[8] = {0, 0.1, 0.05, 0.5, 0.999, 0.01, 1.0, -0.1};
  const double criterion = criteria[sel & 7];
  const std::size_t table_size = lim & 7;
  std::vector<korvath_transform_row> table(8);
  for (auto& row : table) smear(&row);
  korvath_transform_row untouched;
  smear(&untouched);
  korvath_transformation t;
  smear(&t);
  const int s = korvath_johnson_transform(
      x, n, criterion, 0.3, 0.9, 0.1, nullptr,
      table_size ? table.data() : nullptr, table_size, &t);
  CHECK(
      one_of(s, {KORVATH_OK, KORVATH_E_ARGUMENT, KORVATH_E_NOT_FINITE}) ||
      (one_of(s, {KORVATH_E_CURVE, KORVATH_E_RANGE}) && extreme_spread(x, n)));
  CHECK(t.status == s && terminated(t.message));
  const bool args_ok = n >= 8 && criterion >= 0 && criterion < 1;
  const bool finite = all_finite(x, n);
  if (!finite) {
    CHECK(args_ok ? s == KORVATH_E_NOT_FINITE
                  : one_of(s, {KORVATH_E_NOT_FINITE, KORVATH_E_ARGUMENT}));
  }
  if (finite) CHECK(s != KORVATH_E_NOT_FINITE);
  if (!args_ok || no_spread(x, n)) CHECK(s != KORVATH_OK);
  if (s != KORVATH_OK) {
    for (const auto& row : table) {
      CHECK(same_bytes(&row, &untouched, sizeof row));
    }
    return;
  }
  const double crit = criterion == 0 ? 0.10 : criterion;
  CHECK(t.criterion == crit);
  CHECK(t.candidates == 6 || t.candidates == 7);
  CHECK(t.valid <= t.candidates);
  const std::size_t written = std::min(table_size, t.candidates);
  for (std::size_t r = written; r < table.size(); ++r) {
    CHECK(same_bytes(&table[r], &untouched, sizeof untouched));
  }
  std::size_t valid = 0;
  double best_p = -1;
  for (std::size_t r = 0; r < written; ++r) {
    const korvath_transform_row& row = table[r];
    CHECK(near(row.z, 0.3 + 0.1 * static_cast<double>(r), 1e-12));
    CHECK(row.valid == 0 || row.valid == 1);
    if (!row.valid) {
      CHECK(std::isnan(row.ad) && std::isnan(row.pvalue));
      continue;
    }
    ++valid;
    check_curve(row.curve);
    CHECK(row.pvalue >= 0 && row.pvalue <= 1 && row.ad >= 0);
    best_p = std::max(best_p, row.pvalue);
    for (double v : scores(row.curve, x, n)) CHECK(std::isfinite(v));
  }
  if (written == t.candidates) CHECK(valid == t.valid);
  // the data's own test
  korvath_normality before;
  CHECK(korvath_normality_test(x, n, nullptr, &before) == KORVATH_OK);
  CHECK(bits64(t.ad_before) == bits64(before.ad) &&
        bits64(t.p_before) == bits64(before.pvalue));
  CHECK(t.needed == (t.p_before >= crit ? 0 : 1));
  if (t.valid == 0) {
    CHECK(t.curve.family == -1);
    CHECK(t.adequate == 0);
    return;
  }
  check_curve(t.curve);
  CHECK(t.p_after >= 0 && t.p_after <= 1 && t.ad_after >= 0);
  CHECK(t.adequate == (t.p_after >= crit ? 1 : 0));
  for (double v : scores(t.curve, x, n)) CHECK(std::isfinite(v));
  if (written == t.candidates) CHECK(t.p_after == best_p);
}

// The curve of the goodness of fit and the capability, from the source bits:
// false when none could be had.
bool source_curve(int source, const double* x, std::size_t n, int family,
                  const double* arg, korvath_curve* c) {
  switch (source) {
    case 0: {
      korvath_data_fit f;
      if (korvath_fit_data_moments(x, nullptr, n, KORVATH_PLAIN, 0, &f) >
          KORVATH_W_SUBSTITUTE) {
        return false;
      }
      *c = f.curve;
      return true;
    }
    case 1: {
      korvath_data_fit f;
      if (korvath_fit_data_percentiles(x, n, 0, nullptr, &f) != KORVATH_OK) {
        return false;
      }
      *c = f.curve;
      return true;
    }
    case 2: {
      korvath_likelihood_fit f;
      if (korvath_fit_mle(x, n, family, nullptr, &f) != KORVATH_OK) {
        return false;
      }
      *c = f.fit.curve;
      return true;
    }
    default:
      c->family = family;
      c->gamma = arg[0];
      c->delta = arg[1];
      c->lambda = arg[2];
      c->xi = arg[3];
      return true;
  }
}

void fuzz_capability(const double* x, std::size_t n, int family,
                     std::uint8_t sel, std::uint8_t lim, const double* arg) {
  korvath_curve c;
  g_step = "the curve";
  if (!source_curve(sel >> 6, x, n, family, arg, &c)) return;
  g_step = "process_capability";
  double lsl, usl;
  limits(lim, arg, x, n, &lsl, &usl);
  const double target = (lim & 0x20)   ? nan
                        : (lim & 0x40) ? arg[2]
                                       : (lsl + usl) / 2;
  korvath_capability t;
  smear(&t);
  const int s = korvath_process_capability(&c, x, n, lsl, usl, target, &t);
  CHECK(one_of(s, {KORVATH_OK, KORVATH_E_CURVE, KORVATH_E_NO_TRANSFORM,
                   KORVATH_E_NOT_FINITE, KORVATH_E_ARGUMENT}));
  CHECK(t.status == s && terminated(t.message));
  const bool curve_ok = korvath_curve_check(&c, nullptr, 0) == KORVATH_OK;
  // an infinite limit or target is not ruled on by the header
  const bool infinite =
      std::isinf(lsl) || std::isinf(usl) || std::isinf(target);
  const bool limits_ok =
      !(std::isnan(lsl) && std::isnan(usl)) && !(lsl >= usl) && !infinite;
  const bool args_ok =
      curve_ok && c.family != KORVATH_TWO_POINT && limits_ok && n >= 2;
  if (!curve_ok) CHECK(s == KORVATH_E_CURVE || s == KORVATH_E_ARGUMENT);
  const bool finite = all_finite(x, n);
  if (!finite) {
    CHECK(args_ok ? s == KORVATH_E_NOT_FINITE
                  : one_of(s, {KORVATH_E_NOT_FINITE, KORVATH_E_ARGUMENT,
                               KORVATH_E_CURVE, KORVATH_E_NO_TRANSFORM}));
  }
  if (finite && !infinite) CHECK(s != KORVATH_E_NOT_FINITE);
  if (!args_ok) CHECK(s != KORVATH_OK);
  if (s != KORVATH_OK) return;
  CHECK(t.count == static_cast<double>(n));
  // in order, to a few units of the least subnormal: the quantiles of a
  // curve with a subnormal lambda round to multiples of it (ten units out
  // of order measured, reported)
  const double slack = 16 * std::numeric_limits<double>::denorm_min();
  CHECK(t.x_lower <= t.x_median + slack && t.x_median <= t.x_upper + slack);
  const double width = t.x_upper - t.x_lower;
  if (!std::isnan(lsl) && !std::isnan(usl) && std::isfinite(width) &&
      width > 0) {
    // to the rounding of the two points, which the width magnifies
    const double rounding = 4 * std::numeric_limits<double>::epsilon() *
                            (std::fabs(t.x_upper) + std::fabs(t.x_lower)) /
                            width;
    CHECK(near(t.pp, (usl - lsl) / width, 1e-12 + rounding, 1e-300));
  }
  if (std::isnan(lsl)) CHECK(std::isnan(t.ppl) && std::isnan(t.pp));
  if (std::isnan(usl)) CHECK(std::isnan(t.ppu) && std::isnan(t.pp));
  if (!std::isnan(t.ppl) && !std::isnan(t.ppu)) {
    CHECK(t.ppk == std::min(t.ppl, t.ppu));
  }
  for (double v : {t.ppm_below, t.ppm_above, t.ppm_outside, t.observed_below,
                   t.observed_above, t.observed_outside}) {
    // (the sum of the two expected tails may round a unit above 1e6:
    // reported)
    CHECK(std::isnan(v) || (v >= 0 && v <= 1e6 * (1 + 4e-16)));
  }
  // the observed fractions: values below lsl and above usl, either way on
  // a limit
  std::size_t lt = 0, le = 0, gt = 0, ge = 0;
  for (std::size_t k = 0; k < n; ++k) {
    lt += x[k] < lsl;
    le += x[k] <= lsl;
    gt += x[k] > usl;
    ge += x[k] >= usl;
  }
  const double per = 1e6 / static_cast<double>(n);
  if (!std::isnan(lsl)) {
    CHECK(t.observed_below >= lt * per * (1 - 1e-12) &&
          t.observed_below <= le * per * (1 + 1e-12));
  }
  if (!std::isnan(usl)) {
    CHECK(t.observed_above >= gt * per * (1 - 1e-12) &&
          t.observed_above <= ge * per * (1 + 1e-12));
  }
}

void fuzz_moments(const double* data, std::size_t n, std::uint8_t sel) {
  const int estimators[8] = {0, 1, 0, 1, 0, 1, 2, -1};
  const int estimator = estimators[(sel >> 1) & 7];
  const int exact = (sel >> 4) & 1;
  const bool weighted = (sel >> 5) & 1;
  // the weights, the second half of the data, in a block of their own
  const std::size_t nv = weighted ? n / 2 : n;
  const Block xb(data, nv), wb(data + nv, weighted ? nv : 0);
  const double* x = xb.p;
  const double* w = weighted ? wb.p : nullptr;
  korvath_data_fit f;
  smear(&f);
  const int s = korvath_fit_data_moments(x, w, nv, estimator, exact, &f);
  CHECK(one_of(s, {KORVATH_OK, KORVATH_W_SUBSTITUTE, KORVATH_E_ARGUMENT,
                   KORVATH_E_NOT_FINITE, KORVATH_E_RANGE, KORVATH_E_IMPOSSIBLE,
                   KORVATH_E_NEGATIVE_KURT, KORVATH_E_NO_CURVE}));
  CHECK(f.status == s && terminated(f.message));
  bool weights_ok = true;
  std::size_t positive = nv;
  double weight_sum = static_cast<double>(nv);
  if (w) {
    positive = 0;
    weight_sum = 0;
    for (std::size_t k = 0; k < nv; ++k) {
      weights_ok = weights_ok && std::isfinite(w[k]) && w[k] >= 0;
      positive += w[k] > 0;
      weight_sum += w[k];
    }
  }
  const bool args_ok = (estimator == 0 || estimator == 1) && weights_ok &&
                       positive >= 4 && (estimator == 0 || weight_sum > 3);
  const bool finite = all_finite(x, nv);
  if (!finite) {
    CHECK(args_ok ? s == KORVATH_E_NOT_FINITE
                  : one_of(s, {KORVATH_E_NOT_FINITE, KORVATH_E_ARGUMENT}));
  }
  if (finite) CHECK(s != KORVATH_E_NOT_FINITE);
  if (!args_ok) CHECK(s != KORVATH_OK && s != KORVATH_W_SUBSTITUTE);
  // the plain moments are those of a distribution: always a curve
  if (estimator == KORVATH_PLAIN) {
    CHECK(!one_of(s, {KORVATH_E_IMPOSSIBLE, KORVATH_E_NEGATIVE_KURT}));
  }
  if (s != KORVATH_OK && s != KORVATH_W_SUBSTITUTE) return;
  CHECK(f.method == KORVATH_BY_MOMENTS);
  check_curve(f.curve);
  const korvath_sample& m = f.sample;
  CHECK(m.estimator == estimator);
  CHECK(std::isfinite(m.moments.mean) && std::isfinite(m.moments.sd) &&
        std::isfinite(m.moments.skew) && std::isfinite(m.moments.kurt));
  // the moments, where the long double sums hold them
  const Reference r = reference_moments(x, w, nv);
  // subnormal weights hold a few bits only, and their products with the
  // values underflow: the moments lose digits (1e-8 measured, reported)
  bool subnormal_weight = false;
  for (std::size_t k = 0; w != nullptr && k < nv; ++k) {
    subnormal_weight = subnormal_weight || (w[k] > 0 && !std::isnormal(w[k]));
  }
  CHECK(near(m.count, static_cast<double>(r.count), 1e-15));
  // the ratios in long double, from the central sums
  const long double m2 = static_cast<long double>(r.m2),
                    m3 = static_cast<long double>(r.m3),
                    m4 = static_cast<long double>(r.m4);
  const long double sd = std::sqrt(m2);
  if (!subnormal_weight && std::isfinite(static_cast<double>(m4)) && m2 > 0 &&
      std::isnormal(static_cast<double>(m4))) {
    const long double g1 = m3 / (m2 * sd), b2 = m4 / (m2 * m2);
    double want_sd = static_cast<double>(sd), skew = static_cast<double>(g1),
           kurt = static_cast<double>(b2);
    if (estimator == KORVATH_CORRECTED) {
      const long double c = static_cast<long double>(r.count);
      want_sd = static_cast<double>(std::sqrt(m2 * c / (c - 1)));
      skew = static_cast<double>(g1 * std::sqrt(c * (c - 1)) / (c - 2));
      kurt = static_cast<double>(
          ((c + 1) * (b2 - 3) + 6) * (c - 1) / ((c - 2) * (c - 3)) + 3);
    }
    CHECK(near(m.moments.mean, static_cast<double>(r.mean), 1e-14,
               1e-12 * want_sd));
    // (weights that differ by 1e38 cost digits: 2e-11 measured, reported)
    CHECK(near(m.moments.sd, want_sd, w ? 1e-9 : 1e-12));
    CHECK(near(m.moments.skew, skew, 1e-9, 1e-9));
    CHECK(near(m.moments.kurt, kurt, 1e-9, 1e-9));
    if (estimator == KORVATH_PLAIN) {
      CHECK(m.moments.kurt >= m.moments.skew * m.moments.skew + 1 - 1e-9);
    }
  }
  check_counts(f.curve, x, nv, f.below, f.above, w);
  // the curve has the sample's mean and sd
  if (s == KORVATH_OK && f.curve.family != KORVATH_TWO_POINT) {
    korvath_moments cm;
    CHECK(korvath_curve_moments(&f.curve, &cm) == KORVATH_OK);
    CHECK(near(cm.mean, m.moments.mean, 1e-12, 1e-6 * m.moments.sd));
    CHECK(near(cm.sd, m.moments.sd, 1e-6));
  }
}

void sorted_quantiles(const double* x, std::size_t n, const double* p,
                      double* q) {
  std::vector<double> s(x, x + n);
  std::sort(s.begin(), s.end());
  for (int k = 0; k < 4; ++k) {
    const double h = static_cast<double>(n) * p[k] + 0.5;
    if (h <= 1) {
      q[k] = s[0];
    } else if (h >= static_cast<double>(n)) {
      q[k] = s[n - 1];
    } else {
      const auto i = static_cast<std::size_t>(h);
      const double f = h - static_cast<double>(i);
      q[k] = s[i - 1] + f * (s[i] - s[i - 1]);
    }
  }
}

void fuzz_percentiles(const double* x, std::size_t n, bool use_work,
                      std::uint8_t sel, const double* arg) {
  const double zs[8] = {0, 0.524, 0.3, 1.0, 5.0 / 3, 1e-3, arg[0], 2.0};
  const double z = zs[(sel >> 1) & 7];
  Block work(use_work ? n : 0);
  korvath_data_fit f;
  smear(&f);
  const int s =
      korvath_fit_data_percentiles(x, n, z, use_work ? work.p : nullptr, &f);
  // KORVATH_E_NO_CURVE where the ratio overflows (reported: the header
  // names only the other two errors)
  CHECK(one_of(s, {KORVATH_OK, KORVATH_E_ARGUMENT, KORVATH_E_NOT_FINITE,
                   KORVATH_E_NO_CURVE}));
  CHECK(f.status == s && terminated(f.message));
  const bool args_ok = n >= 4 && std::isfinite(z) && z >= 0 && 3 * z <= 5;
  const bool finite = all_finite(x, n);
  if (!finite) {
    CHECK(args_ok ? s == KORVATH_E_NOT_FINITE
                  : one_of(s, {KORVATH_E_NOT_FINITE, KORVATH_E_ARGUMENT}));
  }
  if (finite) CHECK(s != KORVATH_E_NOT_FINITE);
  if (!args_ok) CHECK(s != KORVATH_OK);
  if (s != KORVATH_OK) return;
  CHECK(f.method == KORVATH_BY_PERCENTILES);
  check_curve(f.curve);
  const double zz = z == 0 ? KORVATH_PERCENTILE_Z : z;
  CHECK(f.z == zz);
  for (int k = 0; k < 3; ++k) CHECK(f.quantiles[k] < f.quantiles[k + 1]);
  const double p[4] = {korvath_normal_cdf(-3 * zz), korvath_normal_cdf(-zz),
                       korvath_normal_cdf(zz), korvath_normal_cdf(3 * zz)};
  double q[4];
  sorted_quantiles(x, n, p, q);
  const double span = q[3] - q[0];
  for (int k = 0; k < 4; ++k) {
    CHECK(near(f.quantiles[k], q[k], 1e-13, 1e-13 * span));
  }
  check_counts(f.curve, x, n, f.below, f.above);
}

void fuzz_gof(const double* x, std::size_t n, int family, bool use_work,
              std::uint8_t sel, const double* arg) {
  korvath_curve c;
  g_step = "the curve";
  if (!source_curve(sel >> 6, x, n, family, arg, &c)) return;
  g_step = "goodness_of_fit";
  const int fitted = (sel >> 4) & 1;
  Block work(use_work ? n : 0);
  korvath_gof t;
  smear(&t);
  const int s = korvath_goodness_of_fit(&c, x, n, fitted,
                                        use_work ? work.p : nullptr, &t);
  CHECK(one_of(s, {KORVATH_OK, KORVATH_E_CURVE, KORVATH_E_NO_TRANSFORM,
                   KORVATH_E_NOT_FINITE, KORVATH_E_ARGUMENT}));
  CHECK(t.status == s && terminated(t.message));
  const bool curve_ok = korvath_curve_check(&c, nullptr, 0) == KORVATH_OK;
  const bool args_ok = curve_ok && c.family != KORVATH_TWO_POINT && n >= 1;
  if (!curve_ok) CHECK(s == KORVATH_E_CURVE || s == KORVATH_E_ARGUMENT);
  const bool finite = all_finite(x, n);
  if (!finite) {
    CHECK(args_ok ? s == KORVATH_E_NOT_FINITE
                  : one_of(s, {KORVATH_E_NOT_FINITE, KORVATH_E_ARGUMENT,
                               KORVATH_E_CURVE, KORVATH_E_NO_TRANSFORM}));
  }
  if (finite) CHECK(s != KORVATH_E_NOT_FINITE);
  if (!args_ok) CHECK(s != KORVATH_OK);
  if (s != KORVATH_OK) return;
  CHECK(t.count == static_cast<double>(n));
  CHECK(t.ks >= 0 && t.ks <= 1);
  CHECK(t.ad >= 0 && !std::isnan(t.ad));
  if (fitted) {
    CHECK(std::isnan(t.ks_pvalue) && std::isnan(t.ad_pvalue));
  } else {
    CHECK(t.ks_pvalue >= 0 && t.ks_pvalue <= 1);
    CHECK(t.ad_pvalue >= 0 && t.ad_pvalue <= 1);
  }
  check_counts(c, x, n, t.below, t.above);
  if (t.below + t.above > 0) CHECK(t.ad == inf);
  // D from the cdf
  std::vector<double> u(n);
  CHECK(korvath_cdf(&c, x, u.data(), n) == KORVATH_OK);
  std::sort(u.begin(), u.end());
  double d = 0;
  const double nn = static_cast<double>(n);
  for (std::size_t i = 0; i < n; ++i) {
    d = std::max({d, static_cast<double>(i + 1) / nn - u[i],
                  u[i] - static_cast<double>(i) / nn});
  }
  CHECK(near(t.ks, d, 1e-9, 1e-12));
}

// Moderate data from raw bit patterns: the 52 fraction bits give t in
// [-4, 4); the lowest exponent bit makes it skewed (e^t), the next one rounds
// it to a quarter (ties).
void moderate(double* x, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint64_t u = bits64(x[k]);
    double t =
        8 *
        (std::ldexp(static_cast<double>(u & ((1ull << 52) - 1)), -52) - 0.5);
    if ((u >> 52) & 1) t = std::exp(t);
    if ((u >> 53) & 1) t = std::round(4 * t) / 4;
    x[k] = t;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < kHeader) return 0;
  Input& in = g_in;
  std::memcpy(in.control, data, 4);
  std::memcpy(in.arg, data + 4, sizeof in.arg);
  in.n = std::min((size - kHeader) / 8, kMaxData);
  std::memcpy(in.data, data + kHeader, in.n * 8);
  if (in.control[3] & 0x80) moderate(in.data, in.n);
  g_step = kNames[in.control[0] % 10];

  const std::size_t n = in.n;
  const Block x(in.data, n);
  const int family = in.control[1] % 8 - 1;
  const std::uint8_t sel = in.control[2], lim = in.control[3];
  const bool use_work = sel & 1;
  switch (in.control[0] % 10) {
    case 0:
      fuzz_mle(x.p, n, family, use_work, sel >> 1, in.arg);
      break;
    case 1:
      fuzz_mle_known(x.p, n, family, sel >> 1, lim, in.arg);
      break;
    case 2:
      fuzz_choose(x.p, n, use_work, sel >> 1);
      break;
    case 3:
      fuzz_normality(x.p, n, use_work);
      break;
    case 4:
      fuzz_transform(x.p, n, sel >> 1, lim);
      break;
    case 5:
      fuzz_capability(x.p, n, family, sel, lim, in.arg);
      break;
    case 6:
      fuzz_moments(x.p, n, sel);
      break;
    case 7:
      fuzz_percentiles(x.p, n, use_work, sel, in.arg);
      break;
    case 8:
      fuzz_gof(x.p, n, family, use_work, sel, in.arg);
      break;
    default:
      fuzz_mle(x.p, n, KORVATH_NORMAL, use_work, sel >> 1, in.arg);
      break;
  }
  g_step = "the data afterwards";
  CHECK(std::memcmp(x.p, in.data, n * 8) == 0);
  return 0;
}
