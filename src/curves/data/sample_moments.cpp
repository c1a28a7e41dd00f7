// SPDX-License-Identifier: MIT
// korvath_sample_moments: mean, sd, skewness and kurtosis of a sample, with
// optional frequency weights, in one pass over memory.
//
// Method. The data are cut into blocks of B = 1024 values. A block is read
// twice while it sits in the first-level cache: once for its sum (and its
// least and largest value), giving the pilot mean K, once for the sums
// S_k = sum (x - K)^k, k = 1 .. 4, in eight independent lanes each. With
// c = S1 / n_b, the central sums of the block about its exact mean K + c are
//   M2 = S2 - c S1
//   M3 = S3 - 3 c S2 + 2 c^2 S1
//   M4 = S4 - 4 c S3 + 6 c^2 S2 - 3 c^3 S1
// (c is of the order of the rounding error of K, so nothing cancels). Blocks
// are merged pairwise, as in a binary counter, by the exact formulas for the
// union of two samples a and b with n = n_a + n_b and d = mean_b - mean_a
// (Chan, Golub and LeVeque 1979; Pebay 2008):
//   M2 = M2a + M2b + d^2 n_a n_b / n
//   M3 = M3a + M3b + d^3 n_a n_b (n_a - n_b) / n^2
//        + 3 d (n_a M2b - n_b M2a) / n
//   M4 = M4a + M4b + d^4 n_a n_b (n_a^2 - n_a n_b + n_b^2) / n^3
//        + 6 d^2 (n_a^2 M2b + n_b^2 M2a) / n^2 + 4 d (n_a M3b - n_b M3a) / n
// The mean is carried as an unevaluated sum hi + lo of two doubles, so that d
// keeps its digits when the data sit on a large offset (1e9 + noise), and the
// rounding error grows with log(n / B) rather than n.
//
// Scale. The central sums are kept in units of a power of two 2^e near the
// spread (the block's largest distance from its pilot, and in a merge d), so
// that their fourth powers neither overflow nor underflow: a spread of
// 1e-200 or of 1e200 costs nothing, and only values whose distances exceed
// the double range are refused. Powers of two scale exactly.
//
// Measured (tests/curves/data/sample_moments_test.cpp): relative errors below
// 1e-13 in sd, skewness and kurtosis against compensated long-double sums for
// 1e9 + uniform noise, 1e12 + noise of 1e-2, 10^7 normal values, sorted data
// and a leading outlier.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "curves/data/data.hpp"

namespace korvath::data {
namespace {

constexpr std::size_t B = 1024;  // values per block

// Four doubles in one vector; GCC and Clang spell vector code this way on
// every target. The lanes are fixed by the source, so every build and every
// clone of a kernel adds the same numbers in the same order (the SSE2 clone
// does a vector in two halves), and -ffp-contract=off keeps every product
// rounded.
typedef double v4 __attribute__((vector_size(32)));

// (Vectors travel by reference: a vector argument or result would change
// the calling convention between the clones.)
inline void load(v4* v, const double* p) { std::memcpy(v, p, sizeof *v); }

// The block kernels in an AVX2 clone beside the baseline one, chosen when
// the library is loaded (an ELF ifunc); elsewhere only the baseline. Under a
// sanitizer the choice would run before the sanitizer's runtime is set up,
// so sanitized builds keep the baseline alone.
#if defined(__x86_64__) && defined(__ELF__) && \
    !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
#define KORVATH_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KORVATH_CLONES
#endif

// The scale of a group of values without spread.
constexpr int no_spread = -100000;

// The central sums of a group of values about its mean hi + lo, in units of
// 2^e: the sums of (x - mean)^k are m_k 2^(k e).
struct Sums {
  double n = 0;  // count, or sum of weights
  double hi = 0, lo = 0;
  double m2 = 0, m3 = 0, m4 = 0;
  int e = no_spread;
};

// The exponent e with 2^e above a finite spread >= 0, kept where 2^-e is a
// normal double.
int scale_of(double spread) {
  if (!(spread > 0)) return no_spread;
  return std::clamp(std::ilogb(spread) + 1, -1000, 1022);
}

// The sums of s in units of 2^e, e >= s.e.
void rescale(Sums& s, int e) {
  if (s.e == e) return;
  const int f = std::max(s.e - e, -4000);
  s.m2 = std::ldexp(s.m2, 2 * f);
  s.m3 = std::ldexp(s.m3, 3 * f);
  s.m4 = std::ldexp(s.m4, 4 * f);
  s.e = e;
}

// hi + lo = a + b exactly, hi the rounded sum (Knuth's TwoSum).
inline void two_sum(double a, double b, double* hi, double* lo) {
  const double s = a + b;
  const double bb = s - a;
  *lo = (a - (s - bb)) + (b - bb);
  *hi = s;
}

Sums merge(Sums a, Sums b) {
  if (a.n == 0) return b;
  if (b.n == 0) return a;
  const double na = a.n, nb = b.n, n = na + nb;
  // d = mean_b - mean_a; hi_b - hi_a is exact when the means are close.
  const double d_raw = (b.hi - a.hi) + (b.lo - a.lo);
  Sums s;
  s.n = n;
  s.e = std::max({a.e, b.e, scale_of(std::fabs(d_raw))});
  if (!std::isfinite(d_raw)) s.e = 1022;  // the merge overflows: refused
  rescale(a, s.e);
  rescale(b, s.e);
  const double d = std::ldexp(d_raw, -s.e);
  const double dn = d / n;
  s.m2 = a.m2 + b.m2 + d * dn * na * nb;
  s.m3 = a.m3 + b.m3 + d * dn * dn * na * nb * (na - nb) +
         3 * dn * (na * b.m2 - nb * a.m2);
  s.m4 = a.m4 + b.m4 +
         d * dn * dn * dn * na * nb * (na * na - na * nb + nb * nb) +
         6 * dn * dn * (na * na * b.m2 + nb * nb * a.m2) +
         4 * dn * (na * b.m3 - nb * a.m3);
  // mean = hi_a + (lo_a + d n_b / n), renormalised.
  two_sum(a.hi, a.lo + (d_raw / n) * nb, &s.hi, &s.lo);
  return s;
}

// The block's central sums from its raw sums about the pilot K, all in
// units of 2^e.
Sums from_pilot(double n, double K, int e, double S1, double S2, double S3,
                double S4) {
  const double c = S1 / n;
  Sums s;
  s.n = n;
  s.e = e;
  s.m2 = S2 - c * S1;
  s.m3 = S3 - 3 * c * S2 + 2 * c * c * S1;
  s.m4 = S4 - 4 * c * S3 + 6 * c * c * S2 - 3 * c * c * c * S1;
  two_sum(K, std::ldexp(c, e), &s.hi, &s.lo);
  return s;
}

// The pilot mean of a block with a finite sum, or of values whose sum
// overflows, summed at a 2^-11 scale.
double pilot(const double* x, std::size_t nb, double sum) {
  if (std::isfinite(sum)) return sum / static_cast<double>(nb);
  // The distances from the first value, which keep the digits of a narrow
  // spread near the largest doubles; where even they overflow, the sum at a
  // 2^-11 scale.
  double from_first = 0;
  for (std::size_t i = 0; i < nb; ++i) from_first += x[i] - x[0];
  const double k = x[0] + from_first / static_cast<double>(nb);
  if (std::isfinite(k)) return k;
  double scaled = 0;
  for (std::size_t i = 0; i < nb; ++i) scaled += x[i] * 0x1p-11;
  return scaled / static_cast<double>(nb) * 0x1p11;
}

inline double lanes(const v4& a, const v4& b) {
  const v4 s = a + b;
  return (s[0] + s[1]) + (s[2] + s[3]);
}

// One block without weights. False when a value is not finite or the
// distances from the pilot mean overflow.
KORVATH_CLONES
bool block(const double* x, std::size_t nb, Sums* out, double* mn, double* mx) {
  v4 s0 = {0, 0, 0, 0}, s1 = s0;
  v4 lo = {x[0], x[0], x[0], x[0]}, hi = lo;
  std::size_t i = 0;
  for (; i + 8 <= nb; i += 8) {
    v4 a, b;
    load(&a, x + i);
    load(&b, x + i + 4);
    s0 += a;
    s1 += b;
    lo = a < lo ? a : lo;
    hi = a > hi ? a : hi;
    lo = b < lo ? b : lo;
    hi = b > hi ? b : hi;
  }
  double sum = lanes(s0, s1);
  double least = std::min(std::min(lo[0], lo[1]), std::min(lo[2], lo[3]));
  double most = std::max(std::max(hi[0], hi[1]), std::max(hi[2], hi[3]));
  for (; i < nb; ++i) {
    sum += x[i];
    least = std::min(least, x[i]);
    most = std::max(most, x[i]);
  }
  // A sum that is not finite: a value that is not, or values so large that
  // partial sums overflow (to +inf and -inf in different lanes, NaN), which
  // the pilot then takes at a scale.
  if (!std::isfinite(sum) && first_not_finite(x, nb) < nb) return false;
  const double K = pilot(x, nb, sum);
  const double spread = std::max(most - K, K - least);
  if (!std::isfinite(spread)) return false;
  const int scale = scale_of(spread);
  const double u = scale == no_spread ? 1.0 : std::ldexp(1.0, -scale);

  // S_k = sum ((x - K) 2^-e)^k in two vectors of four lanes each.
  const v4 k = {K, K, K, K}, su = {u, u, u, u};
  v4 a1 = {0, 0, 0, 0}, a2 = a1, a3 = a1, a4 = a1;
  v4 b1 = a1, b2 = a1, b3 = a1, b4 = a1;
  i = 0;
  for (; i + 8 <= nb; i += 8) {
    v4 d, e;
    load(&d, x + i);
    load(&e, x + i + 4);
    d = (d - k) * su;
    e = (e - k) * su;
    const v4 dd = d * d, ee = e * e;
    a1 += d;
    a2 += dd;
    a3 += dd * d;
    a4 += dd * dd;
    b1 += e;
    b2 += ee;
    b3 += ee * e;
    b4 += ee * ee;
  }
  double S1 = lanes(a1, b1), S2 = lanes(a2, b2), S3 = lanes(a3, b3),
         S4 = lanes(a4, b4);
  for (; i < nb; ++i) {
    const double d = (x[i] - K) * u, dd = d * d;
    S1 += d;
    S2 += dd;
    S3 += dd * d;
    S4 += dd * dd;
  }
  *out = from_pilot(static_cast<double>(nb), K, scale, S1, S2, S3, S4);
  *mn = least;
  *mx = most;
  return true;
}

// One block with weights (already checked: finite and >= 0). positive
// counts the values of positive weight. False when a sum is not finite.
bool weighted_block(const double* x, const double* w, std::size_t nb, Sums* out,
                    double* mn, double* mx, std::size_t* positive) {
  double W = 0, SW = 0;
  double least = std::numeric_limits<double>::infinity(),
         most = -std::numeric_limits<double>::infinity();
  std::size_t count = 0;
  for (std::size_t i = 0; i < nb; ++i) {
    W += w[i];
    SW += w[i] * x[i];  // a non-finite x makes SW NaN even at weight 0
    if (w[i] > 0) {
      ++count;
      least = std::min(least, x[i]);
      most = std::max(most, x[i]);
    }
  }
  if (!std::isfinite(SW) || !std::isfinite(W)) return false;
  *positive += count;
  if (W == 0) {
    *out = Sums{};
    return true;
  }
  const double K = SW / W;
  const double spread = std::max(most - K, K - least);
  if (!std::isfinite(spread)) return false;
  const int scale = scale_of(spread);
  const double u = scale == no_spread ? 1.0 : std::ldexp(1.0, -scale);
  double S1 = 0, S2 = 0, S3 = 0, S4 = 0;
  for (std::size_t i = 0; i < nb; ++i) {
    if (!(w[i] > 0)) continue;
    const double d = (x[i] - K) * u, wd = w[i] * d, wdd = wd * d;
    S1 += wd;
    S2 += wdd;
    S3 += wdd * d;
    S4 += wdd * d * d;
  }
  *out = from_pilot(W, K, scale, S1, S2, S3, S4);
  *mn = std::min(*mn, least);
  *mx = std::max(*mx, most);
  return true;
}

int fail(korvath_sample* out, int status) {
  out->status = status;
  return status;
}

int sample_moments(const double* x, const double* w, std::size_t n,
                   int estimator, korvath_sample* out) {
  *out = korvath_sample{};
  out->moments = {NAN, NAN, NAN, NAN};
  out->count = 0;
  out->min = out->max = NAN;
  out->estimator = estimator;
  if (x == nullptr && n > 0) {
    say(out->message, "the data pointer is null");
    return fail(out, KORVATH_E_ARGUMENT);
  }
  if (estimator != KORVATH_PLAIN && estimator != KORVATH_CORRECTED) {
    say(out->message,
        "estimator %d is unknown (0 plain g1 and b2, 1 corrected G1 and G2)",
        estimator);
    return fail(out, KORVATH_E_ARGUMENT);
  }
  if (w != nullptr) {
    for (std::size_t i = 0; i < n; ++i) {
      if (!(w[i] >= 0) || w[i] == std::numeric_limits<double>::infinity()) {
        say(out->message,
            "weight %zu is %g: weights must be finite and not negative", i,
            w[i]);
        return fail(out, KORVATH_E_ARGUMENT);
      }
    }
  }

  // The pairwise merge: stack[k] holds 2^level[k] blocks.
  Sums stack[64];
  int level[64];
  int depth = 0;
  double least = std::numeric_limits<double>::infinity(),
         most = -std::numeric_limits<double>::infinity();
  std::size_t positive = 0;
  for (std::size_t start = 0; start < n; start += B) {
    const std::size_t nb = std::min(B, n - start);
    Sums s;
    double mn = std::numeric_limits<double>::infinity(),
           mx = -std::numeric_limits<double>::infinity();
    const bool ok = w == nullptr ? block(x + start, nb, &s, &mn, &mx)
                                 : weighted_block(x + start, w + start, nb, &s,
                                                  &mn, &mx, &positive);
    if (!ok) {
      const std::size_t bad = first_not_finite(x + start, nb);
      if (bad < nb) {
        say(out->message, "value %zu is %g: the data must be finite numbers",
            start + bad, x[start + bad]);
        return fail(out, KORVATH_E_NOT_FINITE);
      }
      if (w != nullptr) {
        double sum = 0;
        for (std::size_t i = start; i < start + nb; ++i) sum += w[i];
        if (!std::isfinite(sum)) {
          say(out->message,
              "the weights near index %zu sum beyond the double range: "
              "scale them down (frequency weights keep their meaning when "
              "divided by a common factor)",
              start);
          return fail(out, KORVATH_E_RANGE);
        }
        say(out->message,
            "the weighted values near index %zu (value times weight) lie "
            "beyond the double range",
            start);
        return fail(out, KORVATH_E_RANGE);
      }
      say(out->message,
          "the values near index %zu lie too far apart for double precision",
          start);
      return fail(out, KORVATH_E_RANGE);
    }
    if (w == nullptr) positive += nb;
    least = std::min(least, mn);
    most = std::max(most, mx);
    int lv = 0;
    while (depth > 0 && level[depth - 1] == lv) {
      s = merge(stack[depth - 1], s);
      --depth;
      ++lv;
    }
    stack[depth] = s;
    level[depth] = lv;
    ++depth;
  }
  Sums total;
  if (depth > 0) {
    total = stack[depth - 1];
    for (int k = depth - 2; k >= 0; --k) total = merge(stack[k], total);
  }

  out->count = total.n;
  if (positive < 4) {
    say(out->message, "%zu value%s%s: the moments need at least four", positive,
        positive == 1 ? "" : "s", w != nullptr ? " of positive weight" : "");
    return fail(out, KORVATH_E_ARGUMENT);
  }
  out->min = least;
  out->max = most;
  if (least == most) {
    say(out->message, "all %zu values equal %g: the spread is zero", positive,
        least);
    return fail(out, KORVATH_E_ARGUMENT);
  }
  const double N = total.n;
  if (estimator == KORVATH_CORRECTED && !(N > 3)) {
    say(out->message,
        "the weights sum to %g: the corrected estimators need more than 3", N);
    return fail(out, KORVATH_E_ARGUMENT);
  }
  // In units of 2^e (total.e): the ratios g1 = m3 / m2^1.5 and
  // b2 = m4 / m2^2 do not depend on them.
  const double m2 = total.m2 / N, m3 = total.m3 / N, m4 = total.m4 / N;
  const double g1 = m3 / (m2 * std::sqrt(m2));
  const double b2 = m4 / (m2 * m2);
  korvath_moments& m = out->moments;
  m.mean = total.hi + total.lo;
  if (estimator == KORVATH_PLAIN) {
    m.sd = std::ldexp(std::sqrt(m2), total.e);
    m.skew = g1;
    // Every sample has b2 >= g1^2 + 1 (equality for two values); rounding
    // can take the computed b2 an ulp below, where no curve exists.
    m.kurt = std::max(b2, g1 * g1 + 1);
  } else {
    // s^2 = M2 / (N - 1); G1 = g1 sqrt(N (N - 1)) / (N - 2);
    // G2 = ((N + 1) (b2 - 3) + 6) (N - 1) / ((N - 2) (N - 3)).
    m.sd = std::ldexp(std::sqrt(total.m2 / (N - 1)), total.e);
    m.skew = g1 * std::sqrt(N * (N - 1)) / (N - 2);
    m.kurt = ((N + 1) * (b2 - 3) + 6) * (N - 1) / ((N - 2) * (N - 3)) + 3;
  }
  if (!(m2 > 0) || !std::isfinite(m.mean) || !std::isfinite(m.sd) ||
      !(m.sd > 0) || !std::isfinite(m.skew) || !std::isfinite(m.kurt)) {
    say(out->message,
        "the values (from %g to %g) lie too far apart for their moments in "
        "double precision",
        least, most);
    m = {NAN, NAN, NAN, NAN};
    return fail(out, KORVATH_E_RANGE);
  }
  out->status = KORVATH_OK;
  return KORVATH_OK;
}

}  // namespace

std::size_t first_not_finite(const double* x, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(x[i])) return i;
  }
  return n;
}

}  // namespace korvath::data

extern "C" int korvath_sample_moments(const double* x, const double* weights,
                                      std::size_t n, int estimator,
                                      korvath_sample* out) {
  if (out == nullptr) return KORVATH_E_ARGUMENT;
  return korvath::data::sample_moments(x, weights, n, estimator, out);
}
