// SPDX-License-Identifier: MIT
//
// The array functions of the continuous families over SIMD lanes: what the
// plain build of the curve layer and the translation units compiled for one
// instruction set (sse2.cpp, avx2.cpp, avx512f.cpp) share. Only plain data
// and function pointers cross between them, so that no inline function is
// compiled for two instruction sets under one name.
#pragma once

#include <cstddef>

namespace korvath::curves::vector {

// The array functions with lane kernels, in the order of the tables.
enum function : int {
  cdf,
  sf,
  ppf,
  isf,
  pdf,
  logpdf,
  normal_score,
  from_normal,
  sample_uniform,
  function_count
};

// The families in the order of the tables: SL, SU, SB, normal.
inline constexpr int family_count = 4;

// A continuous curve for the lanes: its parameters, the upper end of an SB
// range as hi + lo, and the logarithms that logpdf adds to every value
// (ln delta; for SB ln delta + ln lambda), computed once per call.
struct lane_curve {
  double gamma, delta, lambda, xi;
  double hi, lo;
  double log_delta, log_delta_lambda;
  const void* curve;  // what the scalar fallback needs (a params)
};

// The scalar function of one element, for the lanes that a kernel hands
// back: the ends of ranges, infinities and NaN, the far tails.
using scalar_function = double (*)(const void* curve, double v);

// A lane kernel: out[i] = f(in[i]) for i < n, in and out possibly the same
// array. Each element's result depends on its value alone (a partial vector
// at the end is padded and computed alike), so that splitting an array
// anywhere gives the same bits.
using kernel = void (*)(const lane_curve& c, const double* in, double* out,
                        std::size_t n, scalar_function fallback);

struct table {
  const char* name;  // "sse2", "avx2", "avx512f"
  kernel kernels[function_count][family_count];
};

// The tables of the instruction sets built in (nullptr where not built).
const table* sse2_table();
const table* avx2_table();
const table* avx512f_table();

}  // namespace korvath::curves::vector
