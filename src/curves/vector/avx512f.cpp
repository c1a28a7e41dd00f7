// SPDX-License-Identifier: MIT
//
// The lane kernels for AVX-512F: 8 doubles per vector. This file alone is compiled
// for avx512f, and its table is called only after the processor has said it
// has avx512f.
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
__m512d _ZGVeN8v_log(__m512d);
__m512d _ZGVeN8v_log1p(__m512d);
__m512d _ZGVeN8v_exp(__m512d);
__m512d _ZGVeN8v_sinh(__m512d);
__m512d _ZGVeN8v_erfc(__m512d);
__m512d _ZGVeN8vv_hypot(__m512d, __m512d);
}
// NOLINTEND(bugprone-reserved-identifier)
#endif

struct avx512f_lanes {
  static constexpr int width = 8;
  using vd = double __attribute__((vector_size(64)));
  using vm = long __attribute__((vector_size(64)));
#if defined(KORVATH_HAVE_LIBMVEC)
  static vd log(vd a) { return vd(_ZGVeN8v_log(__m512d(a))); }
  static vd log1p(vd a) { return vd(_ZGVeN8v_log1p(__m512d(a))); }
  static vd exp(vd a) { return vd(_ZGVeN8v_exp(__m512d(a))); }
  static vd sinh(vd a) { return vd(_ZGVeN8v_sinh(__m512d(a))); }
  static vd erfc(vd a) { return vd(_ZGVeN8v_erfc(__m512d(a))); }
  static vd hypot(vd a, vd b) {
    return vd(_ZGVeN8vv_hypot(__m512d(a), __m512d(b)));
  }
#else
  static vd log(vd a) { return vd(Sleef_logd8_u10avx512f(__m512d(a))); }
  static vd log1p(vd a) { return vd(Sleef_log1pd8_u10avx512f(__m512d(a))); }
  static vd exp(vd a) { return vd(Sleef_expd8_u10avx512f(__m512d(a))); }
  static vd sinh(vd a) { return vd(Sleef_sinhd8_u10avx512f(__m512d(a))); }
  static vd erfc(vd a) { return vd(Sleef_erfcd8_u15avx512f(__m512d(a))); }
  static vd hypot(vd a, vd b) {
    return vd(Sleef_hypotd8_u05avx512f(__m512d(a), __m512d(b)));
  }
#endif
  static vd sqrt(vd a) {
    return vd(_mm512_mask_sqrt_pd(__m512d(a), 0xff, __m512d(a)));
  }
  static bool any(vm m) {
    return _mm512_test_epi64_mask(__m512i(m), __m512i(m)) != 0;
  }
};

#include "curves/vector/lanes.hpp"

constexpr table the_table = make_table<avx512f_lanes>("avx512f");

}  // namespace

const table* avx512f_table() { return &the_table; }

}  // namespace korvath::curves::vector

#else

namespace korvath::curves::vector {
const table* avx512f_table() { return nullptr; }
}  // namespace korvath::curves::vector

#endif
