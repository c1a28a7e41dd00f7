// SPDX-License-Identifier: MIT
// korvath_sample_quantiles: sample quantiles by the midpoint rule.
//
// With the sorted values x(1) <= ... <= x(n), the quantile at p sits at the
// position h = n p + 1/2: Q(p) = x(j) + (h - j) (x(j+1) - x(j)), j = floor(h),
// held at x(1) for h <= 1 and at x(n) for h >= n. Each x(j) of a value of p
// is one of the few order statistics that the call needs, so they come from
// selections (std::nth_element, linear time), the middle one first and then
// each side within its part; many probabilities at once sort the copy.
#include <algorithm>
#include <cmath>

#include "curves/data/data.hpp"
#include "curves/pool.hpp"

namespace korvath::data {
namespace {

constexpr std::size_t many = 16;  // probabilities beyond which a sort pays

// The 0-based order statistic below the position of p, and the weight of the
// one above it (0 when it is not needed).
void position(double p, std::size_t n, std::size_t* j, double* frac) {
  const double h = static_cast<double>(n) * p + 0.5;
  if (h <= 1) {
    *j = 0;
    *frac = 0;
  } else if (h >= static_cast<double>(n)) {
    *j = n - 1;
    *frac = 0;
  } else {
    const double f = std::floor(h);
    *j = static_cast<std::size_t>(f) - 1;
    *frac = h - f;
  }
}

// Puts the order statistics need[a .. b) (sorted, within [lo, hi)) in place:
// the middle one first, then each side within its own part, so that k of
// them cost about n log k steps rather than n k.
void select(double* s, std::size_t lo, std::size_t hi, const std::size_t* need,
            std::size_t a, std::size_t b) {
  if (a >= b) return;
  const std::size_t mid = a + (b - a) / 2, m = need[mid];
  std::nth_element(s + lo, s + m, s + hi);
  select(s, lo, m, need, a, mid);
  select(s, m + 1, hi, need, mid + 1, b);
}

}  // namespace

void quantiles_in_place(double* s, std::size_t n, const double* p, double* q,
                        std::size_t np) {
  // Many probabilities, or many values and threads to sort them on (the
  // selections run on one): a sort. The order statistics are the same.
  if (np > many ||
      (n >= (std::size_t{1} << 20) && curves::pool::threads() >= 4)) {
    sort_values(s, n);
  } else {
    std::size_t need[2 * many] = {};
    std::size_t k = 0;
    for (std::size_t i = 0; i < np; ++i) {
      std::size_t j;
      double frac;
      position(p[i], n, &j, &frac);
      need[k++] = j;
      if (frac > 0) need[k++] = j + 1;
    }
    std::sort(need, need + k);
    k = static_cast<std::size_t>(std::unique(need, need + k) - need);
    select(s, 0, n, need, 0, k);
  }
  for (std::size_t i = 0; i < np; ++i) {
    std::size_t j;
    double frac;
    position(p[i], n, &j, &frac);
    q[i] = frac > 0 ? s[j] + frac * (s[j + 1] - s[j]) : s[j];
  }
}

}  // namespace korvath::data

extern "C" int korvath_sample_quantiles(const double* x, std::size_t n,
                                        const double* p, double* q,
                                        std::size_t np, double* work) {
  using namespace korvath::data;
  if (n == 0 || x == nullptr || (np > 0 && (p == nullptr || q == nullptr))) {
    return KORVATH_E_ARGUMENT;
  }
  for (std::size_t i = 0; i < np; ++i) {
    if (!(p[i] >= 0 && p[i] <= 1)) return KORVATH_E_ARGUMENT;
  }
  if (first_not_finite(x, n) < n) return KORVATH_E_NOT_FINITE;
  Scratch s(work, n);
  if (!s.ok()) return KORVATH_E_ARGUMENT;
  std::copy(x, x + n, s.get());
  // (q may be p: each p[i] is read before q[i] is written.)
  quantiles_in_place(s.get(), n, p, q, np);
  return KORVATH_OK;
}
