// SPDX-License-Identifier: MIT
// The log-likelihood of a curve for data and the maximum-likelihood fit with
// a known range: the sums against 40-digit values and SciPy
// (tests/data/likelihood_truth.txt) and against long-double sums of the
// densities written out here, the closed-form fits against long-double
// means and spreads and against a direct maximisation of the likelihood,
// the recovery of known curves from large samples, weights as frequencies,
// and the errors with their messages.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "korvath_data.h"
#include "support/table.hpp"

namespace {

using ld = long double;
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
const ld ln_sqrt_2pi = 0.918938533204672741780329736405617639861L;

// ln f(x) of a curve, in long double, from each family's density written
// out (outside the range -inf; a two-point curve's log mass).
ld ld_log_density(const korvath_curve& c, double xd) {
  const ld x = xd, g = c.gamma, d = c.delta, lam = c.lambda, xi = c.xi;
  const ld ninf = -std::numeric_limits<ld>::infinity();
  auto ln_phi = [](ld z) { return -z * z / 2 - ln_sqrt_2pi; };
  switch (c.family) {
    case KORVATH_SU: {
      const ld u = (x - xi) / lam;
      return ln_phi(g + d * std::asinh(u)) + std::log(d) - std::log(lam) -
             std::log(std::sqrt(1 + u * u));
    }
    case KORVATH_SB: {
      // (xi - x) + lambda: exact in long double for a value inside.
      const ld a = x - xi, b = (xi - x) + lam;
      if (!(a > 0) || !(b > 0)) return ninf;
      return ln_phi(g + d * std::log(a / b)) + std::log(d) + std::log(lam) -
             std::log(a) - std::log(b);
    }
    case KORVATH_SL: {
      const ld u = lam * (x - xi);
      if (!(u > 0)) return ninf;
      return ln_phi(lam * (g + d * std::log(u))) + std::log(d) - std::log(u);
    }
    case KORVATH_NORMAL:
      return ln_phi(g + d * (x - xi)) + std::log(d);
    default: {  // two-point: mass 1 - delta at xi, delta at lambda
      ld mass = 0;
      if (x == xi) mass += 1 - d;
      if (x == lam && lam != xi) mass += d;
      return mass > 0 ? std::log(mass) : ninf;
    }
  }
}

ld ld_log_likelihood(const korvath_curve& c, const std::vector<double>& x,
                     const std::vector<double>* w = nullptr) {
  ld s = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const ld wi = w == nullptr ? 1 : (*w)[i];
    if (wi != 0) s += wi * ld_log_density(c, x[i]);
  }
  return s;
}

// x(z) for a standard normal z, from each family's inverse written out.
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

std::vector<double> draw(const korvath_curve& c, std::size_t n,
                         std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> normal;
  std::vector<double> x(n);
  for (double& v : x) v = from_z(c, normal(rng));
  return x;
}

// ---- The log-likelihood ----

struct TruthCase {
  std::string name;
  korvath_curve curve;
  double scipy_sum, exact_sum;
  std::vector<double> x;
};

std::vector<TruthCase> truth_cases() {
  // 'case NAME FAMILY gamma delta lambda xi n scipy_sum mpmath_sum', then
  // the n values
  std::vector<TruthCase> out;
  for (const korvath_test::CaseRecord& r :
       korvath_test::read_cases("likelihood_truth.txt", "case", 7)) {
    const korvath_test::Record& head = r.head;
    TruthCase c;
    c.name = head.text(1);
    const std::string& family = head.text(2);
    c.curve.family = family == "SU"   ? KORVATH_SU
                     : family == "SB" ? KORVATH_SB
                     : family == "SL" ? KORVATH_SL
                                      : KORVATH_NORMAL;
    c.curve.gamma = head.number(3);
    c.curve.delta = head.number(4);
    c.curve.lambda = head.number(5);
    c.curve.xi = head.number(6);
    c.scipy_sum = head.number(8);
    c.exact_sum = head.number(9);
    c.x = r.values;
    out.push_back(c);
  }
  return out;
}

TEST(Likelihood, MatchesFortyDigitSumsAndSciPy) {
  const std::vector<TruthCase> all = truth_cases();
  ASSERT_EQ(all.size(), 6u);
  for (const TruthCase& c : all) {
    double s = 0;
    ASSERT_EQ(
        korvath_log_likelihood(&c.curve, c.x.data(), nullptr, c.x.size(), &s),
        KORVATH_OK)
        << c.name;
    EXPECT_NEAR(s, c.exact_sum, 1e-13 * std::fabs(c.exact_sum)) << c.name;
    // SciPy's johnsonsu logpdf loses digits in the far tail (x = -1e4):
    // its sum is 4.5e-8 off there; elsewhere it agrees to rounding.
    EXPECT_NEAR(s, c.scipy_sum,
                (c.name == "su" ? 1e-9 : 1e-13) * std::fabs(c.scipy_sum))
        << c.name;
  }
}

struct CurveCase {
  const char* name;
  korvath_curve curve;
};

void PrintTo(const CurveCase& c, std::ostream* os) { *os << c.name; }

class LikelihoodEveryFamily : public testing::TestWithParam<CurveCase> {};

// Weighted sums of 1000 values drawn from the curve (a two-point curve: its
// two points) against the long-double sum of the densities written out.
TEST_P(LikelihoodEveryFamily, MatchesLongDoubleSum) {
  const korvath_curve& c = GetParam().curve;
  std::vector<double> x;
  if (c.family == KORVATH_TWO_POINT) {
    for (int i = 0; i < 1000; ++i) x.push_back(i % 3 == 0 ? c.xi : c.lambda);
  } else {
    x = draw(c, 1000, 7);
  }
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(0, 3);
  std::vector<double> w(x.size());
  for (double& v : w) v = u(rng);
  w[5] = 0;
  const ld want = ld_log_likelihood(c, x, &w);
  double got = 0;
  ASSERT_EQ(korvath_log_likelihood(&c, x.data(), w.data(), x.size(), &got),
            KORVATH_OK);
  EXPECT_NEAR(got, static_cast<double>(want),
              2e-14 * std::fabs(static_cast<double>(want)) + 1e-300);
  ASSERT_EQ(korvath_log_likelihood(&c, x.data(), nullptr, x.size(), &got),
            KORVATH_OK);
  const double want1 = static_cast<double>(ld_log_likelihood(c, x));
  EXPECT_NEAR(got, want1, 2e-14 * std::fabs(want1));
}

INSTANTIATE_TEST_SUITE_P(
    Curves, LikelihoodEveryFamily,
    testing::Values(CurveCase{"normal", {KORVATH_NORMAL, 0.5, 4, 0, -3}},
                    CurveCase{"normal_far", {KORVATH_NORMAL, 0, 1e3, 0, 1e9}},
                    CurveCase{"sl_lower", {KORVATH_SL, -0.5, 1.5, 1, 2}},
                    CurveCase{"sl_upper", {KORVATH_SL, 0.25, 0.8, -1, 100}},
                    CurveCase{"su", {KORVATH_SU, 0.5, 1.25, 2, 10}},
                    CurveCase{"sb", {KORVATH_SB, -0.5, 0.7, 4, -1}},
                    CurveCase{"sb_far", {KORVATH_SB, 1, 2, 0.01, 1e6}},
                    CurveCase{"two_point",
                              {KORVATH_TWO_POINT, 0, 0.25, 5, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

// A value outside the range (or off the two points) gives -inf, unless its
// weight is 0, which leaves it out.
TEST(Likelihood, OutsideTheRangeIsMinusInfinity) {
  const korvath_curve sl = {KORVATH_SL, 0, 1, 1, 2};
  const korvath_curve sb = {KORVATH_SB, 0, 1, 4, -1};
  const korvath_curve two = {KORVATH_TWO_POINT, 0, 0.25, 5, -1};
  struct Case {
    korvath_curve c;
    std::vector<double> x;
  };
  for (const Case& k :
       {Case{sl, {3, 2.5, 2}}, Case{sl, {3, 1, 4}}, Case{sb, {0, 3, 1}},
        Case{sb, {0, -1, 1}}, Case{two, {5, -1, 0}}}) {
    double s = 0;
    ASSERT_EQ(korvath_log_likelihood(&k.c, k.x.data(), nullptr, 3, &s),
              KORVATH_OK);
    EXPECT_EQ(s, -inf) << k.x[0] << " " << k.x[1] << " " << k.x[2];
    const std::vector<double> w = {1, 1, 0};
    const std::vector<double> w2 = {1, 1};
    const bool last_bad =
        std::isinf(static_cast<double>(ld_log_density(k.c, k.x[2])));
    if (!last_bad) continue;
    double with_zero = 0, without = 0;
    ASSERT_EQ(korvath_log_likelihood(&k.c, k.x.data(), w.data(), 3, &with_zero),
              KORVATH_OK);
    ASSERT_EQ(korvath_log_likelihood(&k.c, k.x.data(), w2.data(), 2, &without),
              KORVATH_OK);
    EXPECT_EQ(with_zero, without);
    EXPECT_TRUE(std::isfinite(without));
  }
}

// Frequency weights: weight 2 is the value twice, weight 3 three times.
TEST(Likelihood, WeightsCountAsRepetitions) {
  const korvath_curve c = {KORVATH_SU, -0.3, 1.1, 1.5, 4};
  const std::vector<double> x = {1.5, 3.25, 4, 9.5, -2};
  const std::vector<double> w = {2, 1, 3, 0, 1};
  std::vector<double> repeated;
  for (std::size_t i = 0; i < x.size(); ++i) {
    for (int k = 0; k < static_cast<int>(w[i]); ++k) repeated.push_back(x[i]);
  }
  double weighted = 0, plain = 0;
  ASSERT_EQ(korvath_log_likelihood(&c, x.data(), w.data(), x.size(), &weighted),
            KORVATH_OK);
  ASSERT_EQ(korvath_log_likelihood(&c, repeated.data(), nullptr,
                                   repeated.size(), &plain),
            KORVATH_OK);
  EXPECT_NEAR(weighted, plain, 1e-14 * std::fabs(plain));
  double none = 1;
  ASSERT_EQ(korvath_log_likelihood(&c, nullptr, nullptr, 0, &none), KORVATH_OK);
  EXPECT_EQ(none, 0);
}

TEST(Likelihood, Errors) {
  const korvath_curve good = {KORVATH_SU, 0, 1, 1, 0};
  const korvath_curve bad = {KORVATH_SU, 0, -1, 1, 0};
  const double x[3] = {1, 2, 3}, x_nan[3] = {1, nan, 3},
               x_inf[3] = {1, 2, -inf};
  const double w_neg[3] = {1, -1, 1}, w_nan[3] = {1, nan, 1},
               w_inf[3] = {inf, 1, 1};
  struct Case {
    const char* what;
    const korvath_curve* c;
    const double *x, *w;
    bool null_out;
    int status;
  } cases[] = {
      {"null curve", nullptr, x, nullptr, false, KORVATH_E_ARGUMENT},
      {"null data", &good, nullptr, nullptr, false, KORVATH_E_ARGUMENT},
      {"null out", &good, x, nullptr, true, KORVATH_E_ARGUMENT},
      {"invalid curve", &bad, x, nullptr, false, KORVATH_E_CURVE},
      {"NaN value", &good, x_nan, nullptr, false, KORVATH_E_NOT_FINITE},
      {"infinite value", &good, x_inf, nullptr, false, KORVATH_E_NOT_FINITE},
      {"negative weight", &good, x, w_neg, false, KORVATH_E_ARGUMENT},
      {"NaN weight", &good, x, w_nan, false, KORVATH_E_ARGUMENT},
      {"infinite weight", &good, x, w_inf, false, KORVATH_E_ARGUMENT},
  };
  for (const Case& k : cases) {
    double out = 42;
    EXPECT_EQ(
        korvath_log_likelihood(k.c, k.x, k.w, 3, k.null_out ? nullptr : &out),
        k.status)
        << k.what;
    EXPECT_EQ(out, 42) << k.what << ": nothing is written on an error";
  }
}

// ---- The maximum-likelihood fit with a known range ----

// A family with its known range and the map h to the normal scale, written
// out here: z = gamma + delta h, ln f = ln phi(z) + ln delta + ln h'.
struct Known {
  const char* name;
  int family;
  double lower, upper;
  korvath_curve truth;  // for the simulations
  std::uint64_t seed;   // of the large sample
};

ld h_of(const Known& k, ld x) {
  switch (k.family) {
    case KORVATH_SL:
      return k.upper == inf ? std::log(x - k.lower) : std::log(k.upper - x);
    case KORVATH_SB:
      return std::log((x - k.lower) / (k.upper - x));
    default:
      return x;
  }
}

ld ln_h_slope(const Known& k, ld x) {
  switch (k.family) {
    case KORVATH_SL:
      return -std::log(std::fabs(x - (k.upper == inf ? k.lower : k.upper)));
    case KORVATH_SB:
      return std::log(static_cast<ld>(k.upper) - k.lower) -
             std::log(x - k.lower) - std::log(k.upper - x);
    default:
      return 0;
  }
}

ld ld_log_l(const Known& k, const std::vector<double>& x, ld g, ld d) {
  ld s = 0;
  for (double v : x) {
    const ld z = g + d * h_of(k, v);
    s += -z * z / 2 - ln_sqrt_2pi + std::log(d) + ln_h_slope(k, v);
  }
  return s;
}

// The maximum over one coordinate of a concave function by golden section.
template <class F>
ld golden_max(F f, ld a, ld b) {
  const ld r = (std::sqrt(5.0L) - 1) / 2;
  ld c = b - r * (b - a), d = a + r * (b - a);
  ld fc = f(c), fd = f(d);
  for (int i = 0; i < 140; ++i) {
    if (fc > fd) {
      b = d, d = c, fd = fc, c = b - r * (b - a), fc = f(c);
    } else {
      a = c, c = d, fc = fd, d = a + r * (b - a), fd = f(d);
    }
  }
  return (a + b) / 2;
}

// (gamma, delta) maximising the likelihood by coordinate ascent from (0, 1);
// the log-likelihood is concave in them, so the ascent reaches the maximum.
void brute_force(const Known& k, const std::vector<double>& x, ld* g, ld* d) {
  *g = 0, *d = 1;
  for (int sweep = 0; sweep < 300; ++sweep) {
    const ld dd = *d;
    *g = golden_max([&](ld t) { return ld_log_l(k, x, t, dd); }, -60, 60);
    const ld gg = *g;
    *d = golden_max([&](ld t) { return ld_log_l(k, x, gg, t); }, 1e-3L, 60);
  }
}

const Known knowns[] = {
    {"normal", KORVATH_NORMAL, nan, nan, {KORVATH_NORMAL, 0, 0.5, 0, 3}, 101},
    {"sl_lower", KORVATH_SL, 2, inf, {KORVATH_SL, -0.5, 1.5, 1, 2}, 102},
    {"sl_upper", KORVATH_SL, -inf, 100, {KORVATH_SL, 0.25, 0.8, -1, 100}, 103},
    {"sb", KORVATH_SB, -1, 3, {KORVATH_SB, -0.5, 0.7, 4, -1}, 104},
    {"sb_skewed", KORVATH_SB, 10, 10.5, {KORVATH_SB, 1.5, 2.5, 0.5, 10}, 105},
};

void PrintTo(const Known& k, std::ostream* os) { *os << k.name; }

class LikelihoodFitKnown : public testing::TestWithParam<Known> {};

// On nine values: the parameters against the long-double mean and spread
// of h, the optimum against a direct maximisation, lnL, AIC and BIC against
// long-double sums.
TEST_P(LikelihoodFitKnown, ClosedFormIsTheMaximum) {
  const Known& k = GetParam();
  const std::vector<double> x = draw(k.truth, 9, 3);
  korvath_likelihood_fit f;
  ASSERT_EQ(
      korvath_fit_mle_known(x.data(), x.size(), k.family, k.lower, k.upper, &f),
      KORVATH_OK)
      << f.fit.message;
  EXPECT_STREQ(f.fit.message, "");
  EXPECT_EQ(f.fit.status, KORVATH_OK);
  EXPECT_EQ(f.fit.method, KORVATH_BY_LIKELIHOOD);
  EXPECT_EQ(f.fit.curve.family, k.family);
  EXPECT_EQ(f.fit.sample.count, 9);
  EXPECT_EQ(f.parameters, 2);
  ld mean = 0, ss = 0;
  for (double v : x) mean += h_of(k, v);
  mean /= x.size();
  for (double v : x) ss += (h_of(k, v) - mean) * (h_of(k, v) - mean);
  const ld delta = 1 / std::sqrt(ss / x.size()), gamma = -delta * mean;
  const korvath_curve& c = f.fit.curve;
  EXPECT_NEAR(c.delta, static_cast<double>(delta), 1e-14 * delta);
  // The normal curve's form: gamma 0 and the origin xi at the mean.
  const double g = k.family == KORVATH_NORMAL ? -c.delta * c.xi : c.gamma;
  EXPECT_NEAR(g, static_cast<double>(gamma), 1e-14 * (1 + std::fabs(gamma)));
  switch (k.family) {
    case KORVATH_NORMAL:
      EXPECT_EQ(c.gamma, 0);
      EXPECT_NEAR(c.xi, static_cast<double>(mean), 1e-15 * std::fabs(mean));
      break;
    case KORVATH_SL:
      EXPECT_EQ(c.lambda, k.upper == inf ? 1 : -1);
      EXPECT_EQ(c.xi, k.upper == inf ? k.lower : k.upper);
      break;
    default:
      EXPECT_EQ(c.xi, k.lower);
      EXPECT_EQ(c.lambda, k.upper - k.lower);
  }
  ld bg, bd;
  brute_force(k, x, &bg, &bd);
  EXPECT_NEAR(g, static_cast<double>(bg), 1e-7 * (1 + std::fabs(bg)));
  EXPECT_NEAR(c.delta, static_cast<double>(bd), 1e-7 * bd);
  const ld ln_l = ld_log_l(k, x, gamma, delta);
  EXPECT_NEAR(f.log_likelihood, static_cast<double>(ln_l),
              1e-13 * std::fabs(ln_l));
  EXPECT_NEAR(f.aic, static_cast<double>(4 - 2 * ln_l), 1e-12);
  EXPECT_NEAR(f.bic, static_cast<double>(2 * std::log(9.0L) - 2 * ln_l), 1e-12);
  double again = 0;
  ASSERT_EQ(korvath_log_likelihood(&c, x.data(), nullptr, x.size(), &again),
            KORVATH_OK);
  EXPECT_EQ(again, f.log_likelihood);
}

// 10^5 values from a known curve: gamma and delta (for the normal curve the
// mean xi) within four standard errors of the truth. With h normal of mean
// -gamma/delta and sd 1/delta: se(delta) = delta / sqrt(2n), se(gamma) =
// sqrt((1 + gamma^2 / 2) / n), se(xi) = 1 / (delta sqrt n).
TEST_P(LikelihoodFitKnown, RecoversTheCurveFromLargeSamples) {
  const Known& k = GetParam();
  const std::size_t n = 100000;
  const std::vector<double> x = draw(k.truth, n, k.seed);
  korvath_likelihood_fit f;
  ASSERT_EQ(korvath_fit_mle_known(x.data(), n, k.family, k.lower, k.upper, &f),
            KORVATH_OK)
      << f.fit.message;
  const korvath_curve& t = k.truth;
  const korvath_curve& c = f.fit.curve;
  const double rn = std::sqrt(static_cast<double>(n));
  const double z_delta = (c.delta - t.delta) / (t.delta / std::sqrt(2.0) / rn);
  const double z_second =
      k.family == KORVATH_NORMAL
          ? (c.xi - t.xi) / (1 / (t.delta * rn))
          : (c.gamma - t.gamma) / (std::sqrt(1 + t.gamma * t.gamma / 2) / rn);
  RecordProperty("delta_se", std::to_string(z_delta));
  RecordProperty("gamma_or_xi_se", std::to_string(z_second));
  EXPECT_LT(std::fabs(z_delta), 4) << c.delta << " vs " << t.delta;
  EXPECT_LT(std::fabs(z_second), 4) << c.gamma << " " << c.xi;
  // The likelihood at the fit is at least that at the true curve.
  double at_truth = 0;
  ASSERT_EQ(korvath_log_likelihood(&t, x.data(), nullptr, n, &at_truth),
            KORVATH_OK);
  EXPECT_GE(f.log_likelihood, at_truth);
  // and exceeds it by about chi^2_2 / 2 (mean 1): below 10 with
  // probability 1 - 5e-5.
  EXPECT_LT(f.log_likelihood - at_truth, 10);
}

INSTANTIATE_TEST_SUITE_P(Families, LikelihoodFitKnown,
                         testing::ValuesIn(knowns), [](const auto& info) {
                           return std::string(info.param.name);
                         });

// A normal sample far from 0 and one near the top of the double range keep
// their digits; an SB value inside the known bounds but beyond the curve's
// end xi + (upper - lower) rounded is refused.
TEST(LikelihoodFitEdges, OffsetsHugeScalesAndTheRoundedUpperEnd) {
  std::vector<double> far = {1e9 + 0.25, 1e9 - 0.5, 1e9 + 1.5, 1e9};
  korvath_likelihood_fit f;
  ASSERT_EQ(korvath_fit_mle_known(far.data(), 4, KORVATH_NORMAL, 0, 0, &f),
            KORVATH_OK);
  EXPECT_EQ(f.fit.curve.xi, 1e9 + 0.3125);
  // The deviations from the mean 0.3125 are -0.0625, -0.8125, 1.1875 and
  // -0.3125: the sd with divisor 4 is sqrt(0.54296875).
  EXPECT_NEAR(f.fit.curve.delta, 1 / std::sqrt(0.54296875), 1e-15);

  std::vector<double> huge = {1e308, -1e308, 1.5e308, -1.7e308};
  ASSERT_EQ(korvath_fit_mle_known(huge.data(), 4, KORVATH_NORMAL, 0, 0, &f),
            KORVATH_OK)
      << f.fit.message;
  ld m = 0, ss = 0;
  for (double v : huge) m += v;
  m /= 4;
  for (double v : huge) ss += (v - m) * (v - m);
  EXPECT_NEAR(f.fit.curve.xi, static_cast<double>(m), 1e-15 * 1e308);
  EXPECT_NEAR(f.fit.curve.delta * static_cast<double>(std::sqrt(ss / 4)), 1,
              1e-15);
  EXPECT_TRUE(std::isfinite(f.log_likelihood));

  // Bounds whose difference rounds down: xi + fl(upper - lower) < upper, by
  // more than the double spacing at upper when |lower| is far larger than
  // upper. The largest double below upper is then inside the bounds but
  // beyond the curve's end; find such bounds.
  double lower = -1000, upper = 0;
  bool found = false;
  for (int i = 1; i < 1000 && !found; ++i) {
    upper = 0.1 + i * 0.0137;
    const double lam = upper - lower;
    const ld end = static_cast<ld>(lower) + lam;
    const double top = std::nextafter(upper, 0.0);
    found = end < upper && !(end > top);  // the curve ends at or below top
  }
  if (found) {
    const double top = std::nextafter(upper, 0.0);
    std::vector<double> x = {(lower + upper) / 2, top, lower + 0.01};
    ASSERT_EQ(korvath_fit_mle_known(x.data(), 3, KORVATH_SB, lower, upper, &f),
              KORVATH_E_ARGUMENT);
    EXPECT_NE(std::string(f.fit.message).find("value 1 "), std::string::npos)
        << f.fit.message;
    EXPECT_NE(std::string(f.fit.message).find("rounding of lambda"),
              std::string::npos)
        << f.fit.message;
  } else {
    ADD_FAILURE() << "no bounds with a rounded-down upper end found";
  }
}

TEST(LikelihoodFitEdges, Errors) {
  const double x[4] = {1, 2, 3, 4};
  const double x_nan[4] = {1, 2, nan, 4};
  const double same[4] = {2.5, 2.5, 2.5, 2.5};
  const double tiny[3] = {1, std::nextafter(1.0, 2.0), 1};
  // A spread of 2e-320: delta = 1 / sd is beyond the double range.
  const double subnormal[3] = {1e-320, -1e-320, 3e-320};
  struct Case {
    const char* what;
    const double* x;
    std::size_t n;
    int family, status;
    double lower, upper;
    const char* message;  // a piece of the message
  } cases[] = {
      {"null data", nullptr, 4, KORVATH_NORMAL, KORVATH_E_ARGUMENT, 0, 0,
       "data pointer is null"},
      {"one value", x, 1, KORVATH_NORMAL, KORVATH_E_ARGUMENT, 0, 0,
       "1 value: the fit needs at least two"},
      {"no value", x, 0, KORVATH_SB, KORVATH_E_ARGUMENT, 0, 5,
       "0 values: the fit needs at least two"},
      {"SU", x, 4, KORVATH_SU, KORVATH_E_ARGUMENT, 0, 5, "family SU"},
      {"two-point", x, 4, KORVATH_TWO_POINT, KORVATH_E_ARGUMENT, 0, 5,
       "family two-point"},
      {"no family", x, 4, 99, KORVATH_E_ARGUMENT, 0, 5, "family 99 is no"},
      {"NaN value", x_nan, 4, KORVATH_SB, KORVATH_E_NOT_FINITE, 0, 5,
       "value 2 is nan"},
      {"SB lower infinite", x, 4, KORVATH_SB, KORVATH_E_ARGUMENT, -inf, 5,
       "lower = -inf"},
      {"SB upper NaN", x, 4, KORVATH_SB, KORVATH_E_ARGUMENT, 0, nan,
       "upper = nan"},
      {"SB not ordered", x, 4, KORVATH_SB, KORVATH_E_ARGUMENT, 5, 0,
       "lower = 5 is not below upper = 0"},
      {"SB equal bounds", x, 4, KORVATH_SB, KORVATH_E_ARGUMENT, 5, 5,
       "not below"},
      {"SB range overflows", x, 4, KORVATH_SB, KORVATH_E_ARGUMENT, -1e308,
       1e308, "upper - lower overflows"},
      {"SB value on the lower bound", x, 4, KORVATH_SB, KORVATH_E_ARGUMENT, 1,
       5, "value 0 = 1 lies on or below the lower bound 1"},
      {"SB value beyond the upper bound", x, 4, KORVATH_SB, KORVATH_E_ARGUMENT,
       0, 3.5, "value 3 = 4 lies on or above the upper bound 3.5"},
      {"SL value on the threshold", x, 4, KORVATH_SL, KORVATH_E_ARGUMENT, 2,
       inf, "value 0 = 1 lies on or below the lower bound 2"},
      {"SL value above an upper threshold", x, 4, KORVATH_SL,
       KORVATH_E_ARGUMENT, -inf, 3,
       "value 2 = 3 lies on or above the upper bound 3"},
      {"SL both bounds", x, 4, KORVATH_SL, KORVATH_E_ARGUMENT, 0, 5,
       "both finite"},
      {"SL no bound", x, 4, KORVATH_SL, KORVATH_E_ARGUMENT, -inf, inf,
       "needs one finite bound"},
      {"SL NaN bound", x, 4, KORVATH_SL, KORVATH_E_ARGUMENT, nan, inf,
       "lower is NaN"},
      {"all equal", same, 4, KORVATH_NORMAL, KORVATH_E_ARGUMENT, 0, 0,
       "all 4 values are equal (2.5)"},
      {"all equal SL", same, 4, KORVATH_SL, KORVATH_E_ARGUMENT, 0, inf,
       "all 4 values are equal"},
      {"delta overflows", subnormal, 3, KORVATH_NORMAL, KORVATH_E_NO_CURVE, 0,
       0, "delta = 1 / sd(h) = inf"},
      {"spread one ulp", tiny, 3, KORVATH_NORMAL, KORVATH_OK, 0, 0, ""},
  };
  for (const Case& k : cases) {
    korvath_likelihood_fit f;
    EXPECT_EQ(korvath_fit_mle_known(k.x, k.n, k.family, k.lower, k.upper, &f),
              k.status)
        << k.what << ": " << f.fit.message;
    EXPECT_EQ(f.fit.status, k.status) << k.what;
    EXPECT_NE(std::string(f.fit.message).find(k.message), std::string::npos)
        << k.what << ": " << f.fit.message;
    if (k.status != KORVATH_OK) {
      EXPECT_TRUE(std::isnan(f.log_likelihood)) << k.what;
    }
  }
  EXPECT_EQ(korvath_fit_mle_known(x, 4, KORVATH_NORMAL, 0, 0, nullptr),
            KORVATH_E_ARGUMENT);
}

}  // namespace

// A known threshold is below the data unless every value lies below it; the
// range so read gives the fit of that side (lambda +1 or -1).
TEST(Likelihood, ThresholdRangeTakesTheSideOfTheData) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> above = {1.5, 2.0, 7.0}, below = {-3.0, -0.5};
  const std::vector<double> both = {-1.0, 2.0};
  double lo = 0, hi = 0;
  ASSERT_EQ(korvath_threshold_range(above.data(), above.size(), 1, &lo, &hi),
            KORVATH_OK);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, inf);
  ASSERT_EQ(korvath_threshold_range(below.data(), below.size(), 0, &lo, &hi),
            KORVATH_OK);
  EXPECT_EQ(lo, -inf);
  EXPECT_EQ(hi, 0);
  korvath_likelihood_fit f;
  ASSERT_EQ(
      korvath_fit_mle_known(below.data(), below.size(), KORVATH_SL, lo, hi, &f),
      KORVATH_OK);
  EXPECT_EQ(f.fit.curve.lambda, -1);
  // Values on both sides: the lower side, which the fit then refuses.
  ASSERT_EQ(korvath_threshold_range(both.data(), both.size(), 0, &lo, &hi),
            KORVATH_OK);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(
      korvath_fit_mle_known(both.data(), both.size(), KORVATH_SL, lo, hi, &f),
      KORVATH_E_ARGUMENT);
  EXPECT_EQ(korvath_threshold_range(above.data(), 3, NAN, &lo, &hi),
            KORVATH_E_ARGUMENT);
  EXPECT_EQ(korvath_threshold_range(above.data(), 3, 1, nullptr, &hi),
            KORVATH_E_ARGUMENT);
}
