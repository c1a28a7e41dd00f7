// SPDX-License-Identifier: MIT
// A fixed corpus of calls of the six routines, and the bit patterns of what
// each call writes: shared by the determinism runner (which prints them) and
// the thread test (which compares them across threads).
//
// The corpus spans the moment plane (points placed by the lognormal shape w
// and their place between the boundary line and the lognormal line, below
// the boundary and above the line, the normal point, a negative kurtosis),
// the SB shapes of mom_ up to the ratio guard and past it, the curve sets of
// the four transformations with values across and outside their ranges, and
// for every routine raw float bit patterns (NaN payloads, infinities,
// denormals, signed zeros) and invalid curve types. It is generated with
// integer arithmetic and the basic IEEE operations only (no libm), so every
// compiler and optimisation level generates the same corpus.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "korvath.h"

namespace korvath_corpus {

// splitmix64: the same stream on every platform.
struct Random {
  std::uint64_t s;
  std::uint64_t next() {
    std::uint64_t z = (s += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // Uniform on [lo, hi).
  double uniform(double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(next() >> 11) * 0x1p-53;
  }
  // A raw float bit pattern.
  float bits() {
    const std::uint32_t u = static_cast<std::uint32_t>(next());
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
  }
  // A positive float with a binary exponent uniform in [lo, hi] and a random
  // significand: log-uniform over 2^lo .. 2^(hi + 1).
  float scale(int lo, int hi) {
    const int e = lo + static_cast<int>(next() % (hi - lo + 1));
    const std::uint32_t u = static_cast<std::uint32_t>((e + 127) << 23) |
                            static_cast<std::uint32_t>(next() & 0x7fffff);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
  }
  float sign() { return next() & 1 ? 1.0f : -1.0f; }
  float signed_scale(int lo, int hi) {
    const float s = sign();
    return s * scale(lo, hi);
  }
  // f moved by 1 to 2^k ulps, k random in 0..20, in either direction.
  float nudge(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    const int k = static_cast<int>(next() % 21);
    const std::uint32_t step =
        static_cast<std::uint32_t>(next() % (1u << k)) + 1;
    u = next() & 1 ? u + step : u - step;
    std::memcpy(&f, &u, sizeof f);
    return f;
  }
};

inline std::uint32_t bits_of(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// A point (skew, kurt) of the moment plane: the lognormal shape
// w = exp(sigma^2) > 1 gives b1 = (w - 1)(w + 2)^2 and the line's kurtosis
// w^4 + 2w^3 + 3w^2 - 3; t places kurt on the segment from the boundary
// b1 + 1 (t = 0) to the line (t = 1) and beyond. w - 1 is log-uniform from
// 2^lo to 2^(hi + 1); the default gives |skew| from 0.02 to 14.
inline void moment_point(Random& rng, double t, float& skew, float& kurt,
                         int lo = -14, int hi = 1) {
  const double w = 1.0 + rng.scale(lo, hi);
  const double b1 = (w - 1) * (w + 2) * (w + 2);
  const double line = w * w * (w * w + 2 * w + 3) - 3;
  // sqrt without libm: a few Newton steps from a start above the root.
  double s = b1 + 1;
  for (int k = 0; k < 60; ++k) s = 0.5 * (s + b1 / s);
  skew = static_cast<float>(rng.sign() * s);
  kurt = static_cast<float>(b1 + 1 + t * (line - b1 - 1));
}

enum Routine : int { jnsn, mom, sbfit, sufit, subsnv, subajv };
constexpr const char* routine_name[] = {"jnsn",  "mom",    "sbfit",
                                        "sufit", "subsnv", "subajv"};

// One call: the routine, a curve type (transformations) and up to five
// float inputs in the order of the routine's arguments (mean, sd, skew,
// kurt; gamma, delta; x or z, gamma, delta, lambda, xi).
struct Call {
  Routine routine;
  korvath_int32 type;
  float in[5];
};

// The bit patterns of every output of a call, in argument order, faults and
// curve types included. Outputs are preset to a sentinel, so an output a
// call leaves alone shows as the sentinel.
struct Result {
  int n = 0;
  std::uint32_t out[8] = {};
  bool operator==(const Result& o) const {
    return n == o.n && std::memcmp(out, o.out, sizeof out) == 0;
  }
};

constexpr std::uint32_t sentinel_bits = 0x7fe1d2c3u;
constexpr korvath_int32 int_sentinel = 0x5a5a5a5a;

inline Result run(const Call& c) {
  float s;
  std::memcpy(&s, &sentinel_bits, sizeof s);
  Result r;
  auto put = [&r](float f) { r.out[r.n++] = bits_of(f); };
  auto put_int = [&r](korvath_int32 i) {
    r.out[r.n++] = static_cast<std::uint32_t>(i);
  };
  const float* in = c.in;
  switch (c.routine) {
    case jnsn: {
      korvath_int32 type = int_sentinel, fault = int_sentinel;
      float g = s, d = s, l = s, x = s;
      jnsn_(&in[0], &in[1], &in[2], &in[3], &type, &g, &d, &l, &x, &fault);
      put_int(type), put(g), put(d), put(l), put(x), put_int(fault);
      break;
    }
    case mom: {
      float m[6] = {s, s, s, s, s, s};
      korvath_flag fault = int_sentinel;
      mom_(&in[0], &in[1], m, &fault);
      for (float v : m) put(v);
      put_int(fault);
      break;
    }
    case sbfit: {
      float g = s, d = s, l = s, x = s;
      korvath_flag fault = int_sentinel;
      sbfit_(&in[0], &in[1], &in[2], &in[3], &g, &d, &l, &x, &fault);
      put(g), put(d), put(l), put(x), put_int(fault);
      break;
    }
    case sufit: {
      float g = s, d = s, l = s, x = s;
      sufit_(&in[0], &in[1], &in[2], &in[3], &g, &d, &l, &x);
      put(g), put(d), put(l), put(x);
      break;
    }
    case subsnv:
    case subajv: {
      float v = s;
      korvath_int32 fault = int_sentinel;
      (c.routine == subsnv ? subsnv_ : subajv_)(&v, &in[0], &c.type, &in[1],
                                                &in[2], &in[3], &in[4], &fault);
      put(v), put_int(fault);
      break;
    }
  }
  return r;
}

// One line: the routine, its inputs and its outputs, all in hex.
inline void print(std::FILE* f, const Call& c, const Result& r) {
  std::fprintf(f, "%s", routine_name[c.routine]);
  if (c.routine == subsnv || c.routine == subajv) {
    std::fprintf(f, " t%d", static_cast<int>(c.type));
  }
  const int n_in = c.routine == mom ? 2 : c.routine >= subsnv ? 5 : 4;
  for (int k = 0; k < n_in; ++k) std::fprintf(f, " %08x", bits_of(c.in[k]));
  std::fprintf(f, " ->");
  for (int k = 0; k < r.n; ++k) std::fprintf(f, " %08x", r.out[k]);
  std::fprintf(f, "\n");
}

// The costliest inputs known, found by worst_case.cpp and by denser runs of
// its search: for mom_ (gamma, delta), for the fits (skew, kurt) with mean 0
// and sd 1. The corpus ends with them.
struct Costly {
  Routine routine;
  std::uint32_t in[2];  // bit patterns
};
constexpr Costly costliest[] = {
    {mom, {0x4229e0e7u, 0x4020053au}},    // the most inner passes
    {mom, {0x4197ffeau, 0x3f691912u}},    // the slowest
    {mom, {0x40a9dcf6u, 0x3f34875bu}},    // the most inner passes, converged
    {sbfit, {0x40c073edu, 0x42c9b06cu}},  // also jnsn_'s costliest
    {sbfit, {0xc0c5dbb5u, 0x42e147f0u}}, {jnsn, {0x40c073edu, 0x42c9b06cu}},
    {sufit, {0x3fd3782eu, 0x40b0a25fu}},  // the longest shape iteration
    {sufit, {0x3fcfc651u, 0x40aba066u}},
};

// The corpus: per_region calls for each region of each routine's inputs.
inline std::vector<Call> corpus(int per_region = 100) {
  Random rng{20240611};
  std::vector<Call> calls;
  // (The inputs come as a braced list, whose elements are evaluated in
  // order: the arguments of a call are not.)
  auto moments = [&calls](Routine routine, const float(&in)[4]) {
    calls.push_back({routine, 0, {in[0], in[1], in[2], in[3], 0.0f}});
  };
  const float inf = __builtin_inff(), nan = __builtin_nanf("");

  // The moment plane, for the three fits: t from below the boundary to far
  // above the lognormal line, the SB band sampled most.
  const double bands[][2] = {{-0.5, 0.0}, {0.0, 0.05},  {0.05, 0.5},
                             {0.5, 0.95}, {0.95, 1.05}, {1.05, 3.0},
                             {3.0, 100.0}};
  for (Routine routine : {jnsn, sbfit, sufit}) {
    for (const auto& band : bands) {
      for (int k = 0; k < per_region; ++k) {
        float skew, kurt;
        moment_point(rng, rng.uniform(band[0], band[1]), skew, kurt);
        const float mean = static_cast<float>(rng.uniform(-1e3, 1e3));
        moments(routine, {mean, rng.scale(-10, 10), skew, kurt});
      }
    }
    for (int k = 0; k < per_region; ++k) {  // near symmetric and normal
      const float skew = rng.signed_scale(-12, -6);
      moments(routine,
              {0.0f, 1.0f, skew, static_cast<float>(rng.uniform(1.0, 6.0))});
      moments(routine, {0.0f, 1.0f, skew,
                        static_cast<float>(3.0 + rng.uniform(-0.02, 0.02))});
    }
    for (int k = 0; k < per_region; ++k) {  // from three moments; sd < 0
      moments(routine,
              {1.0f, 2.0f, rng.signed_scale(-8, 3), -rng.scale(-3, 3)});
      moments(routine, {0.0f, -rng.scale(-3, 3), 0.5f, 3.0f});
    }
    for (int k = 0; k < per_region; ++k) {  // raw bit patterns
      moments(routine, {rng.bits(), rng.bits(), rng.bits(), rng.bits()});
      moments(routine, {0.0f, 1.0f, rng.bits(), rng.bits()});
    }
    for (float v : {0.0f, -0.0f, nan, -nan, inf, -inf, 1e-45f, 3e38f}) {
      moments(routine, {v, 1.0f, 0.5f, 3.0f});
      moments(routine, {0.0f, v, 0.5f, 3.0f});
      moments(routine, {0.0f, 1.0f, v, 3.0f});
      moments(routine, {0.0f, 1.0f, 0.5f, v});
    }
  }

  // mom_: delta over many scales, gamma / delta up to the guard and past it.
  for (int k = 0; k < 6 * per_region; ++k) {
    const float delta = rng.scale(-7, 4);
    const float gamma =
        static_cast<float>(rng.uniform(k % 6 == 0 ? 75 : -30, 85) * delta);
    calls.push_back({mom, 0, {gamma, delta, 0, 0, 0}});
  }
  for (int k = 0; k < per_region; ++k) {
    calls.push_back({mom, 0, {rng.bits(), rng.bits(), 0, 0, 0}});
    calls.push_back(
        {mom, 0, {rng.signed_scale(-3, 3), -rng.scale(-3, 3), 0, 0, 0}});
  }

  // The transformations: curve sets of each family with values across the
  // range, at and past its ends, and raw bit patterns.
  for (Routine routine : {subsnv, subajv}) {
    for (korvath_int32 type = 1; type <= 4; ++type) {
      for (int k = 0; k < 2 * per_region; ++k) {
        const float gamma = static_cast<float>(rng.uniform(-5, 5));
        const float delta = rng.scale(-4, 4);
        const float lambda = type == 1 ? rng.sign() : rng.scale(-6, 10);
        const float xi = static_cast<float>(rng.uniform(-100, 100));
        float v;
        if (routine == subajv) {
          v = static_cast<float>(rng.uniform(-12, 12));
        } else if (type == 3) {
          v = static_cast<float>(xi + lambda * rng.uniform(-0.1, 1.1));
        } else {
          v = static_cast<float>(xi + lambda * rng.uniform(-70, 70));
        }
        if (k % 10 == 0) v = xi;  // at the lower end of SL and SB
        calls.push_back({routine, type, {v, gamma, delta, lambda, xi}});
      }
    }
    for (int k = 0; k < per_region; ++k) {
      const korvath_int32 type =
          k % 3 == 0 ? static_cast<korvath_int32>(rng.next())
                     : static_cast<korvath_int32>(rng.next() % 7) - 1;
      calls.push_back(
          {routine,
           type,
           {rng.bits(), rng.bits(), rng.bits(), rng.bits(), rng.bits()}});
    }
  }
  for (const Costly& c : costliest) {
    float v[2];
    std::memcpy(v, c.in, sizeof v);
    if (c.routine == mom) {
      calls.push_back({mom, 0, {v[0], v[1], 0, 0, 0}});
    } else {
      calls.push_back({c.routine, 0, {0.0f, 1.0f, v[0], v[1], 0}});
    }
  }
  return calls;
}

}  // namespace korvath_corpus
