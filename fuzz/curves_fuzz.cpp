// SPDX-License-Identifier: MIT
// The array functions of the curve layer (korvath_curves.h) on a raw curve
// (a 32-bit family and four double bit patterns) and an array of up to eight
// raw double bit patterns.
//
// Checked, for every function (cdf, sf, logcdf, logsf, ppf, isf, pdf,
// logpdf, normal_score, from_normal, sample_normal, sample_uniform) and the
// curve moments: the status is KORVATH_OK, or KORVATH_E_CURVE exactly when
// korvath_curve_check rejects the curve, or KORVATH_E_NO_TRANSFORM for the
// normal score of a two-point curve; on an error nothing is written, on
// success every element is written (two sentinels, as in fuzz_common.hpp);
// the input array and the curve are unchanged. On a valid curve: NaN in gives
// NaN out and a non-NaN x never gives a NaN probability or density;
// probabilities lie in [0, 1], their logarithms and the density's sign are
// right; a probability outside [0, 1] gives a NaN quantile and one inside a
// quantile within the closed range; the cdf, ppf, normal score and
// from_normal are non-decreasing and the sf and isf non-increasing over the
// sorted inputs (to 1e-12 relative: nearby arguments may round either way);
// from_normal and sample_normal of a
// finite z lie strictly inside the range of an SL or SB curve whose range
// holds plenty of doubles (lambda >= 2^-40 (|xi| + 1)), and so do the
// quantiles of probabilities strictly between 0 and 1.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "fuzz_common.hpp"
#include "korvath_curves.h"

namespace {

constexpr std::size_t kMax = 8;

using Fn = int (*)(const korvath_curve*, const double*, double*, std::size_t);

struct Named {
  const char* name;
  Fn fn;
};

const Named kFunctions[] = {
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
};
enum {
  kCdf,
  kSf,
  kLogcdf,
  kLogsf,
  kPpf,
  kIsf,
  kPdf,
  kLogpdf,
  kScore,
  kFromNormal,
  kSampleNormal,
  kSampleUniform,
  kCount
};

std::uint64_t bits64(double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

double from_bits64(std::uint64_t u) {
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

// The double sentinels: a payload NaN and a finite value.
const double kSentinelA = from_bits64(0x7ff8d1a2b3c4d5e6ull);
constexpr double kSentinelB = -27182.818284590452;

bool same_curve(const korvath_curve& a, const korvath_curve& b) {
  return a.family == b.family && fuzz::same(a.gamma, b.gamma) &&
         fuzz::same(a.delta, b.delta) && fuzz::same(a.lambda, b.lambda) &&
         fuzz::same(a.xi, b.xi);
}

// f over in, out preset to the sentinel; in and the curve are unchanged.
int call(Fn f, const korvath_curve& c, const double* in, double* out,
         std::size_t n, double sentinel) {
  for (std::size_t k = 0; k < n; ++k) out[k] = sentinel;
  double copy[kMax];
  std::memcpy(copy, in, n * sizeof *in);
  const korvath_curve c0 = c;
  const int status = f(&c, in, out, n);
  FUZZ_CHECK(std::memcmp(copy, in, n * sizeof *in) == 0);
  FUZZ_CHECK(same_curve(c, c0));
  return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  fuzz::Words words(data, size);
  if (!words.has(9)) return 0;
  korvath_curve c;
  c.family = words.integer("family");
  c.gamma = words.real64("gamma.lo", "gamma.hi");
  c.delta = words.real64("delta.lo", "delta.hi");
  c.lambda = words.real64("lambda.lo", "lambda.hi");
  c.xi = words.real64("xi.lo", "xi.hi");
  double in[kMax];
  std::size_t n = 0;
  while (n < kMax && words.has(9 + 2 * (n + 1))) {
    in[n++] = words.real64("in.lo", "in.hi");
  }

  char message[64];
  const int check = korvath_curve_check(&c, message, sizeof message);
  FUZZ_CHECK(check == KORVATH_OK || check == KORVATH_E_CURVE);
  FUZZ_CHECK(std::memchr(message, '\0', sizeof message) != nullptr);
  const bool valid = check == KORVATH_OK;
  const bool continuous =
      valid && c.family >= KORVATH_SL && c.family <= KORVATH_NORMAL;

  double out[kCount][kMax];
  for (int f = 0; f < kCount; ++f) {
    double a[kMax], b[kMax];
    const int sa = call(kFunctions[f].fn, c, in, a, n, kSentinelA);
    const int sb = call(kFunctions[f].fn, c, in, b, n, kSentinelB);
    FUZZ_CHECK(sa == sb);
    const bool no_transform = (f == kScore || f == kFromNormal) && valid &&
                              c.family == KORVATH_TWO_POINT;
    if (!valid) {
      FUZZ_CHECK(sa == KORVATH_E_CURVE);
    } else if (no_transform) {
      FUZZ_CHECK(sa == KORVATH_E_NO_TRANSFORM);
    } else {
      FUZZ_CHECK(sa == KORVATH_OK);
    }
    for (std::size_t k = 0; k < n; ++k) {
      if (sa == KORVATH_OK) {
        FUZZ_CHECK(bits64(a[k]) == bits64(b[k]));  // written, deterministic
      } else {
        FUZZ_CHECK(bits64(a[k]) == bits64(kSentinelA) &&
                   bits64(b[k]) == bits64(kSentinelB));
      }
      out[f][k] = a[k];
    }
  }
  {
    korvath_moments ma{kSentinelA, kSentinelA, kSentinelA, kSentinelA};
    const int sm = korvath_curve_moments(&c, &ma);
    FUZZ_CHECK((sm == KORVATH_E_CURVE) == !valid);
    if (!valid) {
      FUZZ_CHECK(bits64(ma.mean) == bits64(kSentinelA) &&
                 bits64(ma.kurt) == bits64(kSentinelA));
    }
  }
  if (!valid) return 0;

  // The range of x: [lo, hi], open for SL and SB.
  double lo = -std::numeric_limits<double>::infinity(), hi = -lo;
  const bool bounded = c.family == KORVATH_SL || c.family == KORVATH_SB;
  if (c.family == KORVATH_SL) {
    (c.lambda > 0 ? lo : hi) = c.xi;
  } else if (c.family == KORVATH_SB) {
    // the upper end xi + lambda, rounded up when the double sum is inexact
    lo = c.xi;
    hi = static_cast<double>(c.xi) + static_cast<double>(c.lambda);
    if (hi - static_cast<double>(c.xi) != static_cast<double>(c.lambda)) {
      hi = std::nextafter(hi, std::numeric_limits<double>::infinity());
    }
  } else if (c.family == KORVATH_TWO_POINT) {
    lo = std::min(c.xi, c.lambda);
    hi = std::max(c.xi, c.lambda);
  }
  // an SB range with plenty of doubles inside
  const bool roomy =
      c.family == KORVATH_SL ||
      (c.family == KORVATH_SB &&
       c.lambda >= std::ldexp(std::fabs(static_cast<double>(c.xi)) + 1, -40));

  for (std::size_t k = 0; k < n; ++k) {
    const double x = in[k];
    if (std::isnan(x)) {
      for (int f = 0; f < kCount; ++f) {
        if (c.family == KORVATH_TWO_POINT && (f == kScore || f == kFromNormal))
          continue;
        FUZZ_CHECK(std::isnan(out[f][k]));
      }
      continue;
    }
    // probabilities and densities of a value
    FUZZ_CHECK(out[kCdf][k] >= 0 && out[kCdf][k] <= 1);
    FUZZ_CHECK(out[kSf][k] >= 0 && out[kSf][k] <= 1);
    FUZZ_CHECK(out[kLogcdf][k] <= 0 && out[kLogsf][k] <= 0);
    FUZZ_CHECK(out[kPdf][k] >= 0);
    FUZZ_CHECK(!std::isnan(out[kLogpdf][k]) &&
               out[kLogpdf][k] < std::numeric_limits<double>::infinity());
    if (continuous) FUZZ_CHECK(!std::isnan(out[kScore][k]));
    // quantiles of a probability
    const bool probability = x >= 0 && x <= 1;
    for (int f : {kPpf, kIsf, kSampleUniform}) {
      const double q = out[f][k];
      if (!probability) {
        FUZZ_CHECK(std::isnan(q));
        continue;
      }
      if (f == kSampleUniform) {
        if (x == 0 || x == 1) continue;  // variates lie in (0, 1)
      }
      FUZZ_CHECK(q >= lo && q <= hi);
      if (bounded && roomy && x > 0 && x < 1) FUZZ_CHECK(q > lo && q < hi);
    }
    // x from a normal variate
    if (continuous) {
      for (int f : {kFromNormal, kSampleNormal}) {
        FUZZ_CHECK(!std::isnan(out[f][k]));
        FUZZ_CHECK(out[f][k] >= lo && out[f][k] <= hi);
        if (bounded && roomy && std::isfinite(x)) {
          FUZZ_CHECK(out[f][k] > lo && out[f][k] < hi);
        }
      }
    } else {
      FUZZ_CHECK(out[kSampleNormal][k] == c.xi ||
                 out[kSampleNormal][k] == c.lambda);
    }
  }
  // monotone over the sorted values, to the rounding of nearby arguments;
  // a value x = xi + lambda f(z) carries the rounding of its terms, so for
  // values of the curve the scale includes |xi| (the quantile of nearby
  // probabilities is monotone only to its last bits, which the slope of
  // x(z) then multiplies), and terms below the normal doubles (a curve with
  // subnormal parameters) round to a few units of the least subnormal
  const auto not_above = [](double a, double b, double scale = 0) {
    constexpr double tiny = 4 * std::numeric_limits<double>::denorm_min();
    return a <= b ||
           std::fabs(a - b) <=
               1e-12 * std::max({std::fabs(a), std::fabs(b), scale}) + tiny;
  };
  const double xi_scale = std::fabs(double(c.xi)) + std::fabs(double(c.lambda));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      if (!(in[i] < in[j])) continue;
      FUZZ_CHECK(not_above(out[kCdf][i], out[kCdf][j]));
      FUZZ_CHECK(not_above(out[kSf][j], out[kSf][i]));
      if (in[i] >= 0 && in[j] <= 1) {
        FUZZ_CHECK(not_above(out[kPpf][i], out[kPpf][j], xi_scale));
        FUZZ_CHECK(not_above(out[kIsf][j], out[kIsf][i], xi_scale));
      }
      if (continuous) {
        FUZZ_CHECK(not_above(out[kScore][i], out[kScore][j]));
        FUZZ_CHECK(
            not_above(out[kFromNormal][i], out[kFromNormal][j], xi_scale));
      }
    }
  }
  return 0;
}
