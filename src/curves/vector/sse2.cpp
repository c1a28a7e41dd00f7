// SPDX-License-Identifier: MIT
//
// The lane kernels for the x86-64 baseline (SSE2): 2 doubles per vector. This file alone is compiled
// for sse2, and its table is called only after the processor has said it
// has sse2.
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
__m128d _ZGVbN2v_log(__m128d);
__m128d _ZGVbN2v_log1p(__m128d);
__m128d _ZGVbN2v_exp(__m128d);
__m128d _ZGVbN2v_sinh(__m128d);
__m128d _ZGVbN2v_erfc(__m128d);
__m128d _ZGVbN2vv_hypot(__m128d, __m128d);
}
// NOLINTEND(bugprone-reserved-identifier)
#endif

struct sse2_lanes {
  static constexpr int width = 2;
  using vd = double __attribute__((vector_size(16)));
  using vm = long __attribute__((vector_size(16)));
#if defined(KORVATH_HAVE_LIBMVEC)
  static vd log(vd a) { return vd(_ZGVbN2v_log(__m128d(a))); }
  static vd log1p(vd a) { return vd(_ZGVbN2v_log1p(__m128d(a))); }
  static vd exp(vd a) { return vd(_ZGVbN2v_exp(__m128d(a))); }
  static vd sinh(vd a) { return vd(_ZGVbN2v_sinh(__m128d(a))); }
  static vd erfc(vd a) { return vd(_ZGVbN2v_erfc(__m128d(a))); }
  static vd hypot(vd a, vd b) {
    return vd(_ZGVbN2vv_hypot(__m128d(a), __m128d(b)));
  }
#else
  static vd log(vd a) { return vd(Sleef_logd2_u10sse2(__m128d(a))); }
  static vd log1p(vd a) { return vd(Sleef_log1pd2_u10sse2(__m128d(a))); }
  static vd exp(vd a) { return vd(Sleef_expd2_u10sse2(__m128d(a))); }
  static vd sinh(vd a) { return vd(Sleef_sinhd2_u10sse2(__m128d(a))); }
  static vd erfc(vd a) { return vd(Sleef_erfcd2_u15sse2(__m128d(a))); }
  static vd hypot(vd a, vd b) {
    return vd(Sleef_hypotd2_u05sse2(__m128d(a), __m128d(b)));
  }
#endif
  static vd sqrt(vd a) { return vd(_mm_sqrt_pd(__m128d(a))); }
  static bool any(vm m) { return _mm_movemask_pd(__m128d(m)) != 0; }
};

#include "curves/vector/lanes.hpp"

constexpr table the_table = make_table<sse2_lanes>("sse2");

}  // namespace

const table* sse2_table() { return &the_table; }

}  // namespace korvath::curves::vector

#else

namespace korvath::curves::vector {
const table* sse2_table() { return nullptr; }
}  // namespace korvath::curves::vector

#endif
