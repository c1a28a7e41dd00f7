// SPDX-License-Identifier: MIT
// The exact fit of many sets of moments, spread over the curve layer's
// thread pool.
#include <algorithm>
#include <cstddef>

#include "curves/fits.hpp"
#include "curves/pool.hpp"
#include "korvath_curves.h"

extern "C" {

int korvath_fit_exact_many(const double* mean, const double* sd,
                           const double* skew, const double* kurt,
                           korvath_exact* out, size_t n, int threads) {
  if (n > 0 && (mean == nullptr || sd == nullptr || skew == nullptr ||
                kurt == nullptr || out == nullptr)) {
    return KORVATH_E_ARGUMENT;
  }
  if (threads < 0) return KORVATH_E_ARGUMENT;
  // As many threads as asked (0: the setting of korvath_set_threads), but
  // no more than the machine has: more only contend for its cores.
  const int count =
      threads == 0 ? korvath::curves::pool::threads()
                   : std::min(threads, korvath::curves::pool::processors());
  // The sets in chunks of 32, handed out by the pool from a shared counter:
  // costly regions of the moment plane spread over the threads, and no two
  // threads write results next to each other.
  constexpr std::size_t chunk = 32;
  auto work = [&](std::size_t c) {
    const std::size_t first = c * chunk, last = std::min(first + chunk, n);
    for (std::size_t i = first; i < last; ++i) {
      korvath::curves::fit_exact(mean[i], sd[i], skew[i], kurt[i], out[i]);
    }
  };
  korvath::curves::pool::run((n + chunk - 1) / chunk, count, work);
  return KORVATH_OK;
}

}  // extern "C"
