// SPDX-License-Identifier: MIT
//
// The distribution functions of a curve over arrays, and over arrays of
// curves.
//
// A continuous curve is the distribution of x with z(x) standard normal, z
// increasing: cdf(x) = Phi(z(x)), sf(x) = Phi(-z(x)), ppf(p) =
// x(Phi^-1(p)), isf(q) = x(-Phi^-1(q)) and pdf(x) = phi(z(x)) dz/dx. Upper
// tails therefore never pass through 1 - p. A two-point curve puts the mass
// 1 - delta on xi and delta on lambda; its pdf is that mass.
//
// Large arrays are cut into blocks that the pool's threads share; each block
// goes through the lane kernels of the processor's widest instruction set
// (vector/), which hand the edges of the domain back to the scalar kernels
// here. Every element's value depends on that element alone, so the result
// is the same whatever the thread count.
#include <atomic>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "curves/check.hpp"
#include "curves/family.hpp"
#include "curves/normal.hpp"
#include "curves/pool.hpp"
#include "curves/vector/vector.hpp"
#include "korvath_curves.h"

namespace korvath::curves {

namespace {

// A two-point curve as a lower and an upper value with their masses (one
// value with mass 1 when both coincide).
struct two_point {
  double lo, hi, m_lo, m_hi;
  explicit two_point(const params& p) {
    const double w_xi = 1 - p.delta, w_lambda = p.delta;
    if (p.xi == p.lambda) {
      lo = hi = p.xi, m_lo = 1, m_hi = 0;
    } else if (p.xi < p.lambda) {
      lo = p.xi, hi = p.lambda, m_lo = w_xi, m_hi = w_lambda;
    } else {
      lo = p.lambda, hi = p.xi, m_lo = w_lambda, m_hi = w_xi;
    }
  }
  double cdf(double x) const {
    if (std::isnan(x)) return nan;
    return x < lo ? 0.0 : x < hi ? m_lo : 1.0;
  }
  double sf(double x) const {
    if (std::isnan(x)) return nan;
    return x < lo ? 1.0 : x < hi ? m_hi : 0.0;
  }
  double pmf(double x) const {
    if (std::isnan(x)) return nan;
    return (x == lo ? m_lo : 0.0) + (x == hi && hi != lo ? m_hi : 0.0);
  }
  // The smallest x with cdf(x) >= p.
  double ppf(double p) const {
    if (!(p >= 0 && p <= 1)) return nan;
    return p <= m_lo ? lo : hi;
  }
  // The smallest x with sf(x) <= q.
  double isf(double q) const {
    if (!(q >= 0 && q <= 1)) return nan;
    return q >= m_hi ? lo : hi;
  }
};

// The lane kernels of the widest instruction set this processor has that
// the library was built with; none (the scalar loop) without SLEEF or off
// x86-64. KORVATH_SIMD=scalar, sse2, avx2 or avx512f asks for one set (for
// tests and measurements); a set the processor lacks is not taken.
const vector::table* find_lane_table() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  const bool has_avx2 =
      __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  const bool has_avx512f = __builtin_cpu_supports("avx512f");
  const vector::table* best = vector::sse2_table();
  if (has_avx2 && vector::avx2_table() != nullptr) best = vector::avx2_table();
  if (has_avx512f && vector::avx512f_table() != nullptr) {
    best = vector::avx512f_table();
  }
  const char* asked = std::getenv("KORVATH_SIMD");
  if (asked == nullptr || *asked == '\0') return best;
  if (std::strcmp(asked, "scalar") == 0) return nullptr;
  if (std::strcmp(asked, "sse2") == 0) return vector::sse2_table();
  if (std::strcmp(asked, "avx2") == 0 && has_avx2) return vector::avx2_table();
  if (std::strcmp(asked, "avx512f") == 0 && has_avx512f) {
    return vector::avx512f_table();
  }
  return best;
#else
  return nullptr;
#endif
}

const vector::table* lane_table() {
  static const vector::table* const table = find_lane_table();
  return table;
}

// The column of a family in the lane tables.
template <class F>
constexpr int lane_family = std::is_same_v<F, sl>   ? 0
                            : std::is_same_v<F, su> ? 1
                            : std::is_same_v<F, sb> ? 2
                                                    : 3;

// One element by the scalar kernel, for the lanes handed back.
template <class Kernel, class F>
double scalar_element(const void* curve, double v) {
  return Kernel::template continuous<F>(*static_cast<const params*>(curve), v);
}

// Elements per block: large enough that handing a block to a thread costs
// little beside it (some tens of microseconds of work).
constexpr std::size_t block = 16384;

// Calls body(begin, end) over [0, n) in blocks, on the pool when there is
// more than one block and more than one thread.
template <class Body>
void in_blocks(std::size_t n, const Body& body) {
  const std::size_t count = (n + block - 1) / block;
  const int threads = count > 1 ? pool::threads() : 1;
  if (threads <= 1) {
    body(std::size_t(0), n);
    return;
  }
  auto one = [&](std::size_t i) {
    const std::size_t begin = i * block;
    body(begin, n - begin < block ? n : begin + block);
  };
  pool::run(count, threads, one);
}

struct from_normal_kernel;

// Applies a kernel elementwise. The kernel's continuous<Family>(p, v) serves
// the four continuous families, its discrete(t, v) the two-point curve;
// kernels without a meaning for two-point curves say so with
// has_two_point = false. Kernel::lanes names its lane kernel (-1: none).
template <class Kernel>
int apply(const korvath_curve* c, const double* in, double* out,
          std::size_t n) {
  if (c == nullptr || (n > 0 && (in == nullptr || out == nullptr))) {
    return KORVATH_E_ARGUMENT;
  }
  if (check_curve(*c, nullptr, 0) != KORVATH_OK) return KORVATH_E_CURVE;
  if (!Kernel::has_two_point && c->family == KORVATH_TWO_POINT) {
    return KORVATH_E_NO_TRANSFORM;
  }
  // No values: the curve's status alone (what korvath_array_call_curves
  // asks of every curve before it writes anything).
  if (n == 0) return KORVATH_OK;
  const params p(*c);
  if (c->family == KORVATH_TWO_POINT) {
    if constexpr (Kernel::has_two_point) {
      const two_point t(p);
      in_blocks(n, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
          out[i] = Kernel::discrete(t, in[i]);
        }
      });
    }
    return KORVATH_OK;
  }
  with_family(c->family, [&](auto family) {
    using F = decltype(family);
    vector::kernel lanes = nullptr;
    if constexpr (Kernel::lanes >= 0) {
      if (const vector::table* t = lane_table()) {
        lanes = t->kernels[Kernel::lanes][lane_family<F>];
      }
    }
    const vector::lane_curve lc{p.gamma,
                                p.delta,
                                p.lambda,
                                p.xi,
                                p.hi,
                                p.lo,
                                std::log(p.delta),
                                std::log(p.delta) + std::log(p.lambda),
                                &p};
    if constexpr (Kernel::through_normal) {
      // The normal variate first, then x(z) as from_normal computes it.
      vector::kernel to_x = nullptr;
      if (const vector::table* t = lane_table()) {
        to_x = t->kernels[vector::from_normal][lane_family<F>];
      }
      in_blocks(n, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
          out[i] = Kernel::normal_variate(in[i]);
        }
        if (to_x != nullptr) {
          to_x(lc, out + begin, out + begin, end - begin,
               &scalar_element<from_normal_kernel, F>);
          return;
        }
        for (std::size_t i = begin; i < end; ++i) {
          out[i] = inside<F>(p, out[i]);
        }
      });
      return 0;
    }
    in_blocks(n, [&](std::size_t begin, std::size_t end) {
      if (lanes != nullptr) {
        lanes(lc, in + begin, out + begin, end - begin,
              &scalar_element<Kernel, F>);
        return;
      }
      for (std::size_t i = begin; i < end; ++i) {
        out[i] = Kernel::template continuous<F>(p, in[i]);
      }
    });
    return 0;
  });
  return KORVATH_OK;
}

struct cdf_kernel {
  static constexpr bool has_two_point = true;
  static constexpr int lanes = vector::cdf;
  static constexpr bool through_normal = false;
  template <class F>
  static double continuous(const params& p, double x) {
    return normal_cdf(F::z(p, x));
  }
  static double discrete(const two_point& t, double x) { return t.cdf(x); }
};

struct sf_kernel {
  static constexpr bool has_two_point = true;
  static constexpr int lanes = vector::sf;
  static constexpr bool through_normal = false;
  template <class F>
  static double continuous(const params& p, double x) {
    return normal_cdf(-F::z(p, x));
  }
  static double discrete(const two_point& t, double x) { return t.sf(x); }
};

struct logcdf_kernel {
  static constexpr bool has_two_point = true;
  static constexpr int lanes = -1;
  static constexpr bool through_normal = false;
  template <class F>
  static double continuous(const params& p, double x) {
    return normal_logcdf(F::z(p, x));
  }
  static double discrete(const two_point& t, double x) {
    return std::log(t.cdf(x));
  }
};

struct logsf_kernel {
  static constexpr bool has_two_point = true;
  static constexpr int lanes = -1;
  static constexpr bool through_normal = false;
  template <class F>
  static double continuous(const params& p, double x) {
    return normal_logcdf(-F::z(p, x));
  }
  static double discrete(const two_point& t, double x) {
    return std::log(t.sf(x));
  }
};

// Quantiles: the ends of the range at probability 0 and 1, every other
// probability strictly inside.
struct ppf_kernel {
  static constexpr bool has_two_point = true;
  static constexpr int lanes = vector::ppf;
  static constexpr bool through_normal = false;
  template <class F>
  static double continuous(const params& p, double prob) {
    return inside<F>(p, normal_quantile(prob));
  }
  static double discrete(const two_point& t, double prob) {
    return t.ppf(prob);
  }
};

struct isf_kernel {
  static constexpr bool has_two_point = true;
  static constexpr int lanes = vector::isf;
  static constexpr bool through_normal = false;
  template <class F>
  static double continuous(const params& p, double q) {
    return inside<F>(p, -normal_quantile(q));
  }
  static double discrete(const two_point& t, double q) { return t.isf(q); }
};

// Quantiles of log probabilities: ln p for ppf_log, ln q of the upper tail
// for isf_log, without exp() where it underflows.
struct ppf_log_kernel {
  static constexpr bool has_two_point = true;
  static constexpr int lanes = -1;
  static constexpr bool through_normal = true;
  static double normal_variate(double log_p) {
    return normal_quantile_log(log_p);
  }
  template <class F>
  static double continuous(const params& p, double log_p) {
    return inside<F>(p, normal_quantile_log(log_p));
  }
  static double discrete(const two_point& t, double log_p) {
    return log_p <= 0 ? t.ppf(std::exp(log_p)) : nan;
  }
};

struct isf_log_kernel {
  static constexpr bool has_two_point = true;
  static constexpr int lanes = -1;
  static constexpr bool through_normal = true;
  static double normal_variate(double log_q) {
    return -normal_quantile_log(log_q);
  }
  template <class F>
  static double continuous(const params& p, double log_q) {
    return inside<F>(p, -normal_quantile_log(log_q));
  }
  static double discrete(const two_point& t, double log_q) {
    return log_q <= 0 ? t.isf(std::exp(log_q)) : nan;
  }
};

struct pdf_kernel {
  static constexpr bool has_two_point = true;
  static constexpr int lanes = vector::pdf;
  static constexpr bool through_normal = false;
  template <class F>
  static double continuous(const params& p, double x) {
    const double z = F::z(p, x);
    if (std::isnan(z)) return nan;
    if (!std::isfinite(z)) return 0.0;  // outside the range, or at infinity
    // Where phi(z) falls below the normal doubles (|z| > 37.5) or the slope
    // overflows, next to the end of a range, the product would lose its
    // digits or vanish while the density does not: then in logarithms.
    const double slope = F::slope(p, x), phi = normal_pdf(z);
    const double density = phi * slope;
    if (phi >= DBL_MIN && slope < inf && density >= DBL_MIN) return density;
    return std::exp(normal_logpdf(z) + F::log_slope(p, x));
  }
  static double discrete(const two_point& t, double x) { return t.pmf(x); }
};

struct logpdf_kernel {
  static constexpr bool has_two_point = true;
  static constexpr int lanes = vector::logpdf;
  static constexpr bool through_normal = false;
  template <class F>
  static double continuous(const params& p, double x) {
    const double z = F::z(p, x);
    if (std::isnan(z)) return nan;
    if (!std::isfinite(z)) return -inf;
    return normal_logpdf(z) + F::log_slope(p, x);
  }
  static double discrete(const two_point& t, double x) {
    return std::log(t.pmf(x));
  }
};

struct normal_score_kernel {
  static constexpr bool has_two_point = false;
  static constexpr int lanes = vector::normal_score;
  static constexpr bool through_normal = false;
  template <class F>
  static double continuous(const params& p, double x) {
    return F::z(p, x);
  }
};

struct from_normal_kernel {
  static constexpr bool has_two_point = false;
  static constexpr int lanes = vector::from_normal;
  static constexpr bool through_normal = false;
  template <class F>
  static double continuous(const params& p, double z) {
    return inside<F>(p, z);
  }
};

// Variates from standard normal ones: x(z), and for the two-point curve the
// lower value when Phi(z) falls within its mass.
struct sample_normal_kernel {
  static constexpr bool has_two_point = true;
  static constexpr int lanes = vector::from_normal;
  static constexpr bool through_normal = false;
  template <class F>
  static double continuous(const params& p, double z) {
    return inside<F>(p, z);
  }
  static double discrete(const two_point& t, double z) {
    if (std::isnan(z)) return nan;
    return normal_cdf(z) <= t.m_lo ? t.lo : t.hi;
  }
};

// Variates from uniform ones on the open interval (0, 1), by the quantile.
struct sample_uniform_kernel {
  static constexpr bool has_two_point = true;
  static constexpr int lanes = vector::sample_uniform;
  static constexpr bool through_normal = false;
  template <class F>
  static double continuous(const params& p, double u) {
    if (!(u > 0 && u < 1)) return nan;
    return inside<F>(p, normal_quantile(u));
  }
  static double discrete(const two_point& t, double u) {
    if (!(u > 0 && u < 1)) return nan;
    return t.ppf(u);
  }
};

}  // namespace

}  // namespace korvath::curves

using namespace korvath::curves;

extern "C" {

int korvath_cdf(const korvath_curve* c, const double* x, double* out,
                size_t n) {
  return apply<cdf_kernel>(c, x, out, n);
}
int korvath_sf(const korvath_curve* c, const double* x, double* out, size_t n) {
  return apply<sf_kernel>(c, x, out, n);
}
int korvath_logcdf(const korvath_curve* c, const double* x, double* out,
                   size_t n) {
  return apply<logcdf_kernel>(c, x, out, n);
}
int korvath_logsf(const korvath_curve* c, const double* x, double* out,
                  size_t n) {
  return apply<logsf_kernel>(c, x, out, n);
}
int korvath_ppf(const korvath_curve* c, const double* p, double* out,
                size_t n) {
  return apply<ppf_kernel>(c, p, out, n);
}
int korvath_isf(const korvath_curve* c, const double* q, double* out,
                size_t n) {
  return apply<isf_kernel>(c, q, out, n);
}
int korvath_ppf_log(const korvath_curve* c, const double* log_p, double* out,
                    size_t n) {
  return apply<ppf_log_kernel>(c, log_p, out, n);
}
int korvath_isf_log(const korvath_curve* c, const double* log_q, double* out,
                    size_t n) {
  return apply<isf_log_kernel>(c, log_q, out, n);
}
int korvath_pdf(const korvath_curve* c, const double* x, double* out,
                size_t n) {
  return apply<pdf_kernel>(c, x, out, n);
}
int korvath_logpdf(const korvath_curve* c, const double* x, double* out,
                   size_t n) {
  return apply<logpdf_kernel>(c, x, out, n);
}
int korvath_normal_score(const korvath_curve* c, const double* x, double* z,
                         size_t n) {
  return apply<normal_score_kernel>(c, x, z, n);
}
int korvath_from_normal(const korvath_curve* c, const double* z, double* x,
                        size_t n) {
  return apply<from_normal_kernel>(c, z, x, n);
}
int korvath_sample_normal(const korvath_curve* c, const double* normal,
                          double* out, size_t n) {
  return apply<sample_normal_kernel>(c, normal, out, n);
}
int korvath_sample_uniform(const korvath_curve* c, const double* uniform,
                           double* out, size_t n) {
  return apply<sample_uniform_kernel>(c, uniform, out, n);
}

namespace {

// The array functions by name, for hosts that dispatch by name.
const struct {
  const char* name;
  korvath_array_function function;
} array_functions[] = {
    {"cdf", korvath_cdf},
    {"sf", korvath_sf},
    {"logcdf", korvath_logcdf},
    {"logsf", korvath_logsf},
    {"ppf", korvath_ppf},
    {"isf", korvath_isf},
    {"pdf", korvath_pdf},
    {"logpdf", korvath_logpdf},
    {"normal_score", korvath_normal_score},
    {"from_normal", korvath_from_normal},
    {"sample_normal", korvath_sample_normal},
    {"sample_uniform", korvath_sample_uniform},
    {"ppf_log", korvath_ppf_log},
    {"isf_log", korvath_isf_log},
};

// The same curve to the bit (padding aside), so that a run of such curves
// gives the bits of each one's own call.
bool same_curve(const korvath_curve& a, const korvath_curve& b) {
  auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  return a.family == b.family && bits(a.gamma) == bits(b.gamma) &&
         bits(a.delta) == bits(b.delta) && bits(a.lambda) == bits(b.lambda) &&
         bits(a.xi) == bits(b.xi);
}

// The end of the run of curves equal to curves[i], at most end.
std::size_t run_end(const korvath_curve* curves, std::size_t i,
                    std::size_t end) {
  std::size_t j = i + 1;
  while (j < end && same_curve(curves[j], curves[i])) ++j;
  return j;
}

}  // namespace

korvath_array_function korvath_array_function_named(const char* name) {
  if (name == nullptr) return nullptr;
  for (const auto& f : array_functions) {
    if (std::strcmp(f.name, name) == 0) return f.function;
  }
  return nullptr;
}

const char* korvath_array_function_name(size_t i) {
  return i < std::size(array_functions) ? array_functions[i].name : nullptr;
}

int korvath_set_threads(int threads) {
  if (threads < 0) return KORVATH_E_ARGUMENT;
  pool::set_threads(threads);
  return KORVATH_OK;
}

int korvath_threads(void) { return pool::threads(); }

int korvath_array_call(korvath_array_function f, const korvath_curve* c,
                       const double* in, double* out, size_t n, int threads) {
  if (f == nullptr || threads < 0) return KORVATH_E_ARGUMENT;
  const pool::for_this_call scope(threads);
  return f(c, in, out, n);
}

int korvath_array_call_curves(korvath_array_function f,
                              const korvath_curve* curves, const double* in,
                              double* out, size_t n, int threads, size_t* bad) {
  if (f == nullptr || threads < 0) return KORVATH_E_ARGUMENT;
  if (n > 0 && (curves == nullptr || in == nullptr || out == nullptr)) {
    return KORVATH_E_ARGUMENT;
  }
  const pool::for_this_call scope(threads);
  // First every run's curve, by f on no values (which writes nothing): the
  // blocks shrink the first refused index to the least.
  std::atomic<std::size_t> first_bad{n};
  in_blocks(n, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end;) {
      if (i >= first_bad.load(std::memory_order_relaxed)) return;
      const std::size_t j = run_end(curves, i, end);
      if (f(curves + i, in + i, out + i, 0) != KORVATH_OK) {
        std::size_t seen = first_bad.load(std::memory_order_relaxed);
        while (i < seen && !first_bad.compare_exchange_weak(seen, i)) {
        }
        return;
      }
      i = j;
    }
  });
  if (const std::size_t i = first_bad.load(); i < n) {
    if (bad != nullptr) *bad = i;
    return f(curves + i, in + i, out + i, 0);
  }
  // Then the values, a call of f for each run within a block.
  in_blocks(n, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end;) {
      const std::size_t j = run_end(curves, i, end);
      f(curves + i, in + i, out + i, j - i);
      i = j;
    }
  });
  return KORVATH_OK;
}

const char* korvath_simd(void) {
  const vector::table* t = lane_table();
  return t != nullptr ? t->name : "scalar";
}

double korvath_normal_cdf(double z) { return normal_cdf(z); }
double korvath_normal_sf(double z) { return normal_cdf(-z); }
double korvath_normal_logcdf(double z) { return normal_logcdf(z); }
double korvath_normal_quantile(double p) { return normal_quantile(p); }
double korvath_normal_quantile_log(double log_p) {
  return normal_quantile_log(log_p);
}

}  // extern "C"
