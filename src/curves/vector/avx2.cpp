// SPDX-License-Identifier: MIT
//
// The lane kernels for AVX2 with FMA: 4 doubles per vector. This file alone is compiled
// for avx2, and its table is called only after the processor has said it
// has avx2.
#include "curves/vector/vector.hpp"

#if defined(KORVATH_HAVE_SLEEF) || defined(KORVATH_HAVE_LIBMVEC)
#include <immintrin.h>
#if !defined(KORVATH_HAVE_LIBMVEC)
#include <sleef.h>
#endif

#include "curves/vector/as241.hpp"

namespace korvath::curves::vector {

namespace {

// glibc's vector functions (libmvec) where the library was built with them:
// measured 2 to 8 times faster than SLEEF's for erfc, log, log1p and hypot;
// SLEEF's of 1.0 ulp (erfc 1.5 ulp) otherwise.
#if defined(KORVATH_HAVE_LIBMVEC)
// NOLINTBEGIN(bugprone-reserved-identifier): libmvec's names, by its ABI
extern "C" {
__m256d _ZGVdN4v_log(__m256d);
__m256d _ZGVdN4v_log1p(__m256d);
__m256d _ZGVdN4v_exp(__m256d);
__m256d _ZGVdN4v_sinh(__m256d);
__m256d _ZGVdN4v_erfc(__m256d);
__m256d _ZGVdN4vv_hypot(__m256d, __m256d);
}
// NOLINTEND(bugprone-reserved-identifier)
#endif

struct avx2_lanes {
  static constexpr int width = 4;
  using vd = double __attribute__((vector_size(32)));
  using vm = long __attribute__((vector_size(32)));
#if defined(KORVATH_HAVE_LIBMVEC)
  static vd log(vd a) { return vd(_ZGVdN4v_log(__m256d(a))); }
  static vd log1p(vd a) { return vd(_ZGVdN4v_log1p(__m256d(a))); }
  static vd exp(vd a) { return vd(_ZGVdN4v_exp(__m256d(a))); }
  static vd sinh(vd a) { return vd(_ZGVdN4v_sinh(__m256d(a))); }
  static vd erfc(vd a) { return vd(_ZGVdN4v_erfc(__m256d(a))); }
  static vd hypot(vd a, vd b) {
    return vd(_ZGVdN4vv_hypot(__m256d(a), __m256d(b)));
  }
#else
  static vd log(vd a) { return vd(Sleef_logd4_u10avx2(__m256d(a))); }
  static vd log1p(vd a) { return vd(Sleef_log1pd4_u10avx2(__m256d(a))); }
  static vd exp(vd a) { return vd(Sleef_expd4_u10avx2(__m256d(a))); }
  static vd sinh(vd a) { return vd(Sleef_sinhd4_u10avx2(__m256d(a))); }
  static vd erfc(vd a) { return vd(Sleef_erfcd4_u15avx2(__m256d(a))); }
  static vd hypot(vd a, vd b) {
    return vd(Sleef_hypotd4_u05avx2(__m256d(a), __m256d(b)));
  }
#endif
  static vd sqrt(vd a) { return vd(_mm256_sqrt_pd(__m256d(a))); }
  static bool any(vm m) { return _mm256_movemask_pd(__m256d(m)) != 0; }
};

#include "curves/vector/lanes.hpp"

constexpr table the_table = make_table<avx2_lanes>("avx2");

}  // namespace

const table* avx2_table() { return &the_table; }

}  // namespace korvath::curves::vector

#else

namespace korvath::curves::vector {
const table* avx2_table() { return nullptr; }
}  // namespace korvath::curves::vector

#endif
